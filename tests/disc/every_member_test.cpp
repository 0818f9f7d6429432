// Every member out: names that collide once they are file names, members larger than the fixed
// buffers, and each loss named with the member's path on the disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/job_fixture.h"
#include "picture_builder.h"
#include "sample_disc.h"
#include "sound_builder.h"

namespace {

using Names = std::vector<std::string>;

// The width a BMP file's header states (18(4), little-endian).
int bmp_width(const std::string& path) {
    std::vector<uint8_t> bmp = file_bytes(path);
    return bmp.size() < 22 ? -1 : bmp[18] | bmp[19] << 8 | bmp[20] << 16 | bmp[21] << 24;
}

std::vector<uint8_t> short_adx(int seed) {
    return encode_adx(make_music_like_signal(1, 22050, 1000, seed, 0.5), 1, 22050);
}

}  // namespace

TEST(EveryMember, CollidingNamesGetSuffixesInWalkOrder) {
    workspace.output_format = FORMAT_BMP;
    std::string folder = scratch_folder("every-names");
    JobRun run = run_job(make_sample_names_disc(), "every-names.cvm", MODE_PICTURES, folder);
    EXPECT_EQ(run.result, JOB_DONE);
    const Names expected = {"A000.BMP", "A001.BMP", "A001~2.BMP", "TITLE.BMP", "TITLE~2.BMP", "TITLE~3.BMP",
                            "TITLE~4.BMP", "_@Z.BMP", "アイ.BMP", "ウエ.BMP", "ｱｲ.BMP"};
    EXPECT_EQ(files_in(folder), expected);
    EXPECT_EQ(run.files_written, static_cast<int>(expected.size()));
    // Each file is the picture of the member the walk came to when the name was given.
    struct Owner {
        const char* file;
        int width;
    };
    for (const Owner& o : {Owner{"TITLE.BMP", 3}, Owner{"TITLE~2.BMP", 4}, Owner{"TITLE~3.BMP", 10},
                           Owner{"TITLE~4.BMP", 11}, Owner{"A001.BMP", 5}, Owner{"A001~2.BMP", 6}}) {
        SCOPED_TRACE(o.file);
        EXPECT_EQ(bmp_width(folder + o.file), o.width);
    }
    EXPECT_EQ(run.skips, Names{"D1/BROKEN.TM2: picture of 9 × 3 pixels does not fit its data"});
    EXPECT_EQ(run.members_skipped, 1);
}

TEST(EveryMember, AfsEntriesOfOneNameOrNoneEachGetAFile) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries = {{"same.adx", short_adx(1)}, {"same.adx", short_adx(2)}, {"SAME.ADX", short_adx(3)},
                         {"", short_adx(4)},         {"", short_adx(5)},         {"\x83\x41.adx", short_adx(6)},
                         {"\x83\x61.adx", short_adx(7)}};
    std::string folder = scratch_folder("every-afs");
    JobRun run = run_job(image, "every-afs.cvm", MODE_SOUNDS, folder);
    EXPECT_EQ(run.result, JOB_DONE);
    // The second byte of ア is 0x41 and that of ヂ 0x61: neither is a letter to put in upper case.
    EXPECT_EQ(files_in(folder), (Names{".WAV", "SAME.WAV", "SAME~2.WAV", "SAME~3.WAV", "~2.WAV", "ア.WAV", "ヂ.WAV"}));
    EXPECT_TRUE(run.skips.empty());
}

TEST(EveryMember, MembersLargerThanTheMemberBufferComeOutWhole) {
    // A pack of 6 MB: two direct pictures of 1,000 x 768 pixels, 3 MB each as stored.
    std::vector<uint8_t> pack = build_pack({build_tim2({make_direct_picture(1000, 768, 3, 1, false)}),
                                            build_tim2({make_direct_picture(1000, 768, 3, 2, true)})});
    ASSERT_GT(pack.size(), MEMBER_BUFFER_BYTES);
    DiscImage image;
    image.size_position = 1;
    image.members = {{"BIG.PAK", pack}, {"SMALL.TM2", build_tim2({make_direct_picture(3, 2, 3, 3, false)})}};
    workspace.output_format = FORMAT_BMP;
    std::string folder = scratch_folder("every-large");
    JobRun run = run_job(image, "every-large.cvm", MODE_PICTURES, folder);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(files_in(folder), (Names{"BIG000.BMP", "BIG001.BMP", "SMALL.BMP"}));
    EXPECT_EQ(file_bytes(folder + "BIG001.BMP").size(), 54u + 1000u * 768 * 3);
    EXPECT_TRUE(run.skips.empty());
}

