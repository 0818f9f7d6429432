# Sourced by the scripts that compare the native and the Windows build's output:
#   SCRIPT NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
# Sets root, native, windows and a work folder removed on exit, and brings in the tests' shell library.
# The Windows programs run under Wine (scripts/wine-run.sh; VESSARYN_WINEPREFIX, default
# WINDOWS_BUILD_DIR/wine).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tests/lib.sh"
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
export VESSARYN_WINEPREFIX=${VESSARYN_WINEPREFIX:-$windows/wine}

work=$(mktemp -d "${TMPDIR:-/tmp}/vessaryn-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
