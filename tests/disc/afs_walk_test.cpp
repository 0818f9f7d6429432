// The AFS archive walk of disc kind 3: progress, names, what is converted, and damaged tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/job_progress.h"
#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_queue.h"
#include "disc/job_fixture.h"
#include "sound_builder.h"

namespace {

// Byte offset of the archive in the image. The tests patch its header relative to this: the entry
// count at +4, then from +8 eight bytes per entry, offset before size, and after the last entry
// the same pair for the name table.
constexpr uint64_t ARCHIVE = 49152;

std::vector<uint8_t> short_adx(int seed) {
    return encode_adx(make_music_like_signal(1, 22050, 2000, seed, 0.5), 1, 22050);
}

std::string image_path(const std::string& file) {
    return (std::filesystem::path(VESSARYN_TEST_ROOT) / file).string();
}

// Lowest byte first, as the archive's tables store their numbers: 5568001 is 0x54F601 and becomes
// 01 F6 54 00.
std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Kept outside the tests because the receiver is a plain function and has nowhere else to put what
// it gets. A test clears it before it starts listening.
std::vector<Progress> received;
void receive(const JobProgress& progress) {
    // Reports with a nonzero part_whole are left out, so the list holds member counts alone.
    if (progress.part_whole == 0)
        received.push_back({progress.members_done, progress.members_total});
}

}  // namespace

TEST(AfsWalk, EveryEntryIsCountedAndOnlySoundStreamsConverted) {
    DiscImage image;
    image.size_position = 3;
    // notes.txt is read and counted like the two sounds, hence three members read but two files
    // written.
    image.afs_entries = {{"bgm_01.adx", short_adx(1)}, {"notes.txt", bytes_of("not a sound")}, {"se_2.adx", short_adx(2)}};
    std::string out = scratch_folder("afs-three");
    JobRun run = run_job(image, "afs.cvm", MODE_SOUNDS, out);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(3, 3));
    EXPECT_EQ(run.members_read, 3);
    EXPECT_EQ(run.files_written, 2);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"BGM_01.WAV", "SE_2.WAV"}));
}

TEST(AfsWalk, NamesAreUpperCaseUpToTheFirstDotAndThirtyCharacters) {
    struct Name {
        const char* entry;
        const char* file;
    };
    // The third name has 33 characters and no dot: 26 letters and 0123 make the 30 that are kept.
    // The last has nothing before its first dot, so the file is just the extension.
    const Name names[] = {
        {"voice_a12.ahx", "VOICE_A12.WAV"},
        {"MiXeD-9z.adx.bak", "MIXED-9Z.WAV"},
        {"abcdefghijklmnopqrstuvwxyz0123456", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123.WAV"},  // 32 bytes are kept
        {".hidden", ".WAV"},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.entry);
        DiscImage image;
        image.size_position = 3;
        image.afs_entries = {{n.entry, short_adx(3)}};
        std::string out = scratch_folder("afs-names");
        JobRun run = run_job(image, "afs.cvm", MODE_SOUNDS, out);
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(files_in(out), std::vector<std::string>{n.file});
    }
}

TEST(AfsWalk, SignatureAndEmptyArchives) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries = {{"a.adx", short_adx(4)}};
    std::string path = image_path("afs-signature.cvm");
    ASSERT_EQ(write_disc_image(path, image), "");
    // Whatever the fourth byte, "AFS" is enough.
    patch_file(path, ARCHIVE + 3, {0x7F});
    EXPECT_EQ(run_job_on_image(path, MODE_SOUNDS).result, JOB_DONE);
    // The patches add up: the fourth byte is still 0x7F here, and it is the third that turns the
    // archive away before a progress report is made.
    patch_file(path, ARCHIVE + 2, {'X'});
    JobRun not_afs = run_job_on_image(path, MODE_SOUNDS);
    EXPECT_EQ(not_afs.result, JOB_NOT_TARGET);
    EXPECT_TRUE(not_afs.progress.empty());

    // An archive without entries is a finished job, not a failure, and there is no member to
    // report.
    DiscImage empty;
    empty.size_position = 3;
    JobRun none = run_job(empty, "afs-empty.cvm", MODE_SOUNDS);
    EXPECT_EQ(none.result, JOB_DONE);
    EXPECT_TRUE(none.progress.empty());
}

