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

# manifest_checked FOLDER: FOLDER's vessaryn-files.json lists exactly the files beside it (but the
# gallery page's folder of others' pages), each with its size and, where xxhsum is installed, the
# XXH3-128 of its bytes. Fails naming what does not match.
manifest_checked() {
  local problems
  problems=$(python3 - "$1" <<'PY'
import json, os, shutil, subprocess, sys
folder = sys.argv[1]
try:
    manifest = json.load(open(os.path.join(folder, "vessaryn-files.json"), encoding="utf-8"))
except Exception as error:
    sys.exit(print(f"no manifest that parses: {error}"))
listed = {entry["path"]: entry for entry in manifest["files"]}
present = set()
for root, _, names in os.walk(folder):
    for name in names:
        path = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
        if path != "vessaryn-files.json":
            present.add(path)
for path in sorted(present - set(listed)):
    print(f"not in the manifest: {path}")
for path in sorted(set(listed) - present):
    print(f"listed but missing: {path}")
hasher = shutil.which("xxhsum")
both = sorted(present & set(listed))
for path in both:
    size = os.path.getsize(os.path.join(folder, path))
    if size != listed[path]["size"]:
        print(f"{path}: size {size}, listed {listed[path]['size']}")
for start in range(0, len(both) if hasher else 0, 1000):
    batch = both[start:start + 1000]
    sums = subprocess.run([hasher, "-H2", "--"] + batch, cwd=folder, capture_output=True, text=True).stdout.splitlines()
    for path, line in zip(batch, sums):
        if line.split()[0].lstrip("\\") != listed[path]["hash"]:
            print(f"{path}: its bytes are not those listed")
PY
  ) || true
  [ -z "$problems" ] || { fail "the manifest of $1"; indented "$problems"; }
}

# files_beside_manifest FOLDER: FOLDER's names (as ls gives them) but the manifest's, once it is checked.
files_beside_manifest() {
  manifest_checked "$1"
  ls "$1" | grep -vx 'vessaryn-files.json'
}
