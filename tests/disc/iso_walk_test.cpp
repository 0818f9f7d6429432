// Recognising disc images and walking their ISO 9660 directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/job_fixture.h"

namespace {

// NAME<number>.EXT, formatted plainly (string concatenation trips a false warning of GCC 12).
std::string numbered(const char* prefix, int number, const char* extension) {
    char name[64];
    snprintf(name, sizeof name, "%s%d%s", prefix, number, extension);
    return name;
}

std::string image_path(const std::string& file) {
    return (std::filesystem::path(VESSARYN_TEST_ROOT) / file).string();
}

// The first member record of the root directory: 47,104 + the "." and ".." records.
constexpr uint64_t FIRST_RECORD = 47104 + 68;

}  // namespace

struct SizeCase {
    int position;
    int kind;
};
constexpr SizeCase SIZE_CASES[] = {{0, 0}, {1, 1}, {2, 2}, {4, 0}, {5, 1}};

TEST(IsoWalk, EverySizeWalksAsItsKindWithProgressOverItsMembers) {
    for (const SizeCase& c : SIZE_CASES) {
        SCOPED_TRACE(c.position);
        DiscImage image;
        image.size_position = c.position;
        image.members = {{"A.TXT", bytes_of("a")}, {"B.TM2", bytes_of("b")}, {"C.DAT", bytes_of("c")}};
        JobRun run = run_job(image, "size.cvm", MODE_VIEW);
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(run.progress, counting(3, 3));
        EXPECT_EQ(run.members_read, 3);
    }
}

TEST(IsoWalk, KindThreeOutsideSoundModeEndsAtOnce) {
    DiscImage image;
    image.size_position = 3;
    for (ConversionMode mode : {MODE_PICTURES, MODE_VIEW}) {
        JobRun run = run_job(image, "kind3.cvm", mode);
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_TRUE(run.progress.empty());
    }
}

TEST(IsoWalk, FilesThatAreNotDiscImagesAreNotTargets) {
    DiscImage other_size;
    other_size.exact_size = 12998656 - 2048;
    JobRun run = run_job(other_size, "other.cvm", MODE_VIEW);
    EXPECT_EQ(run.result, JOB_NOT_TARGET);
    EXPECT_TRUE(run.progress.empty());

    DiscImage unsigned_image;
    unsigned_image.signature = false;
    unsigned_image.members = {{"A.TXT", bytes_of("a")}};
    run = run_job(unsigned_image, "unsigned.cvm", MODE_VIEW);
    EXPECT_EQ(run.result, JOB_NOT_TARGET);
    EXPECT_TRUE(run.progress.empty());
}

TEST(IsoWalk, MembersOfAnySizeAreRead) {
    DiscImage image;
    image.members = {{"FITS.BIN", bytes_of("x"), 5567999}, {"BIG.BIN", bytes_of("y"), 5568000},
                     {"LAST.TXT", bytes_of("z")}};
    JobRun run = run_job(image, "large.cvm", MODE_VIEW);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(3, 3));
    EXPECT_EQ(run.members_read, 3);
    EXPECT_TRUE(run.skips.empty());
}

TEST(IsoWalk, RecordsOverSeveralSectorsAndDirectoriesAreAllFound) {
    // Kind 0 reads 88,404 directory bytes: a root of three sectors (the ends of each are stepped over)
    // and two subdirectories, whose "." and ".." records and directory records are not members.
    DiscImage image;
    image.size_position = 0;
    for (int i = 0; i < 120; i++)
        image.members.push_back({numbered("MEMBER", i, ".TM2"), bytes_of("m")});
    image.members.push_back({"FIRST/IN.TXT", bytes_of("f")});
    image.members.push_back({"SECOND/IN.TXT", bytes_of("s")});
    JobRun run = run_job(image, "sectors.cvm", MODE_PICTURES);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(122, 122));
}

TEST(IsoWalk, TheWalkStopsAtTheEndOfTheDirectoryBytesRead) {
    // Kind 2 reads 1,328 bytes: members whose records lie beyond them are not seen.
    DiscImage image;
    image.size_position = 2;
    for (int i = 0; i < 40; i++)
        image.members.push_back({numbered("N", 100 + i, ".TXT"), bytes_of("n")});
    JobRun run = run_job(image, "short.cvm", MODE_VIEW);
    EXPECT_EQ(run.result, JOB_DONE);
    // 68 bytes of "." and "..", then records of 44 bytes ("N100.TXT;1" is 10 characters): the 29th
    // begins at 1,300 and its identifier would end past 1,328.
    EXPECT_EQ(run.progress.size(), 28u);
}

