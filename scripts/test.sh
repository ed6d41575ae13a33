#!/usr/bin/env bash
# Runs every test and linter of the three parts, then prints one line: "N passed, N failed".
# Each suite writes JUnit XML into $RESULTS; linters count as one test each.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
RESULTS="$BUILD_DIR/test-results"
rm -rf "$RESULTS" && mkdir -p "$RESULTS"
cd "$ROOT"

lint_passed=0
lint_failed=0
suite_status=0
suite() { # suite <report.xml> <command...>: a test runner writing JUnit XML into $RESULTS
  local report="$1"; shift
  "$@"
  local rc=$?
  if [ "$rc" -ne 0 ]; then
    suite_status=1
    # A runner that died before writing its report still counts as a failure.
    [ -f "$RESULTS/$report" ] || { lint_failed=$((lint_failed + 1)); echo "FAILED: no report $report (exit $rc)"; }
  fi
}
step() { # step <name> <command...>: a linter or check counted as one test
  local name="$1"; shift
  echo "==> $name"
  if "$@"; then lint_passed=$((lint_passed + 1)); else lint_failed=$((lint_failed + 1)); echo "FAILED: $name"; fi
}

step "clang-format" scripts/lint-cpp.sh format
step "clang-tidy" scripts/lint-cpp.sh tidy "$BUILD_DIR"
step "eslint" npx --no-install eslint --max-warnings 0 .
step "prettier" npx --no-install prettier --check --log-level warn .
step "typescript" npm run --silent typecheck --workspaces --if-present

echo "==> C++ tests (ctest)"
suite ctest.xml ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure --timeout 600 \
  --output-junit "$RESULTS/ctest.xml"

echo "==> web unit tests (vitest)"
for ws in $(node -e 'for (const w of require("./package.json").workspaces) console.log(w)'); do
  for dir in $ws; do
    [ -f "$dir/package.json" ] || continue
    if node -e 'process.exit(require("./'"$dir"'/package.json").scripts?.test ? 0 : 1)'; then
      name=$(echo "$dir" | tr '/' '-')
      suite "vitest-$name.xml" bash -c 'cd "$1" && shift && exec "$@"' _ "$dir" npx --no-install vitest run --reporter=default --reporter=junit \
        --outputFile.junit="$RESULTS/vitest-$name.xml"
    fi
  done
done

echo "==> end-to-end tests (real backend, Chromium)"
for dir in apps/desktop packages/*; do
  [ -f "$dir/package.json" ] || continue
  if node -e 'process.exit(require("./'"$dir"'/package.json").scripts?.["test:e2e"] ? 0 : 1)'; then
    name=$(echo "$dir" | tr '/' '-')
    suite "e2e-$name.xml" env QUORVEL_SERVER_BIN="$BUILD_DIR/backend/quorvel-server" \
      npm run --silent --prefix "$dir" test:e2e -- \
      --reporter=default --reporter=junit --outputFile.junit="$RESULTS/e2e-$name.xml"
  fi
done

node scripts/junit-summary.mjs "$RESULTS" "$lint_passed" "$lint_failed"
summary_status=$?
[ "$suite_status" -eq 0 ] && [ "$summary_status" -eq 0 ]
