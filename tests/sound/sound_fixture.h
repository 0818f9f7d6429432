// The sound tests' workspace, stream files converted through the real entry point, WAV files read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

// Sets up the workspace (once) and the AHX tables, and points program_directory at a fresh scratch
// folder of that name. Returns the folder, separator included.
std::string sound_setup(const std::string& folder);

// Copies the stream into member_buffer and runs convert_sound_stream on it.
int convert_bytes(const std::vector<uint8_t>& stream, const char* base_name);

bool file_exists(const std::string& path);

// A WAV file's header fields and samples.
struct WavFile {
    bool read = false;
    uint32_t riff_size = 0;
    uint32_t format_size = 0;
    uint32_t format_tag = 0;
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t byte_rate = 0;
    uint32_t block_align = 0;
    uint32_t bits = 0;
    uint32_t data_size = 0;
    size_t file_size = 0;
    std::vector<int16_t> samples;
};
// Not read when the file is missing or no WAV file.
WavFile read_wav(const std::string& path);

// Little-endian 16-bit samples from bytes.
std::vector<int16_t> samples_of(const uint8_t* bytes, size_t count);

// Runs a shell command (the peers' command-line tools); its exit status, -1 when it cannot run.
int run_command(const std::string& command);
// Are ffmpeg (and, when asked, twolame) runnable here? Never in the Windows build.
bool ffmpeg_available();
bool twolame_available();
