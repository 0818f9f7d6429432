# shellcheck shell=bash
# Sourced by every shell test: failed checks counted and named, the build's programs run, a command's
# status and output checked, and the test's last line and status.
#   runner: the command that runs the build's programs (scripts/wine-run.sh for the Windows build),
#   empty natively; scratch: the test's scratch folder (expect keeps standard output there).
# Each function works under set -e too.

failures=0

# fail WHAT...: counts a failed check and names it.
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# indented TEXT: TEXT four spaces in, shown below a failure.
indented() { printf '%s\n' "$1" | sed 's/^/    /'; }

# run PROGRAM ARGUMENTS...: a program of the build, through the runner when there is one.
run() { ${runner:-} "$@"; }

# expect STATUS DESCRIPTION -- PROGRAM ARGUMENTS...: runs it; its standard output in $out (and in
# $scratch/stdout), its standard error in $err, both without the CR of the Windows build's line ends.
# A status other than STATUS fails, showing standard error.
expect() {
  local want=$1 what=$2 got=0
  if [ "${3:-}" != -- ]; then
    fail "$what: expect takes -- before the command"
    return
  fi
  shift 3
  err=$(run "$@" 2>&1 >"$scratch/stdout") || got=$?
  out=$(tr -d '\r' <"$scratch/stdout")
  err=${err//$'\r'/}
  [ "$got" = "$want" ] || { fail "$what: exit $got, expected $want"; indented "$err"; }
}

# contains DESCRIPTION TEXT PATTERN: a line of TEXT matches the extended regular expression PATTERN.
contains() {
  grep -aqE -- "$3" <<<"$2" || { fail "$1: no match for /$3/ in:"; indented "$2"; }
}

# finish MESSAGE: ends the test: MESSAGE and status 0 when no check failed, else the count and status 1.
finish() {
  if [ "$failures" = 0 ]; then
    echo "$1"
    exit 0
  fi
  echo "failed checks: $failures"
  exit 1
}
