#include "functions/mood/mood_features.h"

namespace quorvel::functions {

void register_mood_features(FeatureServices& services) { static_cast<void>(services); }

}  // namespace quorvel::functions
