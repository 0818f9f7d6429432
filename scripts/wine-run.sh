#!/usr/bin/env bash
# Runs a Windows program of the Windows build under wine64, in the project's own Wine prefix.
# The prefix lives in the build folder (VESSARYN_WINEPREFIX, default build-win/wine), made once,
# with a Japanese font standing in for "ＭＳ ゴシック".
#   scripts/wine-run.sh [--display] PROGRAM.exe [ARGS...]
# --display: the program opens windows; Xvfb is started for it when there is no display.
# Console programs (the tests of the core, vessaryn-convert.exe) need none.
set -euo pipefail

want_display=0
if [ "${1:-}" = "--display" ]; then
  want_display=1
  shift
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
export WINEPREFIX=${VESSARYN_WINEPREFIX:-$root/build-win/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
server=$(command -v wineserver || true)
[ -n "$server" ] || server=/usr/lib/wine/wineserver

if [ "$want_display" = 1 ] && [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  # A private display for this run, gone when the program ends.
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  # Wine's processes leave the display before it goes.
  trap '"$server" -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
fi

# The prefix is ready once its set-up has ended, which a file of our own marks, written last:
# Wine's system.reg appears seconds before the set-up ends (when the first wineserver exits, before
# the fonts are set), so a program started then would run in a prefix half made.
ready=$WINEPREFIX/.vessaryn-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    # One prefix set-up at a time when ctest starts several programs at once.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$ready" ]; then
      # A prefix made before this mark, or cut short, is brought up to date rather than made anew.
      if [ -f "$WINEPREFIX/system.reg" ]; then
        "$wine" wineboot -u >/dev/null 2>&1 || true
      else
        "$wine" wineboot -i >/dev/null 2>&1 || true
      fi
      "$server" -w || true
      reg=$(mktemp --suffix=.reg)
      # regedit reads UTF-16LE; the font names are Japanese.
      printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ ゴシック"="IPAGothic"\r\n"MS Gothic"="IPAGothic"\r\n"ＭＳ Ｐゴシック"="IPAPGothic"\r\n"MS UI Gothic"="IPAPGothic"\r\n' \
        | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
      "$wine" regedit "$reg" >/dev/null 2>&1 || true
      "$server" -w || true
      rm -f "$reg"
      if [ -f "$WINEPREFIX/system.reg" ]; then touch "$ready"; fi
    fi
  )
fi

# Wine draws the caption buttons with its own Marlett font. Debian's fonts-wine keeps it in
# /usr/share/wine/fonts, a folder this Wine never reads (nor does the prefix set-up copy it), so the
# buttons came out as the letters "0 1 r". The prefix's Fonts folder is read at every start: Marlett
# is linked there, also into a prefix made before. (Only Marlett: Wine's Tahoma would take over the
# captions, and it has no Japanese characters for the title.)
marlett=/usr/share/wine/fonts/marlett.ttf
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f "$marlett" ] && [ -d "$fonts" ] && [ ! -e "$fonts/marlett.ttf" ]; then
  ln -sf "$marlett" "$fonts/marlett.ttf" 2>/dev/null || true
fi

exec_status=0
"$wine" "$@" || exec_status=$?
exit $exec_status
