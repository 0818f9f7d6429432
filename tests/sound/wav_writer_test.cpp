// The WAV writer: header fields, the name, replacement, and writes that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "common/output_name.h"
#include "sound/sound.h"
#include "sound_fixture.h"

TEST(WavWriter, HeaderFieldsDescribeTheSamples) {
    struct Header {
        int channels;
        int rate;
        uint32_t bytes;
        uint32_t riff_size;
        uint32_t byte_rate;
        uint32_t block_align;
    };
    // The RIFF size is the data plus 36, and the byte rate is rate x channels x 2: for the second
    // row 256 + 36 = 292 and 48000 x 2 x 2 = 192000. The third row has no samples and must still
    // give a file of 44 bytes.
    const Header headers[] = {
        {1, 44100, 64, 100, 88200, 2},
        {2, 48000, 256, 292, 192000, 4},
        {1, 22050, 0, 36, 44100, 2},
        {2, 65535, 4, 40, 262140, 4},
    };
    std::string folder = sound_setup("header");
    std::vector<uint8_t> pcm(256);
    // Since 7 is odd, the 256 bytes all differ, so bytes that are moved, swapped or repeated show
    // in the comparison below.
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = static_cast<uint8_t>(i * 7 + 3);
    for (const Header& h : headers) {
        SCOPED_TRACE(testing::Message() << h.channels << " x " << h.rate << ", " << h.bytes);
        // Each header is written under the same name. Without this the second file would become
        // TITLE~2.WAV and the first would be read again.
        output_names_clear();
        ASSERT_EQ(write_wav(main_worker, pcm.data(), h.bytes, "TITLE", -1, h.rate, h.channels), 0);
        std::vector<uint8_t> file = file_bytes(folder + "TITLE.WAV");
        ASSERT_EQ(file.size(), 44 + h.bytes);
        WavFile wav = read_wav(folder + "TITLE.WAV");
        ASSERT_TRUE(wav.read);
        EXPECT_EQ(wav.riff_size, h.riff_size);
        EXPECT_EQ(wav.format_size, 16u);
        EXPECT_EQ(wav.format_tag, 1u);
        EXPECT_EQ(wav.channels, static_cast<uint32_t>(h.channels));
        EXPECT_EQ(wav.rate, static_cast<uint32_t>(h.rate));
        EXPECT_EQ(wav.byte_rate, h.byte_rate);
        EXPECT_EQ(wav.block_align, h.block_align);
        EXPECT_EQ(wav.bits, 16u);
        EXPECT_EQ(wav.data_size, h.bytes);
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + h.bytes, file.begin() + 44));
    }
}

TEST(WavWriter, ASecondFileOfTheNameIsKeptBesideTheFirstAndTheNextJobReplacesIt) {
    std::string folder = sound_setup("replace");
    std::vector<uint8_t> pcm(1000, 1);
    ASSERT_EQ(write_wav(main_worker, pcm.data(), 1000, "TITLE", -1, 44100, 1), 0);
    // The name differs only in case and still counts as taken, so the file gets ~2 after its own
    // spelling. The sizes tell the files apart: 1000 + 44 = 1044 and 10 + 44 = 54.
    ASSERT_EQ(write_wav(main_worker, pcm.data(), 10, "title", -1, 44100, 1), 0);
    EXPECT_EQ(file_bytes(folder + "TITLE.WAV").size(), 1044u);
    EXPECT_EQ(file_bytes(folder + "title~2.WAV").size(), 54u);
    output_names_clear();  // a new job
    ASSERT_EQ(write_wav(main_worker, pcm.data(), 10, "TITLE", -1, 44100, 1), 0);
    // The size is 54 and not 1044, so nothing of the longer earlier file is left behind the new
    // data.
    EXPECT_EQ(file_bytes(folder + "TITLE.WAV").size(), 54u);
    EXPECT_EQ(std::filesystem::directory_entry(folder + "TITLE.WAV").is_regular_file(), true);
}

TEST(WavWriter, AFileThatCannotBeCreatedFails) {
    sound_setup("uncreatable");
    std::string missing = std::string(VESSARYN_TEST_ROOT) + "/sound/no-such-folder/";
    // This has to follow sound_setup, which sets program_directory to a folder that exists.
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", missing.c_str());
    std::vector<uint8_t> pcm(64, 0);
    int written = workspace.files_written;
    EXPECT_EQ(write_wav(main_worker, pcm.data(), 64, "LOST", -1, 44100, 1), -1);
    // A failed write must leave the worker without an open file and must not be counted.
    EXPECT_EQ(main_worker.output_file, INVALID_FILE);
    EXPECT_EQ(workspace.files_written, written);
}

TEST(WavWriter, AShortWriteFailsAndLeavesNoFile) {
    // The disc is full at the first write: no new file, and the earlier one of that name stays whole.
    std::string folder = sound_setup("full");
    {
        // The inner block closes the stream, so the earlier bytes are in the file before the
        // writer starts.
        std::ofstream earlier(folder + "FULL.WAV", std::ios::binary);
        earlier << "earlier";
    }
    std::vector<uint8_t> pcm(100000, 5);
    int written = workspace.files_written;
    // The number is how many writes succeed before one is refused, so 0 refuses the very first.
    platform_inject_fault(FAULT_WRITE, 0);
    EXPECT_EQ(write_wav(main_worker, pcm.data(), static_cast<uint32_t>(pcm.size()), "FULL", -1, 44100, 2), -1);
    // The fault is cleared before the checks, so that it cannot reach a later write or another
    // test.
    platform_clear_faults();
    EXPECT_EQ(file_bytes(folder + "FULL.WAV"), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // The one entry is FULL.WAV itself: neither a temporary file nor a second name such as
    // FULL~2.WAV may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(workspace.files_written, written);
    EXPECT_EQ(main_worker.output_file, INVALID_FILE);
}
