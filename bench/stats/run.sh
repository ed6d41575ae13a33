#!/usr/bin/env bash
# Manager statistics at scale: 10,000 members, 200 services in a 4-level tree, 52 weeks of
# check-ins; the weekly close, the full history, peak memory, and the live view's read through
# the real server.
# Usage: bench/stats/run.sh <build-dir> [members]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
MEMBERS="${2:-10000}"
cmake --build "$BUILD_DIR" --target stats_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
"$BUILD_DIR/bench/stats/stats_bench" "$BUILD_DIR/backend/quorvel-server" "$MEMBERS"
echo "load after: $(uptime)"
