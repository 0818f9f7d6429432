#!/usr/bin/env bash
# Music as the game plays it: looping ADX streams (hand-laid headers of versions 3 and 4) rendered with
# a table of --loop-count, --fade, --fade-delay and --play-to-end, checked against the stream written
# once: the length, every pass of the loop sample for sample, the fade down to silence, the rest after
# the loop. --loop-parts: intro, loop and outro played one after the other are the stream. --audio
# flac: decoded by the flac tool, the same PCM as the WAV files (ADX, AHX, a long stream); its tags
# read back by metaflac. list names the files FLAC and parts would give.
#   music_test.sh CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH [RUNNER]
source "$(dirname "${BASH_SOURCE[0]}")/stream_test_setup.sh"

# Mono at 22,050 Hz and stereo at 44,100 Hz, 3 seconds each; loops whose ends lie inside a frame.
run "$make_sound_stream" adx 1 22050 3 "$scratch/mono.adx"
run "$make_sound_stream" adx 2 44100 3 "$scratch/stereo.adx"
run "$make_sound_stream" ahx 22050 2 "$scratch/voice.ahx"
looping "$scratch/mono.adx" "$scratch/M3.ADX" 3 1 1000 40000
looping "$scratch/stereo.adx" "$scratch/S4.ADX" 4 1 5000 100000
looping "$scratch/stereo.adx" "$scratch/Z3.ADX" 3 1 0 60000  # a loop from the start
looping "$scratch/mono.adx" "$scratch/N3.ADX" 3 0 1000 40000  # no loop
looping "$scratch/mono.adx" "$scratch/E3.ADX" 3 1 2000 66176  # a loop to the last sample
run "$make_disc" --position 2 --member M3.ADX="$scratch/M3.ADX" --member S4.ADX="$scratch/S4.ADX" \
  --member Z3.ADX="$scratch/Z3.ADX" --member N3.ADX="$scratch/N3.ADX" --member V.AHX="$scratch/voice.ahx" \
  --member E3.ADX="$scratch/E3.ADX" \
  "$scratch/music.cvm"
# A stereo stream of 120 seconds (more PCM than one buffer) with a loop.
run "$make_sound_stream" adx 2 44100 120 "$scratch/long.adx"
looping "$scratch/long.adx" "$scratch/LONG.ADX" 3 1 441000 4410000
run "$make_disc" --position 2 --member LONG.ADX="$scratch/LONG.ADX" "$scratch/long.cvm"

run "$convert" sounds -q -o "$scratch/plain" "$scratch/music.cvm" || fail "sounds"
# name | options
cases="c1f0|--loop-count 1 --fade 0
c2|--loop-count 2
c15|--loop-count 1.5 --fade 2 --fade-delay 0.5
end2|--loop-count 2 --play-to-end
loops3|--loop-count 3 --fade 1 --loops
half|--loop-count 0.5 --fade 1 --loops"
while IFS='|' read -r name options; do
  # shellcheck disable=SC2086
  run "$convert" sounds -q $options -o "$scratch/$name" "$scratch/music.cvm" || fail "sounds $options"
done <<<"$cases"
run "$convert" sounds -q --loop-count 1.5 --fade 2 --fade-delay 0.5 --audio flac -o "$scratch/c15-flac" \
  "$scratch/music.cvm" || fail "sounds --audio flac rendered"
run "$convert" sounds -q --audio flac -o "$scratch/flac" "$scratch/music.cvm" || fail "sounds --audio flac"
for level in 0 1 2 3 4 5 6 7 8; do
  run "$convert" sounds -q --audio flac --flac-level $level -o "$scratch/flac-$level" "$scratch/music.cvm" ||
    fail "sounds --audio flac --flac-level $level"
done
run "$convert" sounds -q --loop-parts -o "$scratch/parts" "$scratch/music.cvm" || fail "sounds --loop-parts"
run "$convert" sounds -q --loop-parts --audio flac -o "$scratch/parts-flac" "$scratch/music.cvm" ||
  fail "sounds --loop-parts --audio flac"
