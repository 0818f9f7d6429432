#!/usr/bin/env bash
# Installs what is missing, builds the Windows program VessarynConverter.exe (build-win/bin) and starts it under Wine.
# Without a display, Xvfb stands in for one.
#   scripts/run-windows.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" windows
exec bash "$root/scripts/wine-run.sh" --display "$root/build-win/bin/VessarynConverter.exe"
