#!/usr/bin/env bash
# The desktop host beside Chromium in app mode, both opening the same web client export:
# start-up time to the entry page's load event, peak memory of the process tree, binary size.
# usage: bench/host/run.sh <build-dir> [runs]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build}" && pwd)"
RUNS="${2:-3}"
host="$BUILD_DIR/apps/desktop/host/quorvel"
server="$BUILD_DIR/backend/quorvel-server"
export_dir="$ROOT/apps/desktop/out"
for f in "$host" "$server"; do
  [ -x "$f" ] || { echo "bench/host: $f is missing; build first (./quorvel build)" >&2; exit 1; }
done
[ -f "$export_dir/index.html" ] || { echo "bench/host: no web client export in $export_dir" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
QUORVEL_DATA_DIR="$work/server-data" "$server" serve --port "$port" --web-root "$export_dir" \
  >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  curl -fsS "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
  sleep 0.1
done
curl -fsS "http://127.0.0.1:$port/healthz" >/dev/null || { cat "$work/server.log" >&2; exit 1; }

# A private desktop: fresh storage for the host, no session bus to wait for.
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  XDG_CACHE_HOME="$work/home/cache" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1

xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  node --experimental-websocket --no-warnings "$ROOT/bench/host/measure.mjs" \
  "$host" "http://127.0.0.1:$port/" "$RUNS"