run "$convert" sounds -q -o "$scratch/long-wav" "$scratch/long.cvm" || fail "sounds long"
run "$convert" sounds -q --audio flac -o "$scratch/long-flac" "$scratch/long.cvm" || fail "sounds long flac"
run "$convert" sounds -q --loop-count 1 --fade 5 -o "$scratch/long-render" "$scratch/long.cvm" ||
  fail "sounds long rendered"
run "$convert" sounds -q --loop-count 1 --fade 5 --audio flac -o "$scratch/long-render-flac" "$scratch/long.cvm" ||
  fail "sounds long rendered flac"

# Every FLAC file decoded by the peer into raw little-endian 16-bit PCM beside it.
while IFS= read -r -d '' file; do
  flac -d -s -f --force-raw-format --endian=little --sign=signed -o "${file%.FLAC}.raw" "$file" ||
    fail "flac -d $file"
done < <(find "$scratch" -name '*.FLAC' -print0)

python3 - "$scratch" "$cases" <<'PY' || fail "the rendered files"
import os, struct, sys, wave
scratch, cases = sys.argv[1], sys.argv[2]

def pcm(path):
    with wave.open(path) as w:
        return w.getnchannels(), w.getframerate(), w.readframes(w.getnframes())

def smpl_loop(path):
    data = open(path, "rb").read()
    at = data.find(b"smpl", 44)
    return None if at < 0 else struct.unpack_from("<II", data, at + 8 + 44)

def seconds(text):
    return round(float(text) * 1000000)

