#!/usr/bin/env bash
# clang-tidy on one file; a clean result is remembered by the hash of the file, its headers'
# folder contents and the configuration, so unchanged files are not checked again.
set -euo pipefail
build_dir="$1" cache="$2" file="$3"
key=$( { cat "$file" .clang-tidy; git ls-files -s -- "$(dirname "$file")" 2>/dev/null;
         find "$(dirname "$file")" -name '*.h' -exec cat {} + 2>/dev/null; } | sha256sum | cut -c1-32)
[ -f "$cache/$key" ] && exit 0
if clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' "$file" 2>/dev/null; then
  touch "$cache/$key"
else
  echo "clang-tidy: $file" >&2
  exit 1
fi
