#!/usr/bin/env bash
# The mood wall at scale: a wall of 50,000 posts, its first page at the server, and a new post
# reaching 1,000 listening members beside the same fan-out with no server.
# Usage: bench/wall/run.sh <build-dir> [posts] [listeners]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
POSTS="${2:-50000}"
LISTENERS="${3:-1000}"
cmake --build "$BUILD_DIR" --target wall_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
"$BUILD_DIR/bench/wall/wall_bench" "$BUILD_DIR/backend/quorvel-server" "$POSTS" "$LISTENERS"
echo "load after: $(uptime)"
