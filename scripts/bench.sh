#!/usr/bin/env bash
# Runs every benchmark program (or those named) under bench/; each prints its own figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in "$ROOT"/bench/*/; do names+=("$(basename "$dir")"); done
fi
for name in "${names[@]}"; do
  runner="$ROOT/bench/$name/run.sh"
  if [ -x "$runner" ]; then
    echo "==> bench/$name"
    "$runner" "$BUILD_DIR"
  fi
done
