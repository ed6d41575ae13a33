#include "functions/features.h"

namespace quorvel::functions {

void register_features(FeatureServices& services) {
  // Each domain adds its registration here, in the order features depend on each other.
  static_cast<void>(services);
}

}  // namespace quorvel::functions
