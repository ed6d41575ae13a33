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
# The demo accounts share one password: QUORVEL_DEMO_PASSWORD when set, otherwise one drawn at the
# first start and kept (readable by this user only) in the data folder so it can be shown again.
if [ -z "${QUORVEL_DEMO_PASSWORD:-}" ]; then
  password_file="$QUORVEL_DATA_DIR/demo-password"
  if [ ! -s "$password_file" ]; then
    (umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' | sed 's/^/Demo-/' >"$password_file")
  fi
  QUORVEL_DEMO_PASSWORD="$(cat "$password_file")"
fi
export QUORVEL_DEMO_PASSWORD
demo=$("$server" seed-demo)

"$server" serve --port "$PORT" --web-root "$ROOT/apps/desktop/out" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null' EXIT INT TERM
# Ready when the server answers; it stops the start if it exits first.
until curl -fsS -o /dev/null "http://127.0.0.1:$PORT/healthz" 2>/dev/null; do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "quorvel-server stopped before answering on port $PORT" >&2
    exit 1
  fi
  sleep 0.05
done

address="http://127.0.0.1:$PORT/"
echo "Quorvel is ready: $address"
echo "$demo"
echo "  Mot de passe des comptes de démonstration : $QUORVEL_DEMO_PASSWORD"

host="$BUILD_DIR/apps/desktop/host/quorvel"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  echo "Opening the desktop program."
  "$host"
else
  echo "No display here: open $address in a browser. Press Ctrl+C to stop."
  wait "$server_pid"
fi
