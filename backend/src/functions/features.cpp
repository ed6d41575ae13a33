/*
 * Registers the people features, then the mood features, on one shared set of services.
 */
#include "functions/features.h"

#include "functions/mood/mood_features.h"
#include "functions/people/people_features.h"

namespace quorvel::functions {

void register_features(FeatureServices& services) {
  register_people_features(services);
  register_mood_features(services);
}

}  // namespace quorvel::functions
