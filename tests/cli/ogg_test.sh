#!/usr/bin/env bash
# --audio ogg: Ogg Vorbis files through libvorbis, read back by two peers, ffmpeg and libvorbisfile's
# oggdec: exactly the samples of the WAV file (no padding at either end), close to them, with the
# tags of FLAC files (the loop's LOOPSTART and LOOPLENGTH among them, read by vorbiscomment), for a
# stream written once, rendered with its loop and in parts; --ogg-quality's sizes; the same bytes on
# any number of workers; list and the gallery name and read them.
#   ogg_test.sh CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 make_sound_stream=$3 scratch=$4 runner=${5:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# Stereo at 44,100 Hz looping over [44,100, 220,500) (version 3), mono at 22,050 Hz over [0, 30,000)
# (version 4), AHX, and a stream without a loop.
run "$make_sound_stream" adx 2 44100 6 "$scratch/stereo.adx"
run "$make_sound_stream" adx 1 22050 2 "$scratch/mono.adx"
run "$make_sound_stream" ahx 22050 2 "$scratch/voice.ahx"
python3 "$here/adx_loop_header.py" "$scratch/stereo.adx" "$scratch/S3.ADX" 3 1 44100 220500
python3 "$here/adx_loop_header.py" "$scratch/mono.adx" "$scratch/M4.ADX" 4 1 0 30000
run "$make_disc" --position 2 --member S3.ADX="$scratch/S3.ADX" --member M4.ADX="$scratch/M4.ADX" \
  --member PLAIN.ADX="$scratch/mono.adx" --member V.AHX="$scratch/voice.ahx" "$scratch/ogg.cvm"

run "$convert" sounds -q -o "$scratch/wav" "$scratch/ogg.cvm" || fail "sounds"
run "$convert" sounds -q --audio ogg -o "$scratch/ogg" "$scratch/ogg.cvm" || fail "sounds --audio ogg"
run "$convert" sounds -q --audio ogg --jobs 4 -o "$scratch/ogg-4" "$scratch/ogg.cvm" || fail "sounds --audio ogg -j 4"
run "$convert" sounds -q --audio ogg --ogg-quality 6 -o "$scratch/ogg-6" "$scratch/ogg.cvm" || fail "--ogg-quality 6"
run "$convert" sounds -q --loop-count 2 --fade 0 -o "$scratch/rendered-wav" "$scratch/ogg.cvm" || fail "rendered"
run "$convert" sounds -q --loop-count 2 --fade 0 --audio ogg -o "$scratch/rendered" "$scratch/ogg.cvm" ||
  fail "rendered as ogg"
run "$convert" sounds -q --loop-parts --audio ogg -o "$scratch/parts" "$scratch/ogg.cvm" || fail "parts as ogg"
for q in -1 2 8 10 4.5; do
  run "$convert" sounds -q --audio ogg --ogg-quality $q --only 'S3*' -o "$scratch/q$q" "$scratch/ogg.cvm" ||
    fail "--ogg-quality $q"
done

# Every Ogg file decoded by both peers into raw little-endian 16-bit PCM beside it.
while IFS= read -r -d '' file; do
  ffmpeg -nostdin -v error -i "$file" -f s16le "${file%.OGG}.ffmpeg.raw" || fail "ffmpeg $file"
  oggdec -Q -R -o "${file%.OGG}.oggdec.raw" "$file" </dev/null || fail "oggdec $file"
done < <(find "$scratch" -name '*.OGG' -print0)

python3 - "$scratch" <<'PY' || fail "the decoded files"
import math, struct, sys, wave
scratch = sys.argv[1]

def wav(path):
    with wave.open(path) as w:
        return w.getnchannels(), w.readframes(w.getnframes())

