#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
#   decoders_fuzz       JSON values, paths, writes and queries
#   json_edge_fuzz      the nesting pre-scan and depth-limited parser every body goes through
#   listen_frames_fuzz  WebSocket frames and live-query client messages
# Usage: backend/fuzz/build.sh [output-dir]
# then:  <output-dir>/<target> -max_total_time=600 <new-corpus-dir> backend/fuzz/corpus/<seeds>
# (seeds: corpus/ for decoders_fuzz, corpus/json_edge/, corpus/listen_frames/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../build-fuzz}"
mkdir -p "$out"
src="$here/../src"
store=("$src/common/status.cpp" "$src/common/clock.cpp" "$src/common/json_nesting.cpp"
  "$src/store/value.cpp" "$src/store/value_set.cpp"
  "$src/store/path.cpp" "$src/store/field_path.cpp" "$src/store/write.cpp" "$src/store/query.cpp")
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I "$src")
build() {
  local name="$1"
  shift
  clang++ "${flags[@]}" "$@" -o "$out/$name"
  echo "$out/$name"
}
build decoders_fuzz "$here/decoders_fuzz.cpp" "${store[@]}"
build json_edge_fuzz "$here/json_edge_fuzz.cpp" "${store[@]}"
build listen_frames_fuzz -DBOOST_BEAST_USE_STD_STRING_VIEW -include utility \
  "$here/listen_frames_fuzz.cpp" "$src/net/listen_message.cpp" "${store[@]}"
