#!/usr/bin/env bash
# Installs what is missing, builds the Windows program VessarynConverter.exe (build-win/bin) and starts it under Wine.
# Without a display, a virtual one (Xvfb) stands in: the script says which, how to watch it with a VNC
# viewer, and keeps a screenshot of it, renewed every few seconds, that stays when the program ends.
#   scripts/run-windows.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" windows
program=$root/build-win/bin/VessarynConverter.exe

if [ -n "${DISPLAY:-}" ]; then
  exec bash "$root/scripts/wine-run.sh" --display "$program"
fi

for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
done
shot=$root/build-win/run-windows-screen.png
shot_seconds=${VESSARYN_SHOT_SECONDS:-3}
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
shooter_pid=
program_pid=
finish() {
  trap - EXIT INT TERM
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  [ -z "$shooter_pid" ] || kill "$shooter_pid" 2>/dev/null || true
  # Wine's processes of this prefix leave the display before it goes.
  WINEPREFIX=${VESSARYN_WINEPREFIX:-$root/build-win/wine} "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k \
    2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap finish EXIT
trap 'exit 130' INT TERM
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

cat <<MESSAGE
There is no display here, so VessarynConverter.exe runs on the virtual display $DISPLAY (Xvfb, 1024 x 768).
To see it and use it, attach a VNC viewer to that display, for example:
    x11vnc -display $DISPLAY -localhost -nopw     (then a VNC viewer on localhost:5900;
                                                from another machine: ssh -L 5900:localhost:5900 HOST)
A screenshot of the display is saved every $shot_seconds seconds to
    $shot
and the last one stays there when the program ends. Close the program (File > Exit) or press Ctrl-C here.
MESSAGE

# ImageMagick's own import (another may come first on the path); each screenshot replaces the last whole.
(
  while kill -0 "$xvfb_pid" 2>/dev/null; do
    /usr/bin/import -display "$DISPLAY" -window root "$shot.part.png" 2>/dev/null && mv -f "$shot.part.png" "$shot"
    sleep "$shot_seconds"
  done
) &
shooter_pid=$!

bash "$root/scripts/wine-run.sh" --display "$program" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=
exit "$status"
