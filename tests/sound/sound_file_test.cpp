// Sound files that cannot be written whole: a write refused anywhere in a FLAC file, a rendered loop
// or loop parts leaves no temporary file, keeps the earlier file of the name it was writing whole,
// and counts only the files that came out whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound_file.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

struct FailingCase {
    const char* what;
    int audio_format;
    LoopSettings loops;
    std::vector<std::string> files;  // what the member writes, in order
};

}  // namespace

TEST(SoundFile, AWriteRefusedAnywhereLeavesNoPartOfAFile) {
    // Two seconds of stereo at 22,050 Hz, looping from sample 3,000 to 30,000: files of a few
    // hundred kilobytes, several flushes each.
    const std::vector<uint8_t> stream =
        with_adx_loop(encode_adx(make_music_like_signal(2, 22050, 44100, 7, 0.7), 2, 22050), 4, 3000, 30000);
    const LoopSettings rendered = {true, 2000000, 100000, 0, false, false};
    const LoopSettings parts = {false, 0, 0, 0, false, true};
    const FailingCase cases[] = {
        {"FLAC once", AUDIO_FLAC, {}, {"LOOP.FLAC"}},
        {"FLAC rendered", AUDIO_FLAC, rendered, {"LOOP.FLAC"}},
        {"WAV rendered", AUDIO_WAV, rendered, {"LOOP.WAV"}},
        {"FLAC parts", AUDIO_FLAC, parts, {"LOOP-intro.FLAC", "LOOP-loop.FLAC", "LOOP-outro.FLAC"}},
        {"WAV parts", AUDIO_WAV, parts, {"LOOP-intro.WAV", "LOOP-loop.WAV", "LOOP-outro.WAV"}},
    };
    for (const FailingCase& c : cases) {
        workspace.audio_format = c.audio_format;
        workspace.loop_settings = c.loops;
        // Each write the member makes refused in turn, until none is left to refuse.
        for (int successes = 0;; successes++) {
            SCOPED_TRACE(testing::Message() << c.what << ", the write after " << successes);
            const std::string folder = sound_setup("failing");
            for (const std::string& name : c.files)
                write_text(folder + name, "earlier");
            const int written = workspace.files_written;
            platform_inject_fault(FAULT_WRITE, successes);
            const int result = convert_bytes(stream, "LOOP");
            const bool refused = result < 0;
            platform_clear_faults();
            std::vector<std::string> names = c.files;
            std::sort(names.begin(), names.end());
            EXPECT_EQ(files_in(folder), names);
            EXPECT_EQ(main_worker.output_file, INVALID_FILE);
            int replaced = 0;
            for (const std::string& name : c.files)
                replaced += file_text(folder + name) != "earlier";
            EXPECT_EQ(workspace.files_written - written, replaced);
            if (!refused) {
                EXPECT_EQ(replaced, static_cast<int>(c.files.size()));
                break;
            }
            // The file being written when the write was refused keeps the earlier bytes.
            EXPECT_LT(replaced, static_cast<int>(c.files.size()));
            ASSERT_LT(successes, 1000);
        }
    }
    workspace.audio_format = AUDIO_WAV;
    workspace.loop_settings = {};
}

TEST(SoundFile, WhatAFormatCanHoldCountsEveryChunk) {
    // A WAV file's RIFF size is 32 bits and counts the header's 36 bytes after it, the PCM and the
    // smpl chunk (68 bytes) of a marked loop; FLAC's STREAMINFO states 36 bits of samples.
    struct HoldCase {
        int audio_format;
        uint64_t samples;
        int channels;
        bool loop;
        bool held;
    };
    constexpr uint64_t most_bytes = UINT32_MAX - 36;
    const HoldCase cases[] = {
        {AUDIO_WAV, (most_bytes - 1) / 2, 1, false, true},
        {AUDIO_WAV, (most_bytes + 1) / 2, 1, false, false},
        {AUDIO_WAV, (most_bytes - 68 - 1) / 2, 1, true, true},
        {AUDIO_WAV, (most_bytes - 68 + 1) / 2, 1, true, false},
        {AUDIO_WAV, (most_bytes - 1) / 2, 1, true, false},
        {AUDIO_WAV, (most_bytes - 68) / 4, 2, true, true},
        {AUDIO_FLAC, (uint64_t{1} << 36) - 1, 2, true, true},
        {AUDIO_FLAC, uint64_t{1} << 36, 1, false, false},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.channels << " channels, loop " << c.loop);
        SoundShape shape;
        shape.samples = c.samples;
        shape.rate = 44100;
        shape.channels = c.channels;
        shape.loop = {c.loop, 0, 1};
        char reason[128];
        EXPECT_EQ(sound_file_refusal(c.audio_format, shape, reason, sizeof reason) == nullptr, c.held);
    }
}
