#!/usr/bin/env bash
# Flash moods and the Pulse at scale: 5,000 members answering a flash mood through the real
# server, and the nightly Pulse over 5,000 members with a year of history each.
# Usage: bench/mood/run.sh <build-dir> [members] [answers|pulse|both]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
MEMBERS="${2:-5000}"
WHICH="${3:-both}"
cmake --build "$BUILD_DIR" --target mood_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
"$BUILD_DIR/bench/mood/mood_bench" "$BUILD_DIR/backend/quorvel-server" "$MEMBERS" "$WHICH"
echo "load after: $(uptime)"
