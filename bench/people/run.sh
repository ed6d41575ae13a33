#!/usr/bin/env bash
# The member directory of a 5,000-member organisation from sign-in to name maps, and marking 500
# unread notifications read in one commit. Usage: bench/people/run.sh <build-dir> [members] [runs]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
MEMBERS="${2:-5000}"
RUNS="${3:-5}"
cmake --build "$BUILD_DIR" --target people_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
"$BUILD_DIR/bench/people/people_bench" "$BUILD_DIR/backend/quorvel-server" "$MEMBERS" "$RUNS"
echo "load after: $(uptime)"