struct DamagedRecord {
    const char* what;
    uint32_t at;  // offset in the 1,328 directory bytes of kind 2
    uint8_t length;
    uint8_t name_length;
};
constexpr DamagedRecord DAMAGED_RECORDS[] = {
    {"fields past the bytes read", 1328 - 20, 40, 5},
    {"identifier past the bytes read", 1328 - 40, 40, 30},
    {"record length past the bytes read", 1328 - 34, 200, 1},
};

TEST(IsoWalk, DamagedRecordsEndTheWalkCleanly) {
    for (const DamagedRecord& c : DAMAGED_RECORDS) {
        SCOPED_TRACE(c.what);
        DiscImage image;
        image.size_position = 2;
        image.members = {{"A.TXT", bytes_of("a")}};
        std::string file = image_path("damaged.cvm");
        ASSERT_EQ(write_disc_image(file, image), "");
        // The empty rest of the sector after A.TXT is stepped over up to the planted record.
        std::vector<uint8_t> record(34, 0);
        record[0] = c.length;
        record[32] = c.name_length;
        record[33] = '.';
        record.resize(1328 - c.at < 34 ? 1328 - c.at : 34);
        patch_file(file, 47104 + c.at, record);
        JobRun run = run_job_on_image(file, MODE_VIEW);
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(run.progress, counting(1, 1));
    }
}

TEST(IsoWalk, IdentifiersLongerThanTheNameFieldAreCut) {
    DiscImage image;
    // Both are members; the second's name is cut to 31 characters (tested with its output file
    // where pictures are written).
    image.members = {{std::string("LONGNAME.TXT").append(100, 'X'), bytes_of("l")},
                     {numbered("YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY", 1234, ".TXT"), bytes_of("y")},
                     {"AFTER.TXT", bytes_of("a")}};
    JobRun run = run_job(image, "long.cvm", MODE_VIEW);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(3, 3));
}

TEST(IsoWalk, AMemberPastTheEndOfTheImageIsNamedAndTheWalkGoesOn) {
    DiscImage image;
    image.members = {{"A.TXT", bytes_of("a")}, {"B.TXT", bytes_of("b")}};
    std::string file = image_path("unreadable.cvm");
    ASSERT_EQ(write_disc_image(file, image), "");
    // The second member's location (big-endian at 6) points far past the end of the image.
    patch_file(file, FIRST_RECORD + 40 + 6, {0x00, 0xFF, 0xFF, 0xFF});
    JobRun run = run_job_on_image(file, MODE_VIEW);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_EQ(run.progress, counting(2, 2));
    EXPECT_EQ(run.members_read, 1);
    ASSERT_EQ(run.skips.size(), 1u);
    EXPECT_EQ(run.skips[0].rfind("B.TXT: lies past the end of the disc image", 0), 0u) << run.skips[0];
}

TEST(IsoWalk, AStopTakesEffectBeforeTheNextMember) {
    DiscImage image;
    for (int i = 0; i < 5; i++)
        image.members.push_back({numbered("M", i, ".TXT"), bytes_of("m")});
    JobRun run = run_job(image, "stop.cvm", MODE_VIEW, "", 2);
    EXPECT_EQ(run.result, JOB_STOPPED);
    EXPECT_EQ(run.progress, counting(2, 5));
    EXPECT_EQ(run.members_read, 1);
}

TEST(IsoWalk, ProgressCountsTheMembersOnlyChooses) {
    DiscImage image;
    image.members = {{"A.TXT", bytes_of("a")}, {"DATA/B.TXT", bytes_of("b")}, {"C.TXT", bytes_of("c")},
                     {"DATA/D.TXT", bytes_of("d")}};
    const std::string file = image_path("only.cvm");
    ASSERT_EQ(write_disc_image(file, image), "");
    if (main_worker.member_buffer == nullptr) {
        ASSERT_TRUE(workspace_setup());  // before the pattern: the setup starts from nothing
    }
    workspace.only_patterns = {"DATA/*"};
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        JobRun run = run_job_on_image(file, MODE_VIEW, "", 0, workers);
        EXPECT_EQ(run.result, JOB_DONE);
        EXPECT_EQ(run.progress, counting(2, 2));
        EXPECT_EQ(run.members_read, 2);
    }
    workspace.only_patterns.clear();
}