def snr(ref, got):
    a = struct.unpack("<%dh" % (len(ref) // 2), ref)
    b = struct.unpack("<%dh" % (len(got) // 2), got)
    signal = sum(x * x for x in a)
    noise = sum((x - y) ** 2 for x, y in zip(a, b)) or 1
    return 10 * math.log10(signal / noise)

# ogg file: the WAV file whose samples it holds
pairs = {"ogg/S3": "wav/S3", "ogg/M4": "wav/M4", "ogg/PLAIN": "wav/PLAIN", "ogg/V": "wav/V",
         "rendered/S3": "rendered-wav/S3", "rendered/M4": "rendered-wav/M4"}
for ogg, ref in pairs.items():
    channels, pcm = wav("%s/%s.WAV" % (scratch, ref))
    for peer in ("ffmpeg", "oggdec"):
        got = open("%s/%s.%s.raw" % (scratch, ogg, peer), "rb").read()
        assert len(got) == len(pcm), (ogg, peer, "samples", len(got) // (2 * channels), len(pcm) // (2 * channels))
    quality = snr(pcm, got)
    assert quality > 15, (ogg, "SNR", quality)
# The rendered stream: the intro and two passes of 176,400 samples.
assert len(wav(scratch + "/rendered-wav/S3.WAV")[1]) == 4 * (44100 + 2 * 176400)
# The parts: intro, loop and outro as long as the stream's pieces, together the stream's length.
channels, pcm = wav(scratch + "/wav/S3.WAV")
lengths = [len(open("%s/parts/S3-%s.oggdec.raw" % (scratch, p), "rb").read()) // 4 for p in ("intro", "loop", "outro")]
assert lengths == [44100, 176400, len(pcm) // 4 - 220500], lengths
assert len(open(scratch + "/parts/M4-loop.ffmpeg.raw", "rb").read()) == 2 * 30000
print("Ogg files decode to the WAV files' lengths")
PY

# The same bytes whatever the workers; the default quality is 6; quality buys size.
for f in S3 M4 PLAIN V; do
  cmp -s "$scratch/ogg/$f.OGG" "$scratch/ogg-4/$f.OGG" || fail "$f.OGG differs on 4 workers"
  cmp -s "$scratch/ogg/$f.OGG" "$scratch/ogg-6/$f.OGG" || fail "$f.OGG: the default is not --ogg-quality 6"
done
size() { stat -c %s "$1"; }
last=0
for q in -1 2 8 10; do
  s=$(size "$scratch/q$q/S3.OGG")
  [ "$s" -gt "$last" ] || fail "--ogg-quality $q: $s bytes, not more than the quality below it ($last)"
  last=$s
done
s=$(size "$scratch/q4.5/S3.OGG")
[ "$s" -gt "$(size "$scratch/q2/S3.OGG")" ] && [ "$s" -lt "$(size "$scratch/q8/S3.OGG")" ] || fail "--ogg-quality 4.5: $s bytes"

# The tags, as vorbiscomment reads them.
tags() { vorbiscomment -l "$1" | tr -d '\r' | sort | tr '\n' ' '; }
version=$(run "$convert" --version | tr -d '\r' | sed 's/^vessaryn-convert //')
expect_tags() {
  local got
  got=$(tags "$1")
  [ "$got" = "$2" ] || fail "tags of $1: $got, not $2"
}
expect_tags "$scratch/ogg/S3.OGG" "ALBUM=ogg.cvm ENCODER=vessaryn-convert $version LOOPLENGTH=176400 LOOPSTART=44100 TITLE=S3 "
expect_tags "$scratch/rendered/S3.OGG" "ALBUM=ogg.cvm ENCODER=vessaryn-convert $version LOOPLENGTH=176400 LOOPSTART=44100 TITLE=S3 "
expect_tags "$scratch/parts/S3-loop.OGG" "ALBUM=ogg.cvm ENCODER=vessaryn-convert $version LOOPLENGTH=176400 LOOPSTART=0 TITLE=S3 (loop) "
expect_tags "$scratch/ogg/V.OGG" "ALBUM=ogg.cvm ENCODER=vessaryn-convert $version TITLE=V "
expect_tags "$scratch/parts/S3-outro.OGG" "ALBUM=ogg.cvm ENCODER=vessaryn-convert $version TITLE=S3 (outro) "

# list names the Ogg files; the gallery reads them back.
out=$(run "$convert" list --audio ogg --loop-parts "$scratch/ogg.cvm" | tr -d '\r')
grep -aq $'^S3.ADX\t.*\t→ S3-intro.OGG, S3-loop.OGG, S3-outro.OGG$' <<<"$out" || fail "list: S3's parts: $out"
grep -aq $'^V.AHX\t.*\t→ V.OGG$' <<<"$out" || fail "list: V.OGG: $out"
run "$convert" sounds -q --audio ogg --gallery -o "$scratch/gallery" "$scratch/ogg.cvm" || fail "sounds --gallery"
grep -q 'S3.OGG</span>.*44,100 Hz · stereo · loop .*(samples 44,100 – 220,499)</span>' "$scratch/gallery/index.html" ||
  fail "the gallery: S3.OGG's loop"

# --playlist: playlist.m3u8 beside the files, in the walk's order (the order list gives), each with its
# length in whole seconds as the peer decodes it, the same on 4 workers; one per image with several.
run "$convert" sounds -q --audio ogg --loop-parts --playlist -o "$scratch/playlist" "$scratch/ogg.cvm" || fail "--playlist"
run "$convert" sounds -q --audio ogg --loop-parts --playlist -j 4 -o "$scratch/playlist-4" "$scratch/ogg.cvm" ||
  fail "--playlist -j 4"
cmp -s "$scratch/playlist/playlist.m3u8" "$scratch/playlist-4/playlist.m3u8" || fail "the playlist differs on 4 workers"
cp "$scratch/ogg.cvm" "$scratch/second.cvm"
run "$convert" all -q --playlist -o "$scratch/playlists" "$scratch/ogg.cvm" "$scratch/second.cvm" || fail "all --playlist"
for image in ogg second; do
  [ -f "$scratch/playlists/$image/playlist.m3u8" ] || fail "no playlist in $image/"
done
python3 - "$scratch" <<'PY' || fail "the playlist"
import subprocess, sys
scratch = sys.argv[1]
lines = open(scratch + "/playlist/playlist.m3u8", encoding="utf-8").read().split("\n")
assert lines[0] == "#EXTM3U" and lines[-1] == "", lines
files = lines[2:-1:2]
assert files == ["S3-intro.OGG", "S3-loop.OGG", "S3-outro.OGG", "M4-loop.OGG", "M4-outro.OGG", "PLAIN.OGG", "V.OGG"], files
for info, name in zip(lines[1:-1:2], files):
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=duration_ts,sample_rate", "-of",
                            "default=nw=1", scratch + "/playlist/" + name], capture_output=True, text=True).stdout
    facts = dict(line.split("=") for line in probe.split())
    seconds = int(facts["duration_ts"]) / int(facts["sample_rate"])
    assert info == "#EXTINF:%d,%s" % (int(seconds + 0.5), name[:-4]), (info, name, seconds)
PY

# Refused qualities, with the reason; --ogg-quality without --audio ogg is said to change nothing.
for bad in 11 -2 10.5 1.234 fine ""; do
  if run "$convert" sounds -q --audio ogg --ogg-quality "$bad" -o "$scratch/bad" "$scratch/ogg.cvm" 2>/dev/null; then
    fail "accepted: --ogg-quality '$bad'"
  fi
done
[ -e "$scratch/bad" ] && fail "a refused command wrote files"
said=$(run "$convert" sounds -q --ogg-quality 3 -o "$scratch/said" "$scratch/ogg.cvm" 2>&1 | tr -d '\r')
grep -q -- "--ogg-quality changes nothing" <<<"$said" || fail "--ogg-quality without ogg: $said"

finish "all Ogg Vorbis checks passed"
