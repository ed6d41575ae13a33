#!/usr/bin/env bash
# The costliest writes within the write limits, and the refusal of writes beyond them.
set -euo pipefail
BUILD_DIR="${1:?usage: run.sh <build-dir>}"
cmake --build "$BUILD_DIR" --target write_limits_bench >/dev/null
echo "load before: $(uptime)"
"$BUILD_DIR/bench/writes/write_limits_bench"
echo "load after: $(uptime)"
