// People: invitations, account deletion and the other callables about members.
#pragma once

#include "functions/features.h"

namespace quorvel::functions {

void register_people_features(FeatureServices& services);

}  // namespace quorvel::functions
