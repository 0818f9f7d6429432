// The file a stream's samples go into, WAV, FLAC or Ogg Vorbis as the job asks (workspace.audio_format):
// made with the stream's shape, fed 16-bit PCM in pieces, closed. Rendered loops and loop parts write
// through it; so does every FLAC and Ogg Vorbis file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/workspace.h"
#include "common/written_file.h"
#include "sound/sound.h"

struct Worker;

// Which file of a stream: the stream whole (or rendered), or its intro, one pass of its loop, or what
// follows the loop.
enum class SoundPart { WHOLE, INTRO, LOOP, OUTRO };

// What goes after the member's name: ".WAV", "-intro.WAV", "-loop.WAV", "-outro.WAV", or the same
// with ".FLAC" or ".OGG". The texts live for the whole run, as a claimed name's extension must. By
// format (AudioFormat), then part.
constexpr const char* SOUND_FILE_EXTENSIONS[3][4] = {{".WAV", "-intro.WAV", "-loop.WAV", "-outro.WAV"},
                                                     {".FLAC", "-intro.FLAC", "-loop.FLAC", "-outro.FLAC"},
                                                     {".OGG", "-intro.OGG", "-loop.OGG", "-outro.OGG"}};
constexpr const char* sound_file_extension(int audio_format, SoundPart part) {
    return SOUND_FILE_EXTENSIONS[audio_format == AUDIO_FLAC || audio_format == AUDIO_OGG ? audio_format : 0]
                                [static_cast<int>(part)];
}

// What a file holds: samples per channel (all of them, known before the first), its rate and
// channels, and the one loop it marks (a WAV file's smpl chunk with --loops; a FLAC or Ogg Vorbis
// file's LOOPSTART and LOOPLENGTH always).
struct SoundShape {
    uint64_t samples = 0;
    uint32_t rate = 0;
    int channels = 1;
    WavLoop loop;
};

// What a file of that shape holds, as it is handed over with the file (common/written_file.h); the
// samples as far as the shape knows them (a FLAC file counts those it is fed).
WrittenFacts sound_file_facts(const SoundShape& shape);

// The sampler chunk that marks a WAV file's loop (wav_writer.cpp), counted in the RIFF size.
constexpr uint64_t WAV_SMPL_CHUNK_BYTES = 68;
// The most PCM bytes that a WAV file's 32-bit sizes can describe: the RIFF size counts the header's
// 36 bytes after it, the PCM and, when the file marks a loop, the smpl chunk.
constexpr uint64_t wav_pcm_limit(bool marks_loop) {
    return UINT32_MAX - 36 - (marks_loop ? WAV_SMPL_CHUNK_BYTES : 0);
}
constexpr uint64_t WAV_PCM_LIMIT = wav_pcm_limit(false);
// The most samples per channel that a FLAC file's STREAMINFO can state (36 bits).
constexpr uint64_t FLAC_SAMPLE_LIMIT = (uint64_t{1} << 36) - 1;

// Why the job's format cannot hold a stream of this shape (a WAV file's 4 GiB, FLAC's rates), as a
// skip names it; nullptr when it can. text holds what is said.
const char* sound_file_refusal(int audio_format, const SoundShape& shape, char* text, size_t capacity);

// One file of a stream's samples: made with its shape, fed in pieces, closed. A file left open is
// closed as failed (removed) when it goes.
class SoundFile {
public:
    virtual ~SoundFile() = default;
    // Claims base_name with the part's extension and makes the file; 0, or -1.
    virtual int begin(const char* base_name, SoundPart part, const SoundShape& shape) = 0;
    // Little-endian 16-bit samples, channels interleaved, whole sample frames; 0, or -1.
    virtual int append(const uint8_t* pcm, size_t bytes) = 0;
    // Closes it: named when whole and not failed (the caller's own failure), removed otherwise.
    virtual int end(bool failed) = 0;
};

// The file of the job's format (workspace.audio_format), for the worker's member in hand
// (sound_file_choice.cpp); nullptr when its memory cannot be had.
std::unique_ptr<SoundFile> sound_file_for(Worker& worker);
// The FLAC file (flac_writer.cpp): libFLAC's encoder at the job's level, 16 bits, the shape's rate
// and channels; the Vorbis comments of sound_file_tags.
std::unique_ptr<SoundFile> flac_sound_file(Worker& worker);
// The Ogg Vorbis file (ogg_writer.cpp): libvorbis's encoder at the job's quality, the shape's rate and
// channels, decoding to exactly the samples given; the Vorbis comments of sound_file_tags.
std::unique_ptr<SoundFile> ogg_sound_file(Worker& worker);

// One Vorbis comment.
struct SoundTag {
    const char* name;
    std::string value;
};
// The comments of the worker's member's file of part and shape (sound_tags.cpp): TITLE (the member's
// name without its extension, and for a part which part: "FIELD (intro)"), ALBUM (the image's file
// name), ENCODER, and LOOPSTART and LOOPLENGTH of the loop it marks.
std::vector<SoundTag> sound_file_tags(const Worker& worker, SoundPart part, const SoundShape& shape);
