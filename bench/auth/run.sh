#!/usr/bin/env bash
# Sign-in cost (Argon2id) and ID-token verification throughput.
set -euo pipefail
BUILD_DIR="${1:?usage: run.sh <build-dir>}"
cmake --build "$BUILD_DIR" --target auth_bench >/dev/null
"$BUILD_DIR/bench/auth/auth_bench"
