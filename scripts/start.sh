#!/usr/bin/env bash
# Starts the backend on its embedded store (data in ./data) and the desktop program.
# Without a display, prints the address where the web client is served instead.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
PORT="${QUORVEL_PORT:-8787}"
export QUORVEL_DATA_DIR="${QUORVEL_DATA_DIR:-$ROOT/data}"
mkdir -p "$QUORVEL_DATA_DIR"

server="$BUILD_DIR/backend/quorvel-server"
if "$server" --help 2>/dev/null | grep -q seed-demo; then
  "$server" seed-demo
fi

"$server" serve --port "$PORT" --web-root "$ROOT/apps/desktop/out" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null' EXIT INT TERM
for _ in $(seq 1 100); do
  curl -fsS "http://127.0.0.1:$PORT/healthz" >/dev/null 2>&1 && break
  sleep 0.1
done

host="$BUILD_DIR/apps/desktop/host/quorvel"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  echo "Quorvel: backend on http://127.0.0.1:$PORT, opening the desktop program"
  "$host"
else
  echo "Quorvel is running. No display here: open http://127.0.0.1:$PORT/ in a browser."
  echo "Press Ctrl+C to stop."
  wait "$server_pid"
fi
