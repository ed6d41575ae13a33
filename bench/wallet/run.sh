#!/usr/bin/env bash
# The wallet and the leaderboards at scale: a ledger of 100,000 entries over 5,000 members, the
# wallet page's first page and the month's leaderboard read, and the leaderboard update after a
# coin movement reaching a listener. Usage: bench/wallet/run.sh <build-dir> [members] [runs]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
MEMBERS="${2:-5000}"
RUNS="${3:-200}"
cmake --build "$BUILD_DIR" --target wallet_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted.
echo "load before: $(uptime)"
"$BUILD_DIR/bench/wallet/wallet_bench" "$BUILD_DIR/backend/quorvel-server" "$MEMBERS" "$RUNS"
echo "load after: $(uptime)"
