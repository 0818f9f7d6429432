# shellcheck shell=bash
# Sourced by the tests of looping streams, which take CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH
# [RUNNER] (RUNNER: scripts/wine-run.sh for the Windows build): sets convert, make_disc,
# make_sound_stream, scratch (made anew), runner and here (the tests' folder), brings in the tests'
# shell library, and gives
#   looping SOURCE OUT VERSION FLAG START END
# a copy OUT of the ADX stream SOURCE whose header (of version 3 or 4) marks, with FLAG 1, a loop
# from sample START to END.
set -uo pipefail

convert=$1 make_disc=$2 make_sound_stream=$3 scratch=$4 runner=${5:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
source "$here/../lib.sh"

looping() { python3 "$here/adx_loop_header.py" "$@"; }
