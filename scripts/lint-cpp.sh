#!/usr/bin/env bash
# C++ linters. `format`: clang-format must leave every file unchanged.
# `tidy <build-dir>`: clang-tidy on every source file; clean results are cached by content and flags
# (scripts/clang-tidy-cached.mjs).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

cpp_files() {
  local dirs=()
  for dir in backend apps/desktop/host bench; do [ -d "$dir" ] && dirs+=("$dir"); done
  find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -not -path '*/generated/*' | sort
}

case "${1:-}" in
  format)
    cpp_files | xargs clang-format --dry-run --Werror
    ;;
  tidy)
    build_dir="${2:-$ROOT/build}"
    cache="${QUORVEL_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/clang-tidy}"
    # Asio/Beast's own compilation unit is third-party code.
    cpp_files | grep '\.cpp$' | grep -v 'asio_impl.cpp' | grep -v '/fuzz/' |
      xargs node scripts/clang-tidy-cached.mjs "$build_dir" "$cache"
    ;;
  *)
    echo "usage: $0 format | tidy <build-dir>" >&2
    exit 2
    ;;
esac
