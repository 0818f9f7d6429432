#!/usr/bin/env bash
# Where a rendered loop joins: a tone of exactly 100 samples a period, encoded to ADX by ffmpeg, marked
# to loop over [1,000, 41,000) (400 periods) and rendered twice over. The file must be ffmpeg's decoding
# of the stream with the loop played as end - start samples a pass, and it must follow the periodic
# source through every join as it does elsewhere: a pass one sample long or short repeats or drops a
# sample there, which puts the tone out of phase by 6 % of its level.
#   loop_join_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

rate=22050 start=1000 end=41000
ffmpeg -v error -f lavfi -i "aevalsrc=0.5*sin(2*PI*220.5*t):s=$rate:d=3" -c:a adpcm_adx -f adx "$scratch/tone.adx" ||
  fail "ffmpeg: the tone"
python3 "$here/adx_loop_header.py" "$scratch/tone.adx" "$scratch/TONE.ADX" 3 1 $start $end
ffmpeg -v error -f adx -i "$scratch/TONE.ADX" -f s16le "$scratch/peer.raw" || fail "ffmpeg: decoding"
run "$make_disc" --position 2 --member TONE.ADX="$scratch/TONE.ADX" "$scratch/tone.cvm"
run "$convert" sounds -q --loop-count 2 --fade 0 --loops -o "$scratch/out" "$scratch/tone.cvm" || fail "sounds"

python3 - "$scratch" $start $end <<'PY' || fail "the joins"
import math, struct, sys, wave
scratch, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
length = end - start
peer = open(scratch + "/peer.raw", "rb").read()
peer = struct.unpack("<%dh" % (len(peer) // 2), peer)
with wave.open(scratch + "/out/TONE.WAV") as w:
    out = struct.unpack("<%dh" % w.getnframes(), w.readframes(w.getnframes()))
assert len(out) == start + 2 * length, (len(out), start + 2 * length)
# ffmpeg decodes with weights a rounding away from the rate's: close, not equal. The second pass is
# as close to ffmpeg's loop as the first pass is to its stream; a pass one sample off is 1,000 away.
played = list(peer[:end]) + list(peer[start:end])
apart = [abs(a - b) for a, b in zip(out, played)]
assert max(apart[:end]) <= 256, ("not ffmpeg's decoding", max(apart[:end]))
assert max(apart[end:]) <= max(apart[:end]), ("the second pass is not ffmpeg's loop", max(apart[end:]))
# The source: 0.5 of full scale, 100 samples a period.
source = [round(16384 * math.sin(2 * math.pi * n / 100)) for n in range(len(out))]
error = [abs(a - b) for a, b in zip(out, source)]
settled = max(error[2000:end - 8])
at_join = max(error[end - 8:end + 8])
assert at_join <= 2 * settled + 16, ("a step at the join", at_join, settled)
# The smpl chunk marks the first pass: its end is the loop's last sample.
data = open(scratch + "/out/TONE.WAV", "rb").read()
smpl = data.find(b"smpl")
assert struct.unpack_from("<II", data, smpl + 8 + 44) == (start, end - 1)
print("joins: %d at most, %d elsewhere" % (at_join, settled))
PY

finish "all loop join checks passed"
