// The sound tests' fixture: one workspace, scratch folders, WAV files read field by field.
#include "sound_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "common/worker.h"
#include "common/workspace.h"
#include "common/output_name.h"
#include "sound/sound.h"

namespace {

// Takes the highest byte first and shifts it up as the lower ones follow: 44 AC gives 0xAC44,
// which is 44100. At most four bytes fit, and the caller must have checked that they are there.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | b[at + i];
    return v;
}

}  // namespace

std::string sound_setup(const std::string& folder) {
    // The null buffer marks the first call of the process. Later calls keep the workspace, so a
    // test that changes settings such as audio_format has to put them back.
    if (main_worker.member_buffer == nullptr) {
        EXPECT_TRUE(workspace_setup());
        init_ahx_tables();
    }
    std::filesystem::path path = std::filesystem::path(VESSARYN_TEST_ROOT) / "sound" / folder;
    // What an earlier run left must go first, since tests count the files in the folder and check
    // that some do not exist.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    std::string text = path.string() + static_cast<char>(std::filesystem::path::preferred_separator);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", text.c_str());
    workspace.stop_requested = false;
    output_names_clear();  // a fresh folder, as for a new job
    return text;
}

int convert_bytes(const std::vector<uint8_t>& stream, const char* base_name) {
    EXPECT_LE(stream.size(), MEMBER_BUFFER_BYTES);
    output_names_clear();  // each conversion as a job of its own: the file of the name is replaced
    memcpy(main_worker.member_buffer, stream.data(), stream.size());
    // A stream that is skipped also returns 0, so a caller that expects a file has to look for it.
    return convert_sound_stream(main_worker, main_worker.member_buffer, main_worker.work_buffer, static_cast<uint32_t>(stream.size()),
                                base_name);
}

bool file_exists(const std::string& path) {
    // With the error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

WavFile read_wav(const std::string& path) {
    WavFile wav;
    // This is checked first because file_bytes reports a test failure for a file it cannot open,
    // while a missing file is a valid result here.
    if (!file_exists(path))
        return wav;
    std::vector<uint8_t> b = file_bytes(path);
    wav.file_size = b.size();
    // Only the plain 44-byte header is accepted, with the format chunk at byte 12 and the data
    // chunk at byte 36. For anything else read stays false and the fields stay 0, apart from
    // file_size.
    if (b.size() < 44 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
        memcmp(b.data() + 36, "data", 4) != 0)
        return wav;
    wav.read = true;
    wav.riff_size = le(b, 4, 4);
    wav.format_size = le(b, 16, 4);
    wav.format_tag = le(b, 20, 2);
    wav.channels = le(b, 22, 2);
    wav.rate = le(b, 24, 4);
    wav.byte_rate = le(b, 28, 4);
    wav.block_align = le(b, 32, 2);
    wav.bits = le(b, 34, 2);
    wav.data_size = le(b, 40, 4);
    // The count comes from the real file length, not from data_size, so the two can be compared.
    // An odd last byte is dropped.
    wav.samples = samples_of(b.data() + 44, (b.size() - 44) / 2);
    return wav;
}

std::vector<int16_t> samples_of(const uint8_t* bytes, size_t count) {
    std::vector<int16_t> samples(count);
    // The cast brings back the sign: the bytes FF 80 make 0x80FF, which becomes -32513.
    for (size_t i = 0; i < count; i++)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

int run_command(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1)
        return -1;
#ifdef _WIN32
    return status;
#else
    // The status is in the wait format here, so the exit code has to be taken out of it. A command
    // ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

bool ffmpeg_available() {
#ifdef _WIN32
    return false;
#else
    return run_command("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0;
#endif
}

bool twolame_available() {
#ifdef _WIN32
    return false;
#else
    // The shell only looks the program up; it is not run.
    return run_command("command -v twolame >/dev/null 2>&1") == 0;
#endif
}
