#!/usr/bin/env bash
# One live quiz at scale: 1,000 players (by default), each with its own screen listening over a
# WebSocket and answering over its own connection, through 5 questions; the answers'
# acknowledgements, the reveal at every screen after each question's end and the drift of each
# question's start across the screens, beside the same fan-out with no server.
# Usage: bench/games/run.sh <build-dir> [players]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
PLAYERS="${2:-1000}"
cmake --build "$BUILD_DIR" --target games_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
"$BUILD_DIR/bench/games/games_bench" "$BUILD_DIR/backend/quorvel-server" "$PLAYERS"
echo "load after: $(uptime)"
