#!/usr/bin/env bash
# How long CI takes, phase by phase: runs `./quorvel test` on a fresh clone of this checkout's
# commit with empty caches (cold), then on a second fresh clone that reuses the caches the first
# filled (warm, as on a machine that built the same commit before), and prints each phase's time.
#
#   bench/ci-time.sh [cold]      (or ./quorvel bench ci): both runs, or the cold one only
#
# Both runs happen under a new temporary folder with their own compiler, lint and npm caches, so the
# user's caches are neither used nor touched. Uncommitted changes are not part of the clones.
# Debian packages are already installed here, so "install" measures npm only.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-both}"
case "$runs" in cold | both) ;; *) echo "usage: $0 [cold]" >&2; exit 2 ;; esac

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-ci-time.XXXXXX")"
commit="$(git -C "$ROOT" rev-parse --short HEAD)"
echo "ci-time: commit $commit, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), in $work"

# Caches of the runs only (the entry script puts ccache and clang-tidy's under XDG_CACHE_HOME).
export XDG_CACHE_HOME="$work/cache"
export npm_config_cache="$work/cache/npm"
unset CCACHE_DIR QUORVEL_TIDY_CACHE QUORVEL_BUILD_DIR QUORVEL_PHASE_LOG

run() { # run <name>: a fresh clone and `./quorvel test` in it; prints its phases
  local name="$1" clone="$work/$1" start rc
  git clone --quiet --no-local "$ROOT" "$clone" && git -C "$clone" checkout --quiet "$commit"
  start=$EPOCHREALTIME
  (cd "$clone" && ./quorvel test) >"$work/$name.log" 2>&1
  rc=$?
  cp "$clone/build/phase-times.tsv" "$work/$name.tsv" 2>/dev/null || : >"$work/$name.tsv"
  awk -v start="$start" -v end="$EPOCHREALTIME" 'BEGIN { printf "total\t%.1f\n", end - start }' \
    >>"$work/$name.tsv"
  echo "$name run: $(tail -1 "$work/$name.log") (exit $rc), log in $work/$name.log"
  # The clone is no longer needed; its caches stay for the next run.
  rm -rf "$clone"
}

run cold
[ "$runs" = both ] && run warm

# One line per phase, in the order the first run met them; minutes and seconds.
awk -F'\t' '
  function clock(s) { return s == "" ? "-" : sprintf("%d:%04.1f", int(s / 60), s - 60 * int(s / 60)) }
  FNR == 1 { run = FILENAME; sub(/.*\//, "", run); sub(/\.tsv$/, "", run); runs[++nruns] = run }
  { if (!(($1) in seen)) { seen[$1] = 1; order[++nphases] = $1 } time[run, $1] += $2 }
  END {
    printf "%-32s", "phase"; for (r = 1; r <= nruns; r++) printf "%12s", runs[r]; print ""
    for (p = 1; p <= nphases; p++) {
      printf "%-32s", order[p]
      for (r = 1; r <= nruns; r++) printf "%12s", clock(time[runs[r], order[p]])
      print ""
    }
  }' $(for r in cold warm; do [ -f "$work/$r.tsv" ] && echo "$work/$r.tsv"; done)

rm -rf "$work/cache"
