#!/usr/bin/env bash
# Runs every test and linter of the three parts, then prints one line: "N passed, N failed".
# Each suite writes JUnit XML into $RESULTS; linters count as one test each.
#
# The build's configuration must exist (`./quorvel test` makes it, then runs this). The C++ linters
# start first, then the rest is built (`./quorvel build`), then the web linters and the suites run
# in lanes side by side. Each lane's output goes to $RESULTS/logs/<lane>.log and is printed when the
# lane ends, so lanes do not interleave. Every linter and suite has a time limit: one that hangs is
# stopped and fails on its own while the others still report. Each build step's, linter's and
# suite's time goes to $QUORVEL_PHASE_LOG when set.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
RESULTS="$BUILD_DIR/test-results"
STATUS="$RESULTS/status" # one file per linter or suite: "check|suite passed|failed"
rm -rf "$RESULTS" && mkdir -p "$RESULTS/logs" "$STATUS"
cd "$ROOT"
# shellcheck source=scripts/lib/phases.sh
source scripts/lib/phases.sh
JOBS="$(nproc)"

limited() { # limited <minutes> <command...>: the command, stopped when it runs too long
  local minutes="$1"; shift
  timeout --kill-after=30 "$((minutes * 60))" "$@"
  local rc=$?
  [ "$rc" -eq 124 ] && echo "TIMED OUT after $minutes minutes: $*"
  return "$rc"
}

step() { # step <name> <minutes> <command...>: a linter or check counted as one test
  local name="$1" minutes="$2"; shift 2
  echo "==> $name"
  if phase "$name" limited "$minutes" "$@"; then
    echo "check passed" >"$STATUS/$name"
  else
    echo "check failed" >"$STATUS/$name"
    echo "FAILED: $name"
  fi
}

suite() { # suite <name> <minutes> <command...>: a test runner writing $RESULTS/<name>.xml
  local name="$1" minutes="$2"; shift 2
  echo "==> $name"
  phase "$name" limited "$minutes" "$@"
  local rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "suite passed" >"$STATUS/$name"
  else
    echo "suite failed" >"$STATUS/$name"
    echo "FAILED: $name (exit $rc)"
  fi
}

workspaces_with_script() { # the workspace folders whose package.json has script $1
  local pattern dir
  for pattern in $(node -p 'require("./package.json").workspaces.join(" ")'); do
    for dir in $pattern; do # the shell expands the workspace's glob
      [ -f "$dir/package.json" ] || continue
      node -e 'process.exit(require(`./${process.argv[1]}/package.json`).scripts?.[process.argv[2]] ? 0 : 1)' \
        "$dir" "$1" && echo "$dir"
    done
  done
}

# clang-tidy needs only the build's configuration, so it starts before the build and runs beside
# it at a lower priority, taking the processor time the build and the tests leave (downloads,
# links, tests waiting on a browser).
cpp_lint_lane() {
  step "clang-format" 10 scripts/lint-cpp.sh format
  step "clang-tidy" 85 nice -n 15 scripts/lint-cpp.sh tidy "$BUILD_DIR"
}

web_lint_lane() {
  step "eslint" 10 npx --no-install eslint --max-warnings 0 .
  step "prettier" 10 npx --no-install prettier --check --log-level warn .
  step "typescript" 10 npm run --silent typecheck --workspaces --if-present
}

cpp_tests_lane() {
  suite ctest 30 ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure --timeout 600 \
    --output-junit "$RESULTS/ctest.xml"
}

web_tests_lane() {
  local dir name
  for dir in $(workspaces_with_script test); do
    name="vitest-$(echo "$dir" | tr '/' '-')"
    suite "$name" 15 bash -c 'cd "$1" && shift && exec "$@"' _ "$dir" \
      npx --no-install vitest run --maxWorkers "$JOBS" --reporter=default --reporter=junit \
      --outputFile.junit="$RESULTS/$name.xml"
  done
  for dir in $(workspaces_with_script test:e2e); do
    name="e2e-$(echo "$dir" | tr '/' '-')"
    suite "$name" 30 env QUORVEL_SERVER_BIN="$BUILD_DIR/backend/quorvel-server" \
      npm run --silent --prefix "$dir" test:e2e -- \
      --reporter=default --reporter=junit --outputFile.junit="$RESULTS/$name.xml"
  done
}

lane_pids=()
lane_names=()
start_lane() { # start_lane <name> <function>: runs the function in the background, logged
  "$2" >"$RESULTS/logs/$1.log" 2>&1 &
  lane_pids+=($!)
  lane_names+=("$1")
}
wait_lanes() { # prints each lane's log as the lane ends
  local i running
  while :; do
    running=()
    for i in "${!lane_pids[@]}"; do
      [ -n "${lane_pids[$i]}" ] || continue
      if kill -0 "${lane_pids[$i]}" 2>/dev/null; then
        running+=("${lane_pids[$i]}")
      else
        wait "${lane_pids[$i]}"
        echo "──── ${lane_names[$i]} ────"
        cat "$RESULTS/logs/${lane_names[$i]}.log"
        lane_pids[$i]=""
      fi
    done
    [ ${#running[@]} -gt 0 ] || break
    wait -n "${running[@]}"
  done
  lane_pids=()
  lane_names=()
}
trap 'for pid in "${lane_pids[@]}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null; done' INT TERM

start_lane cpp-lint cpp_lint_lane
# The rest of the build (npm packages, web export, C++); the tests need it.
echo "==> build"
if QUORVEL_BUILD_DIR="$BUILD_DIR" "$ROOT/quorvel" build; then
  start_lane web-lint web_lint_lane
  start_lane cpp-tests cpp_tests_lane
  start_lane web-tests web_tests_lane
else
  echo "build failed" >"$STATUS/build"
  echo "FAILED: build (the tests cannot run)"
fi
wait_lanes

# Linters count one test each; a suite's tests are counted from its report, and a suite that failed
# without a report (it crashed or was stopped) counts as one failure.
checks_passed=0
checks_failed=0
suites_failed=0
for file in "$STATUS"/*; do
  name=$(basename "$file")
  case "$(cat "$file")" in
    "check passed") checks_passed=$((checks_passed + 1)) ;;
    "check failed" | "build failed") checks_failed=$((checks_failed + 1)) ;;
    "suite failed")
      suites_failed=1
      [ -f "$RESULTS/$name.xml" ] || checks_failed=$((checks_failed + 1))
      ;;
  esac
done

node scripts/junit-summary.mjs "$RESULTS" "$checks_passed" "$checks_failed"
summary_status=$?
[ "$suites_failed" -eq 0 ] && [ "$summary_status" -eq 0 ]
