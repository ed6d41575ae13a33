#!/usr/bin/env bash
# Builds the decoder fuzzer with clang, libFuzzer and AddressSanitizer.
# Usage: backend/fuzz/build.sh [output-dir]   then   <output-dir>/decoders_fuzz -max_total_time=600 corpus/
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../build-fuzz}"
mkdir -p "$out"
src="$here/../src"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" \
  "$here/decoders_fuzz.cpp" "$src/store/status.cpp" "$src/store/value.cpp" "$src/store/path.cpp" \
  "$src/store/field_path.cpp" "$src/store/write.cpp" "$src/store/query.cpp" \
  -o "$out/decoders_fuzz"
echo "$out/decoders_fuzz"
