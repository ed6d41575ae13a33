// Mood check-in: the reward trigger and the weekly reminder job.
#pragma once

#include "functions/features.h"

namespace quorvel::functions {

void register_mood_features(FeatureServices& services);

}  // namespace quorvel::functions
