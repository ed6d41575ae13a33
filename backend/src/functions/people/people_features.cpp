#include "functions/people/people_features.h"

namespace quorvel::functions {

void register_people_features(FeatureServices& services) { static_cast<void>(services); }

}  // namespace quorvel::functions
