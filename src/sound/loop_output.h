// ADX streams written through the sound file of the job's format (sound_file.h), with their loop as
// workspace.loop_settings asks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/adx_source.h"
#include "sound/sound.h"

struct Worker;

// What decoding one ADX stream takes, and what it gives.
struct AdxStream {
    AdxSource& source;  // the frames
    int channel_count;  // as the header gives it
    int weight1;
    int weight2;
    uint32_t rate;
    uint64_t channels;  // as written: 1, or 2 for any other count
    uint64_t frames;    // whole frames (frame pairs for two channels) the header asks for and the data hold
};

// The stream once as it is (marking its loop as the format does); with loop present and the settings'
// parts, NAME-intro and NAME-loop; with render, the intro, the passes and the fade or the rest. 0 when
// written whole or skipped (named); -1 when a file cannot be created or written.
int adx_write_sound_files(Worker& worker, const AdxStream& stream, uint8_t* pcm_buffer, const char* base_name,
                          const WavLoop& loop);
