#!/usr/bin/env bash
# Stream rates as the header states them, through the command line: a rate a WAV file cannot state
# (0, or a byte rate past 32 bits) skips the stream with its reason in `sounds` and `list`; `list` and
# its JSON show the rate as the unsigned number it is (read back with Python's json and wave).
#   rates_test.sh CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 make_sound_stream=$3 scratch=$4 runner=${5:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

run "$make_sound_stream" adx 1 22050 0.1 "$scratch/mono.adx" || fail "make-sound-stream adx 1"
run "$make_sound_stream" adx 2 22050 0.1 "$scratch/stereo.adx" || fail "make-sound-stream adx 2"
run "$make_sound_stream" ahx 22050 0.1 "$scratch/mono.ahx" || fail "make-sound-stream ahx"

# member stream rate channels reason ("-": written)
cases='Z0.ADX mono.adx 0 1 a sample rate of 0 Hz, which a WAV file cannot state
MAX.ADX stereo.adx 4294967295 2 a sample rate of 4294967295 Hz, whose byte rate at 2 channels is more than a WAV file can state
WIDE.ADX stereo.adx 1073741824 2 a sample rate of 1073741824 Hz, whose byte rate at 2 channels is more than a WAV file can state
TOP.ADX mono.adx 2147483647 1 -
N.ADX stereo.adx 44100 2 -
Z0.AHX mono.ahx 0 1 a sample rate of 0 Hz, which a WAV file cannot state
MAX.AHX mono.ahx 4294967295 1 a sample rate of 4294967295 Hz, whose byte rate at 1 channel is more than a WAV file can state'
members=()
while read -r member stream rate _; do
  python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[8:12] = int(sys.argv[3]).to_bytes(4, "big")  # the stream header: 8(4) sample rate, big-endian
open(sys.argv[2], "wb").write(data)' "$scratch/$stream" "$scratch/$member" "$rate"
  members+=(--member "$member=$scratch/$member")
done <<<"$cases"
run "$make_disc" --position 2 "${members[@]}" "$scratch/rates.cvm" || fail "make-disc"

run "$convert" sounds --output "$scratch/out" "$scratch/rates.cvm" 2>"$scratch/sounds.err" >/dev/null
status=$?
[ "$status" = 5 ] || fail "sounds: exit $status, not 5 (skipped)"
manifest_checked "$scratch/out"
run "$convert" list "$scratch/rates.cvm" >"$scratch/list.txt" 2>&1 || fail "list: exit $?"
run "$convert" list --json "$scratch/rates.cvm" >"$scratch/list.json" 2>&1 || fail "list --json: exit $?"

python3 - "$scratch" "$cases" <<'PY' || fail "the rates"
import json, os, sys, wave
scratch = sys.argv[1]
cases = [line.split(" ", 4) for line in sys.argv[2].splitlines()]
members = {m["path"]: m for m in json.load(open(scratch + "/list.json"))["images"][0]["members"]}
lines = {line.split("\t")[0]: line for line in open(scratch + "/list.txt", encoding="utf-8") if "\t" in line}
errors = open(scratch + "/sounds.err", encoding="utf-8").read()
bad = []
for member, _, rate, channels, reason in cases:
    rate, channels = int(rate), int(channels)
    facts = members[member]
    line = lines[member]
    if facts["sound"]["rate"] != rate or facts["sound"]["channels"] != channels:
        bad.append("%s: JSON sound %s" % (member, facts["sound"]))
    if "{:,} Hz, ".format(rate) not in line:
        bad.append("%s: list line %r" % (member, line))
    if reason == "-":
        if facts["skipped"] or len(facts["files"]) != 1:
            bad.append("%s: JSON files %s, skipped %s" % (member, facts["files"], facts["skipped"]))
        written = scratch + "/out/" + facts["files"][0] if facts["files"] else ""
        if not os.path.exists(written):
            bad.append("%s: no file %s" % (member, written))
            continue
        with wave.open(written) as w:
            if w.getframerate() != rate or w.getnchannels() != channels:
                bad.append("%s: WAV at %d Hz, %d channels" % (member, w.getframerate(), w.getnchannels()))
    else:
        if facts["files"] or facts["skipped"] != [{"picture": None, "reason": reason}]:
            bad.append("%s: JSON files %s, skipped %s" % (member, facts["files"], facts["skipped"]))
        if "→ nothing\tskipped: " + reason not in line:
            bad.append("%s: list line %r" % (member, line))
        if "%s: skipped: %s" % (member, reason) not in errors:
            bad.append("%s: sounds said %r" % (member, errors))
written = sorted(name for name in os.listdir(scratch + "/out") if name != "vessaryn-files.json")
if written != ["N.WAV", "TOP.WAV"]:
    bad.append("sounds wrote %s" % written)
for b in bad:
    print("  " + b)
sys.exit(1 if bad else 0)
PY

finish "all rate checks passed"
