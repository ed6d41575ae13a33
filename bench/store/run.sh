#!/usr/bin/env bash
# Document store benchmark: quorvel-server figures, then redis-benchmark GET/SET in the same run
# as the reference ratio. Usage: bench/store/run.sh <build-dir> [seconds per phase]
set -euo pipefail
BUILD_DIR="$(cd "${1:?build dir}" && pwd)"
SECONDS_PER_PHASE="${2:-5}"
cmake --build "$BUILD_DIR" --target store_bench quorvel-server >/dev/null
# The machine is shared: the load shows how far the absolute figures can be trusted; compare the
# ratio to redis measured in the same run.
echo "load before: $(uptime)"
output="$("$BUILD_DIR/bench/store/store_bench" "$BUILD_DIR/backend/quorvel-server" "$SECONDS_PER_PHASE")"
echo "$output" | grep -v '^READS_PER_SECOND='
reads="$(echo "$output" | sed -n 's/^READS_PER_SECOND=//p')"

if command -v redis-server >/dev/null && command -v redis-benchmark >/dev/null; then
  # Below the ephemeral range, so that no socket left by the listeners holds the port; a port
  # taken anyway makes redis-server exit, and the next one is tried.
  redis_pid=""
  for _ in 1 2 3 4 5; do
    port=$(( 20000 + RANDOM % 12000 ))
    redis-server --port "$port" --save '' --appendonly no --daemonize no >/dev/null &
    redis_pid=$!
    for _ in $(seq 50); do redis-cli -p "$port" ping >/dev/null 2>&1 && break 2; sleep 0.1; done
    kill "$redis_pid" 2>/dev/null || true
    redis_pid=""
  done
  trap '[ -n "$redis_pid" ] && kill $redis_pid 2>/dev/null || true' EXIT
  [ -n "$redis_pid" ] || { echo "redis-server did not start: no reference ratio"; exit 0; }
  redis="$(timeout 300 redis-benchmark -p "$port" -c 64 -n 200000 -t get,set -q 2>/dev/null | tr '\r' '\n' | grep -E '^(GET|SET):.*requests per second' || true)"
  echo "redis (reference, same run, 64 clients):"
  echo "$redis" | sed 's/^/  /'
  get="$(echo "$redis" | sed -n "s/^GET: \([0-9.]*\) requests.*/\1/p")"
  if [ -n "$get" ] && [ -n "$reads" ]; then
    awk -v r="$reads" -v g="$get" 'BEGIN { printf "point reads / redis GET: %.0f%%\n", 100 * r / g }'
  fi
else
  echo "redis-server or redis-benchmark missing: no reference ratio"
fi
echo "load after: $(uptime)"
