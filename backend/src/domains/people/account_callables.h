// Callables about one's own account that need no document store: sendPasswordReset.
#pragma once

#include "auth/password_reset.h"
#include "functions/callables.h"

namespace quorvel::functions {

// sendPasswordReset {email} → {} (public; always succeeds for a string address).
void register_account_callables(CallableRegistry& registry, auth::PasswordReset& reset);

}  // namespace quorvel::functions
