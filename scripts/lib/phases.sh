# shellcheck shell=bash
# Phase timings for the entry script and the test runner. When QUORVEL_PHASE_LOG names a file, each
# phase appends "<name>\t<seconds>\t<exit status>" to it; bench/ci-time.sh reads it.
#   phase <name> <command...>   runs the command (any exit status is returned unchanged)
#   phase_begin <name> … phase_end   brackets code that relies on `set -e`; a phase cut short by an
#                                    error is recorded as failed by the EXIT trap.

phase_record() { # phase_record <name> <start> <status>
  [ -n "${QUORVEL_PHASE_LOG:-}" ] || return 0
  awk -v name="$1" -v start="$2" -v end="$EPOCHREALTIME" -v rc="$3" \
    'BEGIN { printf "%s\t%.1f\t%d\n", name, end - start, rc }' >>"$QUORVEL_PHASE_LOG"
}

phase() {
  local name="$1" start=$EPOCHREALTIME rc=0
  shift
  "$@" || rc=$?
  phase_record "$name" "$start" "$rc"
  return "$rc"
}

phase_begin() {
  _phase_name="$1"
  _phase_start=$EPOCHREALTIME
}

phase_end() {
  local rc="${1:-0}"
  [ -n "${_phase_name:-}" ] || return 0
  phase_record "$_phase_name" "$_phase_start" "$rc"
  _phase_name=
}

trap 'phase_end $?' EXIT