TEST(AfsWalk, AFailedConversionEndsTheWalkAtThatEntry) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries = {{"a.txt", bytes_of("text")}, {"b.adx", short_adx(5)}, {"c.adx", short_adx(6)}};
    // Joining an empty name adds a trailing separator, the form in which program_directory holds a
    // folder. The folder does not exist, so writing the first sound fails.
    std::string missing = (std::filesystem::path(VESSARYN_TEST_ROOT) / "afs-no-such-folder" / "").string();
    JobRun run = run_job(image, "afs-fail.cvm", MODE_SOUNDS, missing);
    EXPECT_EQ(run.result, JOB_CONVERT_FAILED);
    // The text entry passes and the sound after it fails. The failed entry is still counted, and
    // c.adx is not read.
    EXPECT_EQ(run.progress, counting(2, 3));
    EXPECT_EQ(run.members_read, 2);
}

TEST(AfsWalk, EntriesOutsideTheImageAreNamedAndLargeOnesConverted) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries = {{"far.adx", short_adx(7)}, {"huge.adx", short_adx(8)}, {"kept.adx", short_adx(9)},
                         {"wide.adx", short_adx(10)}};
    std::string path = image_path("afs-bounds.cvm");
    ASSERT_EQ(write_disc_image(path, image), "");
    // Offsets count from the archive's start. In 32 bits ARCHIVE + 0xFFFFF000 would wrap to 45056,
    // inside the image, so the bounds check needs a wider sum.
    patch_file(path, ARCHIVE + 8, le32(0xFFFFF000));          // entry 0 begins past the image
    patch_file(path, ARCHIVE + 8 + 8 + 4, le32(5568001));     // entry 1 is larger than member_buffer
    patch_file(path, ARCHIVE + 8 + 8 + 8 + 4, le32(5568001)); // and so is entry 2, which it overlaps
    // Added to a nonzero offset in 32 bits, this size would wrap as well and put the entry's end
    // one byte before its start.
    patch_file(path, ARCHIVE + 8 + 24 + 4, le32(0xFFFFFFFF)); // entry 3 runs past the image
    std::string out = scratch_folder("afs-bounds");
    JobRun run = run_job_on_image(path, MODE_SOUNDS, out);
    EXPECT_EQ(run.result, JOB_DONE);
    // Entries 0 and 3 are counted although they are skipped, so progress reaches 4 of 4 while two
    // members are read.
    EXPECT_EQ(run.progress, counting(4, 4));
    EXPECT_EQ(run.members_read, 2);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"HUGE.WAV", "KEPT.WAV"}));
    ASSERT_EQ(run.skips.size(), 2u);
    EXPECT_EQ(run.skips[0].rfind("AFS/0/far.adx: lies past the end of the disc image", 0), 0u) << run.skips[0];
    EXPECT_EQ(run.skips[1].rfind("AFS/3/wide.adx: lies past the end of the disc image", 0), 0u) << run.skips[1];
}

TEST(AfsWalk, ANameTableOutsideTheImageLeavesTheNamesEmpty) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries = {{"a.adx", short_adx(11)}};
    std::string path = image_path("afs-names-gone.cvm");
    ASSERT_EQ(write_disc_image(path, image), "");
    // With one entry the name table's pair follows at +16. The sound is found through its own
    // offset, so it is still converted, without a name.
    patch_file(path, ARCHIVE + 8 + 8, le32(0x7FFFFFF0));  // the name table's offset
    std::string out = scratch_folder("afs-names-gone");
    JobRun run = run_job_on_image(path, MODE_SOUNDS, out);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(files_in(out), std::vector<std::string>{".WAV"});
}

TEST(AfsWalk, ANameTableLargerThanTheBufferKeepsTheNamesThatFit) {
    DiscImage image;
    image.size_position = 3;
    image.afs_entries = {{"first.adx", short_adx(13)}, {"second.adx", short_adx(14)}};
    std::string path = image_path("afs-names-large.cvm");
    ASSERT_EQ(write_disc_image(path, image), "");
    // Just the stated size changes. Both records still lie at the start of the table, which is why
    // both names survive.
    patch_file(path, ARCHIVE + 8 + 16 + 4, le32(16 * 1024 * 1024));  // the name table's size
    std::string out = scratch_folder("afs-names-large");
    JobRun run = run_job_on_image(path, MODE_SOUNDS, out);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"FIRST.WAV", "SECOND.WAV"}));
}