# name: the loop's first sample and its end, one past its last, as the header gives them
loops = {"M3": (1000, 40000), "S4": (5000, 100000), "Z3": (0, 60000), "E3": (2000, 66176)}
for line in cases.splitlines():
    name, options = line.split("|")
    words = options.split()
    value = lambda flag, default: words[words.index(flag) + 1] if flag in words else default
    count, fade, delay = seconds(value("--loop-count", "1")), seconds(value("--fade", "10")), seconds(value("--fade-delay", "0"))
    to_end = "--play-to-end" in words
    for member, (start, end) in loops.items():
        channels, rate, plain = pcm("%s/plain/%s.WAV" % (scratch, member))
        channels2, rate2, out = pcm("%s/%s/%s.WAV" % (scratch, name, member))
        assert (channels2, rate2) == (channels, rate), (name, member)
        frame = 2 * channels
        total = len(plain) // frame
        length = end - start
        passes = count * length // 1000000
        fade_samples = 0 if to_end else fade * rate // 1000000
        looped = passes + (0 if to_end else delay * rate // 1000000 + fade_samples)
        tail = total - end if to_end else 0
        want = start + looped + tail
        got = len(out) // frame
        assert got == want, (name, member, got, want)
        assert out[:start * frame] == plain[:start * frame], (name, member, "intro")
        loop = plain[start * frame:end * frame]
        unfaded = want - fade_samples - tail
        # Every pass of the loop, and what of it plays on before the fade, is the first pass.
        at = start
        while at < unfaded:
            take = min(length, unfaded - at)
            assert out[at * frame:(at + take) * frame] == loop[:take * frame], (name, member, "pass at", at)
            at += take
        if to_end:
            assert out[unfaded * frame:] == plain[end * frame:], (name, member, "the rest")
        if fade_samples:
            # The fade: the loop going on, scaled by a gain that only falls, the last sample silent.
            src = [struct.unpack_from("<h", loop, (i - start) % length * frame + 2 * c)[0]
                   for i in range(unfaded, want) for c in range(channels)]
            faded = list(struct.unpack_from("<%dh" % (fade_samples * channels), out, unfaded * frame))
            assert faded[:channels] == src[:channels], (name, member, "the fade's first sample")
            assert faded[-channels:] == [0] * channels, (name, member, "the last sample is not silent")
            gain = 2.0
            for s, f in zip(src, faded):
                assert abs(f) <= abs(s) and (s == 0 or f == 0 or (f > 0) == (s > 0)), (name, member, s, f)
                if abs(s) >= 4096:
                    assert f / s <= gain + 1 / 2048, (name, member, "the gain rises", f / s, gain)
                    gain = f / s
        marked = smpl_loop("%s/%s/%s.WAV" % (scratch, name, member))
        # With --loops the first pass is marked when it plays whole before the fade.
        whole = start + length <= want - fade_samples
        # The smpl chunk's end is inclusive: the loop's last sample.
        assert marked == ((start, end - 1) if "--loops" in words and whole else None), (name, member, marked)
    # A stream without a loop, and AHX, are written once as they are.
    for member in ("N3", "V"):
        assert open("%s/%s/%s.WAV" % (scratch, name, member), "rb").read() == \
            open("%s/plain/%s.WAV" % (scratch, member), "rb").read(), (name, member)
print("rendered loops as planned")

# Intro, loop and outro one after the other: the stream, sample for sample; intro and loop the rendered
# start. A loop from the first sample has no intro, one to the last sample no outro.
for member, (start, end) in loops.items():
    channels, rate, plain = pcm("%s/plain/%s.WAV" % (scratch, member))
    frame = 2 * channels
    total = len(plain) // frame
    part = lambda name: pcm("%s/parts/%s-%s.WAV" % (scratch, member, name))[2]
    intro = part("intro") if start > 0 else b""
    loop = part("loop")
    outro = part("outro") if end < total else b""
    rendered = pcm("%s/c2/%s.WAV" % (scratch, member))[2]
    assert len(intro) == start * frame and len(loop) == (end - start) * frame, member
    assert len(outro) == (total - end) * frame, member
    assert intro + loop == rendered[:len(intro) + len(loop)] == plain[:end * frame], member
    assert intro + loop + outro == plain, member
    assert sorted(f for f in os.listdir(scratch + "/parts") if f.startswith(member)) == \
        ([member + "-intro.WAV"] if start > 0 else []) + [member + "-loop.WAV"] + \
        ([member + "-outro.WAV"] if end < total else []), member

# FLAC decodes to the PCM the WAV files hold.
pairs = [("flac", "plain", m) for m in ("M3", "S4", "Z3", "N3", "V")]
pairs += [("c15-flac", "c15", m) for m in ("M3", "S4", "Z3", "N3", "V")]
pairs += [("parts-flac", "parts", m) for m in ("M3-intro", "M3-loop", "M3-outro", "S4-intro", "S4-loop",
                                               "S4-outro", "Z3-loop", "Z3-outro", "E3-intro", "E3-loop")]
pairs += [("long-flac", "long-wav", "LONG"), ("long-render-flac", "long-render", "LONG")]
pairs += [("flac-%d" % level, "plain", m) for level in range(9) for m in ("M3", "S4", "V")]
for flac_folder, wav_folder, member in pairs:
    raw = open("%s/%s/%s.raw" % (scratch, flac_folder, member), "rb").read()
    assert raw == pcm("%s/%s/%s.WAV" % (scratch, wav_folder, member))[2], (flac_folder, member)
print("FLAC decodes to the WAV files' PCM")
PY

# Each level is libFLAC's: the block size and the file the flac tool gives at that level.
cmp -s "$scratch/flac/S4.FLAC" "$scratch/flac-5/S4.FLAC" || fail "--flac-level 5 is not the default"
for level in 0 1 2 3 4 5 6 7 8; do
  flac -$level -s -f -o "$scratch/peer-$level.flac" "$scratch/plain/S4.WAV" || fail "flac -$level"
  for field in min-blocksize max-blocksize; do
    ours=$(metaflac --show-$field "$scratch/flac-$level/S4.FLAC") peer=$(metaflac --show-$field "$scratch/peer-$level.flac")
    [ "$ours" = "$peer" ] || fail "--flac-level $level: $field $ours, flac -$level's $peer"
  done
done
[ "$(stat -c %s "$scratch/flac-8/S4.FLAC")" -lt "$(stat -c %s "$scratch/flac-0/S4.FLAC")" ] ||
  fail "--flac-level 8 is not smaller than 0"

# The tags: the member, the image, the encoder, and the loop of the file as written.
tags() { metaflac --export-tags-to=- "$1" | tr -d '\r' | sort | tr '\n' ' '; }
version=$(run "$convert" --version | tr -d '\r' | sed 's/^vessaryn-convert //')
expect_tags() {
  local got
  got=$(tags "$1")
  [ "$got" = "$2" ] || fail "tags of $1: $got, not $2"
}
expect_tags "$scratch/flac/S4.FLAC" "ALBUM=music.cvm ENCODER=vessaryn-convert $version LOOPLENGTH=95000 LOOPSTART=5000 TITLE=S4 "
expect_tags "$scratch/c15-flac/M3.FLAC" "ALBUM=music.cvm ENCODER=vessaryn-convert $version LOOPLENGTH=39000 LOOPSTART=1000 TITLE=M3 "
expect_tags "$scratch/parts-flac/M3-loop.FLAC" "ALBUM=music.cvm ENCODER=vessaryn-convert $version LOOPLENGTH=39000 LOOPSTART=0 TITLE=M3 (loop) "
expect_tags "$scratch/parts-flac/M3-intro.FLAC" "ALBUM=music.cvm ENCODER=vessaryn-convert $version TITLE=M3 (intro) "
expect_tags "$scratch/flac/V.FLAC" "ALBUM=music.cvm ENCODER=vessaryn-convert $version TITLE=V "
metaflac --show-md5sum "$scratch/flac/S4.FLAC" | grep -qv '^0*$' || fail "no MD5 in STREAMINFO"

# The gallery plays the FLAC files and shows their loop points.
run "$convert" sounds -q --audio flac --gallery -o "$scratch/gallery" "$scratch/music.cvm" || fail "sounds --gallery"
grep -q 'M3.FLAC</span>.*22,050 Hz · mono · loop .*(samples 1,000 – 39,999)</span></div><audio controls preload="none" src="M3.FLAC"' \
  "$scratch/gallery/index.html" || fail "the gallery: M3.FLAC's loop"
grep -q 'V.FLAC</span>.*22,050 Hz · mono</span></div><audio controls preload="none" src="V.FLAC"' \
  "$scratch/gallery/index.html" || fail "the gallery: V.FLAC"

# list: the files FLAC and parts would give.
out=$(run "$convert" list --audio flac --loop-parts "$scratch/music.cvm" | tr -d '\r')
grep -aq $'^M3.ADX\t.*\t→ M3-intro.FLAC, M3-loop.FLAC, M3-outro.FLAC$' <<<"$out" || fail "list: M3's parts: $out"
grep -aq $'^Z3.ADX\t.*\t→ Z3-loop.FLAC, Z3-outro.FLAC$' <<<"$out" || fail "list: Z3's parts: $out"
grep -aq $'^E3.ADX\t.*\t→ E3-intro.FLAC, E3-loop.FLAC$' <<<"$out" || fail "list: E3's parts: $out"
grep -aq $'^V.AHX\t.*\t→ V.FLAC$' <<<"$out" || fail "list: V.FLAC: $out"

# The summary says how many streams had a loop.
summary=$(run "$convert" sounds --loop-count 2 -o "$scratch/summary" "$scratch/music.cvm" 2>&1 >/dev/null | tr -d '\r' | tail -1)
[ "$summary" = "6 members read, 6 files written, 0 skipped; 4 streams had a loop" ] || fail "summary: $summary"
summary=$(run "$convert" sounds --loop-parts --jobs 3 -o "$scratch/summary-parts" "$scratch/music.cvm" 2>&1 >/dev/null |
  tr -d '\r' | tail -1)
[ "$summary" = "6 members read, 12 files written, 0 skipped; 4 streams had a loop" ] || fail "summary of parts: $summary"

# Options that do not go together are refused with a reason.
for bad in "--fade 2" "--loop-count 0" "--loop-count 1.5 --play-to-end" "--loop-count 2 --play-to-end --fade 1" \
  "--loop-count 2 --loop-parts" "--loop-count 1.1234567" "--audio mp3" "--audio flac --flac-level 9" \
  "--audio flac --flac-level -1" "--audio flac --flac-level 1.5" "--audio flac --flac-level fast"; do
  # shellcheck disable=SC2086
  if run "$convert" sounds -q $bad -o "$scratch/bad" "$scratch/music.cvm" 2>/dev/null; then fail "accepted: $bad"; fi
done
[ -e "$scratch/bad" ] && fail "a refused command wrote files"

finish "all music checks passed"
