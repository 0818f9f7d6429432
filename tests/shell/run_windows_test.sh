#!/usr/bin/env bash
# scripts/run-windows.sh on a machine without a display: it names the virtual display, tells how to
# watch it, and saves a screenshot of the program's window; stopping it leaves no display behind.
#   tests/shell/run_windows_test.sh
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
shot=$root/build-win/run-windows-screen.png
log=$(mktemp)
rm -f "$shot"
source "$root/tests/lib.sh"

env -u DISPLAY VESSARYN_SHOT_SECONDS=1 setsid bash "$root/scripts/run-windows.sh" >"$log" 2>&1 &
script_pid=$!
# The window is up once a screenshot shows more than the empty black display.
for _ in $(seq 120); do
  if [ -f "$shot" ] && [ "$(/usr/bin/convert "$shot" -format '%k' info:)" -gt 1 ]; then break; fi
  sleep 0.5
done
display=$(sed -n 's/.*virtual display \(:[0-9]*\).*/\1/p' "$log")
kill -TERM "$script_pid" 2>/dev/null
wait "$script_pid" 2>/dev/null

[ -n "$display" ] || fail "no display named in: $(cat "$log")"
grep -q "x11vnc -display $display" "$log" || fail "no way to watch the display given"
grep -q "$shot" "$log" || fail "the screenshot's place is not given"
[ -f "$shot" ] || fail "no screenshot saved"
[ "$(/usr/bin/identify -format '%wx%h' "$shot" 2>/dev/null)" = 1024x768 ] || fail "the screenshot is not of the display"
[ -f "$shot" ] && [ "$(/usr/bin/convert "$shot" -format '%k' info:)" -gt 1 ] || fail "the screenshot shows no window"
[ -z "$display" ] || ! [ -e "/tmp/.X${display#:}-lock" ] || { sleep 1; ! [ -e "/tmp/.X${display#:}-lock" ]; } \
  || fail "the display $display is still there"
rm -f "$log"

finish "run-windows.sh shows where its window is"
