// The file a stream's samples go into, WAV or FLAC as the job asks (workspace.audio_format): made
// with the stream's shape, fed 16-bit PCM in pieces, closed. Rendered loops and loop parts write
// through it; so does every FLAC file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

struct Worker;
struct FlacFile;

// Which file of a stream: the stream whole (or rendered), or its intro or one pass of its loop.
enum class SoundPart { WHOLE, INTRO, LOOP };

// What goes after the member's name: ".WAV", "-intro.WAV", "-loop.WAV", or the same with ".FLAC".
// The texts live for the whole run, as a claimed name's extension must.
const char* sound_file_extension(int audio_format, SoundPart part);

// What a file holds: samples per channel (all of them, known before the first), its rate and
// channels, and the one loop it marks (a WAV file's smpl chunk with --loops; a FLAC file's
// LOOPSTART and LOOPLENGTH always).
struct SoundShape {
    uint64_t samples = 0;
    uint32_t rate = 0;
    int channels = 1;
    WavLoop loop;
};

// The most PCM bytes that a WAV file's 32-bit sizes can describe.
constexpr uint64_t WAV_PCM_LIMIT = UINT32_MAX - 36;

// Why the job's format cannot hold a stream of this shape (a WAV file's 4 GiB, FLAC's rates), as a
// skip names it; nullptr when it can. text holds what is said.
const char* sound_file_refusal(int audio_format, const SoundShape& shape, char* text, size_t capacity);

class SoundFile {
public:
    explicit SoundFile(Worker& worker);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Claims base_name with the part's extension and makes the file; 0, or -1.
    int begin(const char* base_name, SoundPart part, const SoundShape& shape);
    // Little-endian 16-bit samples, channels interleaved, whole sample frames; 0, or -1.
    int append(const uint8_t* pcm, size_t bytes);
    // Closes it: named when whole and not failed (the caller's own failure), removed otherwise.
    int end(bool failed);

private:
    Worker& worker_;
    int format_ = 0;
    bool open_ = false;
    SoundShape shape_;
    FlacFile* flac_ = nullptr;
};

// The FLAC side: the writer of flac_writer.cpp. flac_begin claims and makes the file and starts the
// encoder (level 5, 16 bits, the shape's rate and channels; Vorbis comments TITLE, ALBUM, ENCODER and
// the loop's LOOPSTART and LOOPLENGTH); nullptr when it cannot. flac_end finishes and frees it.
FlacFile* flac_begin(Worker& worker, const char* base_name, const char* extension, const SoundShape& shape);
int flac_append(FlacFile* file, const uint8_t* pcm, size_t bytes);
int flac_end(FlacFile* file, bool failed);
