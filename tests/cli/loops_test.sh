#!/usr/bin/env bash
# --loops: a smpl chunk with one forward loop after the data chunk of an ADX stream whose header marks
# a loop (hand-laid headers of versions 3 and 4), read back with Python's wave and chunk parsing;
# without --loops the files are as they have always been.
#   loops_test.sh CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH [RUNNER]
source "$(dirname "${BASH_SOURCE[0]}")/stream_test_setup.sh"

# One second of mono at 22,050 Hz: 690 frames, 22,080 samples written.
run "$make_sound_stream" adx 1 22050 1 "$scratch/base.adx"
# name version flag start end
cases="L3 3 1 1000 20000
L4 4 1 5000 99999
N3 3 0 1000 20000
P4 4 1 30000 40000"
members=()
while read -r name version flag start end; do
  looping "$scratch/base.adx" "$scratch/$name.ADX" "$version" "$flag" "$start" "$end"
  members+=(--member "$name.ADX=$scratch/$name.ADX")
done <<<"$cases"
# A stereo stream of 200 seconds, written in pieces, with a loop of version 3.
run "$make_sound_stream" adx 2 44100 200 "$scratch/long.adx"
looping "$scratch/long.adx" "$scratch/LONG.ADX" 3 1 441000 8820000  # an end one past the last sample
run "$make_disc" --position 2 "${members[@]}" --member LONG.ADX="$scratch/LONG.ADX" "$scratch/loops.cvm"

run "$convert" sounds -q --loops -o "$scratch/with" "$scratch/loops.cvm" || fail "sounds --loops"
run "$convert" sounds -q -o "$scratch/without" "$scratch/loops.cvm" || fail "sounds"
run "$convert" all -q --loops -o "$scratch/all" "$scratch/loops.cvm" || fail "all --loops"

# name: the loop the file must hold, or "none"
python3 - "$scratch" <<'PY' || fail "the smpl chunks"
import struct, sys, wave
scratch = sys.argv[1]
# The header's end is one past the loop's last sample; the smpl chunk's end is that last sample.
want = {"L3": (1000, 19999), "L4": (5000, 22079), "N3": None, "P4": None, "LONG": (441000, 8819999)}

def chunks(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    assert struct.unpack_from("<I", data, 4)[0] == len(data) - 8, path + ": RIFF size"
    at, found = 12, []
    while at < len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        found.append((tag, data[at + 8:at + 8 + size]))
        at += 8 + size + (size & 1)
    assert at == len(data), path
    return data, found

for name, loop in want.items():
    for folder in ("with", "all/loops"):
        path = "%s/%s/%s.WAV" % (scratch, folder, name)
        data, found = chunks(path)
        with wave.open(path) as w:
            frames = w.getnframes()
        tags = [tag for tag, _ in found]
        if loop is None:
            assert tags == [b"fmt ", b"data"], (path, tags)
            continue
        assert tags == [b"fmt ", b"data", b"smpl"], (path, tags)
        smpl = found[2][1]
        assert len(smpl) == 60, path
        period, note, loops = struct.unpack_from("<I", smpl, 8)[0], struct.unpack_from("<I", smpl, 12)[0], \
            struct.unpack_from("<I", smpl, 28)[0]
        rate = struct.unpack_from("<I", data, 24)[0]
        assert (period, note, loops) == (1000000000 // rate, 60, 1), (path, period, note, loops)
        cue, kind, start, end, fraction, count = struct.unpack_from("<6I", smpl, 36)
        assert (kind, start, end, count) == (0, loop[0], loop[1], 0), (path, kind, start, end, count)
        assert end < frames, path
    # Without --loops: the file as before, the same header and samples with no smpl chunk.
    plain = open("%s/without/%s.WAV" % (scratch, name), "rb").read()
    looped = open("%s/with/%s.WAV" % (scratch, name), "rb").read()
    size = struct.unpack_from("<I", plain, 40)[0]
    assert len(plain) == 44 + size, name
    assert plain[8:] == looped[8:44 + size] and plain[:4] == looped[:4], name
    assert struct.unpack_from("<I", plain, 4)[0] == 36 + size, name
print("smpl chunks as the headers say")
PY

# list shows the loop as the header gives it, its end clipped to the samples written.
out=$(run "$convert" list "$scratch/loops.cvm" | tr -d '\r')
grep -aq $'^L4.ADX\t.*loop from sample 5,000 to 22,080\t' <<<"$out" || fail "list shows no loop for L4: $out"
grep -aq $'^N3.ADX\t[^\t]*\t[^\t]*1.00 s\t' <<<"$out" || fail "list shows a loop for N3: $out"
json=$(run "$convert" list --json --only 'L3*' "$scratch/loops.cvm" | tr -d '\r')
python3 -c 'import json,sys; s=json.loads(sys.argv[1])["images"][0]["members"][0]["sound"]; assert s["loop"] == {"start": 1000, "end": 20000}, s' \
  "$json" || fail "list --json: the loop"

# A looping stream at a rate FLAC cannot state, in parts: one skip for the stream, no file of it.
python3 - "$scratch/L3.ADX" "$scratch/FAST.ADX" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[8:12] = (2000000).to_bytes(4, "big")  # the stream header: 8(4) sample rate
open(sys.argv[2], "wb").write(data)
PY
run "$make_disc" --position 2 --member FAST.ADX="$scratch/FAST.ADX" "$scratch/fast.cvm"
for command in "sounds" "all"; do
  err=$(run "$convert" $command --audio flac --loop-parts --no-gallery -o "$scratch/fast-$command" "$scratch/fast.cvm" 2>&1 >/dev/null |
    tr -d '\r')
  [ "$(grep -c "FAST.ADX: skipped" <<<"$err")" = 1 ] || fail "$command: the stream in parts is not one skip: $err"
  contains "$command: counted once" "$err" " 1 skipped"
  [ -z "$(find "$scratch/fast-$command" -type f 2>/dev/null)" ] || fail "$command: a part of the skipped stream was written"
done

# An image whose file name is not UTF-8 (Latin-1 here): its FLAC files are written, the ALBUM comment
# the name as UTF-8 with U+FFFD for the bytes that cannot be read (metaflac reads it back).
if [ -z "$runner" ] && command -v metaflac >/dev/null; then
  latin=$scratch/$(printf 'M\xfasica.CVM')
  cp "$scratch/loops.cvm" "$latin"
  expect 0 "FLAC from an image named in Latin-1" -- "$convert" sounds -q --audio flac --only 'L3*' -o "$scratch/latin" "$latin"
  album=$(metaflac --show-tag=ALBUM "$scratch/latin/L3.FLAC" 2>&1)
  [ "$album" = "ALBUM=M�sica.CVM" ] || fail "the ALBUM comment of an image named in Latin-1: $album"
fi

finish "all loop checks passed"