// A name table that ends inside a record: the bytes read are kept, the rest count as zeros.
TEST(AfsWalk, APartlyReadNameRecordKeepsWhatWasRead) {
    struct Cut {
        uint32_t table_bytes;  // the name table's stated size; record 1 begins at 48
        const char* second;    // the second entry's file
    };
    // A record is 48 bytes and begins with the name. At 48 + 5 the letters "secon" are read, at 48
    // + 1 the "s", at 48 nothing. At 48 + 31 the 10 characters of second.adx are already complete.
    const Cut cuts[] = {{48 + 5, "SECON.WAV"}, {48 + 1, "S.WAV"}, {48, ".WAV"}, {48 + 31, "SECOND.WAV"},
                        {48 + 32, "SECOND.WAV"}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.table_bytes);
        DiscImage image;
        image.size_position = 3;
        image.afs_entries = {{"first.adx", short_adx(13)}, {"second.adx", short_adx(14)}};
        std::string path = image_path("afs-names-cut.cvm");
        ASSERT_EQ(write_disc_image(path, image), "");
        patch_file(path, ARCHIVE + 8 + 16 + 4, le32(c.table_bytes));  // the name table's size
        std::string out = scratch_folder("afs-names-cut");
        JobRun run = run_job_on_image(path, MODE_SOUNDS, out);
        EXPECT_EQ(run.result, JOB_DONE);
        std::vector<std::string> expected = {"FIRST.WAV", c.second};
        // The second name's place varies: .WAV sorts before FIRST.WAV, but S.WAV after it.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files_in(out), expected);
    }
}

TEST(AfsWalk, AnEmptyEntryIsNotTakenForTheOneBefore) {
    // The empty entry has no first byte; member_buffer still begins with 0x80 from the stream.
    DiscImage image;
    image.size_position = 3;
    // The sound must come first to leave its bytes in the buffer. A walk that looked at the first
    // byte without the size would write EMPTY.WAV as well.
    image.afs_entries = {{"sound.adx", short_adx(12)}, {"empty.adx", {}}};
    std::string out = scratch_folder("afs-empty-entry");
    JobRun run = run_job(image, "afs-empty-entry.cvm", MODE_SOUNDS, out);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.members_read, 2);
    EXPECT_EQ(files_in(out), std::vector<std::string>{"SOUND.WAV"});
}

TEST(AfsWalk, TablesBeyondASmallFileAreNotRead) {
    // The walk on its own, over a file that ends soon after the archive's header: an entry count
    // whose table would run past the end is refused before any entry.
    if (main_worker.member_buffer == nullptr) {
        // The walk is called without run_job, so the buffers may not exist yet when this test runs
        // alone.
        ASSERT_TRUE(workspace_setup());
    }
    std::string path = image_path("afs-small.bin");
    // Zeros up to ARCHIVE put the archive where the walk looks for it in a full image.
    std::vector<uint8_t> file(ARCHIVE, 0);
    std::vector<uint8_t> archive = build_afs_archive({{"a.adx", short_adx(13)}});
    file.insert(file.end(), archive.begin(), archive.end());
    // The count was 1, so its upper bytes are 0 and it now reads 65535: a table of 524280 bytes,
    // far more than the file has left.
    file[ARCHIVE + 4] = 0xFF;
    file[ARCHIVE + 5] = 0xFF;
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before it is opened for reading below.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::string out = scratch_folder("afs-small");
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", out.c_str());
    workspace.conversion_mode = MODE_SOUNDS;
    workspace.source_file = platform_open_source(path.c_str());
    ASSERT_NE(workspace.source_file, INVALID_FILE);
    received.clear();
    set_progress_receiver(receive);
    int result = walk_afs_archive(members_at_once());
    // Taken off before the checks, so that later jobs do not add to this list.
    set_progress_receiver(nullptr);
    platform_close_file(workspace.source_file);
    // The workspace is shared by the tests, and a closed handle left in it could be used again.
    workspace.source_file = INVALID_FILE;
    // The signature is intact, so the refusal is a read failure and not JOB_NOT_TARGET.
    EXPECT_EQ(result, JOB_READ_FAILED);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(files_in(out).empty());
}