TEST(EveryMember, AStreamLongerThanTheMemberBufferThatCannotBeReadLeavesNoFile) {
    // 120 s of stereo ADX: its head and tail, then its frames in pieces, about twenty of them.
    const std::vector<uint8_t> stream = encode_adx(make_music_like_signal(2, 44100, 120 * 44100, 7, 0.5), 2, 44100);
    ASSERT_GT(stream.size(), MEMBER_BUFFER_BYTES);
    ASSERT_LT(stream.size(), 2 * MEMBER_BUFFER_BYTES);
    DiscImage image;
    image.size_position = 1;
    image.members = {{"LONG.ADX", stream}};
    std::string path = (std::filesystem::path(VESSARYN_TEST_ROOT) / "every-long-stream.cvm").string();
    ASSERT_EQ(write_disc_image(path, image), "");
    const std::string whole_folder = scratch_folder("every-long-whole");
    ASSERT_EQ(run_job_on_image(path, MODE_SOUNDS, whole_folder).result, JOB_DONE);
    const std::vector<uint8_t> whole = file_bytes(whole_folder + "LONG.WAV");
    ASSERT_EQ(whole.size(), 44u + 120 * 44100 * 4);
    // Each read failing in turn, until none is left to fail, ends the job as a disc that cannot be
    // read, with no file.
    int reads = 0;
    for (;; reads++) {
        SCOPED_TRACE(reads);
        const std::string folder = scratch_folder("every-long-unread");
        platform_inject_fault(FAULT_READ, reads);
        JobRun run = run_job_on_image(path, MODE_SOUNDS, folder);
        platform_clear_faults();
        if (run.result == JOB_DONE) {
            EXPECT_EQ(file_bytes(folder + "LONG.WAV"), whole);
            break;
        }
        EXPECT_EQ(run.result, JOB_READ_FAILED);
        EXPECT_EQ(run.members_read, 0);
        EXPECT_EQ(files_in(folder), Names{});
        ASSERT_LT(reads, 200);
    }
    // The frames came in pieces, each of which failed once above.
    EXPECT_GT(reads, 10);
    // On three workers a read that fails on a worker leaves the member to its turn, where it is read
    // again: the first reads, and the middle and the last of the frames' pieces.
    for (const int successes : {0, 1, 2, 3, 4, reads / 2, reads - 1}) {
        SCOPED_TRACE(successes);
        const std::string folder = scratch_folder("every-long-turn");
        platform_inject_fault(FAULT_READ, successes);
        JobRun run = run_job_on_image(path, MODE_SOUNDS, folder, 0, 3);
        platform_clear_faults();
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(files_in(folder), Names{"LONG.WAV"});
        EXPECT_EQ(file_bytes(folder + "LONG.WAV"), whole);
    }
}

TEST(EveryMember, AMemberWhoseMemoryCannotBeHadIsNamedAndTheJobGoesOn) {
    std::vector<uint8_t> large = build_tim2({make_direct_picture(1000, 1400, 3, 4, false)});
    ASSERT_GT(large.size(), MEMBER_BUFFER_BYTES);
    DiscImage image;
    image.size_position = 1;
    image.members = {{"LARGE.TM2", large}, {"SMALL.TM2", build_tim2({make_direct_picture(3, 2, 3, 3, false)})}};
    std::string path = (std::filesystem::path(VESSARYN_TEST_ROOT) / "every-memory.cvm").string();
    ASSERT_EQ(write_disc_image(path, image), "");
    workspace.output_format = FORMAT_BMP;
    std::string folder = scratch_folder("every-memory");
    platform_inject_fault(FAULT_ALLOC, 0);  // the large member's own memory
    JobRun run = run_job_on_image(path, MODE_PICTURES, folder);
    platform_clear_faults();
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(files_in(folder), Names{"SMALL.BMP"});
    EXPECT_EQ(run.skips, Names{"LARGE.TM2: not enough memory for a member of " + std::to_string(large.size()) + " bytes"});
}
