#!/usr/bin/env bash
# Hostile load: one member's latency quiet and under attack, in the same run.
# Usage: bench/hostile/run.sh <build-dir> [seconds per phase] [attacks]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
SECONDS_PER_PHASE="${2:-10}"
ATTACKS="${3:-deep,union,fields,transactions,connections,bodies}"
cmake --build "$BUILD_DIR" --target hostile_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
status=0
"$BUILD_DIR/bench/hostile/hostile_bench" "$BUILD_DIR/backend/quorvel-server" "$SECONDS_PER_PHASE" "$ATTACKS" || status=$?
echo "load after: $(uptime)"
exit "$status"
