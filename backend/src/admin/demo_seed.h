// The demo organisation: the accounts of its roster, then each domain's demo content (see
// domains/demo/demo_seed.h). Idempotent: what exists is left as it is.
#pragma once

#include <string>

namespace quorvel::admin {

// `quorvel-server seed-demo`: returns the exit code.
int seed_demo(const std::string& data_dir);

}  // namespace quorvel::admin
