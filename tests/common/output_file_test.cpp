// Output files: a temporary file of our own, named only when whole; links never followed; earlier
// files kept by failed writes; stale temporaries cleaned; the limits of a member and a job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/workspace.h"
#include "test_files.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

std::vector<std::string> skips;

void record_skip(const char* member_path, int picture_number, const char* reason) {
    skips.push_back(std::string(member_path) + "|" + std::to_string(picture_number) + "|" + reason);
}

// A fresh output folder as program_directory, the limits as shipped. The output side needs none of
// the workspace's buffers.
std::string output_folder(const std::string& name) {
    std::string folder = std::string(VESSARYN_TEST_ROOT) + "/output/" + name + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", folder.c_str());
    workspace.stop_requested = false;
    workspace.files_written = 0;
    workspace.members_skipped = 0;
    platform_clear_faults();
    output_set_limits(OUTPUT_LIMITS);
    output_keep_partial_on_stop(true);
    set_skip_receiver(record_skip);
    skips.clear();
    return folder;
}

// One whole file through the output side: 0 when it took its name.
int write_whole(const std::string& path, const std::string& text) {
    if (output_create(main_worker, path.c_str()) < 0)
        return -1;
    int result = output_write(main_worker, text.data(), text.size());
    return output_close(main_worker, result < 0);
}

}  // namespace

TEST(OutputFile, AWholeFileTakesItsNameAndReplacesAnEarlierOne) {
    std::string folder = output_folder("whole");
    write_text(folder + "A.BMP", "earlier");
    ASSERT_EQ(write_whole(folder + "A.BMP", "new bytes"), 0);
    EXPECT_EQ(file_text(folder + "A.BMP"), "new bytes");
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"A.BMP"});
    EXPECT_EQ(workspace.files_written, 1);
}

// Each failure on the way (a write, the close, the rename) fails the file:
// the earlier file stays as it was, no temporary file stays behind, nothing is counted.
TEST(OutputFile, AFailureAnywhereKeepsTheEarlierFile) {
    struct Case {
        PlatformFault fault;
        int successes;
        const char* what;
    };
    const std::string big(200000, 'x');  // four chunks: the fourth write fails within the file
    for (const Case& c : {Case{FAULT_WRITE, 0, "first write"},
                          Case{FAULT_WRITE, 2, "a later write"}, Case{FAULT_FINISH, 0, "close"},
                          Case{FAULT_REPLACE, 0, "rename"}}) {
        std::string folder = output_folder("fail");
        write_text(folder + "A.WAV", "earlier");
        platform_inject_fault(c.fault, c.successes);
        EXPECT_EQ(write_whole(folder + "A.WAV", big), -1) << c.what;
        platform_clear_faults();
        EXPECT_TRUE(file_text(folder + "A.WAV") == "earlier") << c.what;
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"A.WAV"}) << c.what;
        EXPECT_EQ(workspace.files_written, 0) << c.what;
        EXPECT_EQ(main_worker.output_file, INVALID_FILE) << c.what;
    }
}

// A temporary name that cannot be made is tried again under the next sequence number.
TEST(OutputFile, ATemporaryNameThatFailsIsTriedAgain) {
    std::string folder = output_folder("retry");
    platform_inject_fault(FAULT_CREATE, 0);
    EXPECT_EQ(write_whole(folder + "A.WAV", "bytes"), 0);
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"A.WAV"});
}

TEST(OutputFile, TheCallersOwnFailureRemovesTheFile) {
    std::string folder = output_folder("caller");
    ASSERT_EQ(output_create(main_worker, (folder + "A.PNG").c_str()), 0);
    output_write(main_worker, "abc", 3);
    EXPECT_EQ(output_close(main_worker, true), -1);
    EXPECT_TRUE(files_in(folder).empty());
}

// A stop keeps the file as far as written under its name (the Windows program), or removes it and
// keeps the earlier one (the command line).
TEST(OutputFile, AStopKeepsOrRemovesThePartialFile) {
    for (bool keep : {true, false}) {
        std::string folder = output_folder("stop");
        write_text(folder + "A.BMP", "earlier");
        output_keep_partial_on_stop(keep);
        ASSERT_EQ(output_create(main_worker, (folder + "A.BMP").c_str()), 0);
        ASSERT_EQ(output_write(main_worker, "part", 4), 0);
        workspace.stop_requested = true;
        EXPECT_EQ(output_write(main_worker, "more", 4), -1);
        EXPECT_EQ(output_close(main_worker, true), -1);
        workspace.stop_requested = false;
        EXPECT_EQ(file_text(folder + "A.BMP"), keep ? "part" : "earlier") << keep;
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"A.BMP"}) << keep;
        EXPECT_EQ(workspace.files_written, 0);
    }
    // output_abandon, after a stop, does the same with a file left open.
    std::string folder = output_folder("abandon");
    ASSERT_EQ(output_create(main_worker, (folder + "B.BMP").c_str()), 0);
    ASSERT_EQ(output_write(main_worker, "part", 4), 0);
    output_abandon(main_worker);
    EXPECT_EQ(file_text(folder + "B.BMP"), "part");
    EXPECT_EQ(main_worker.output_file, INVALID_FILE);
}

#ifndef _WIN32
// A link planted under an output file's name is replaced itself: what it points to, inside or
// outside the folder, stays as it was, and a dangling link does not create its target.
TEST(OutputFile, APlantedLinkIsReplacedNeverFollowed) {
    std::string folder = output_folder("links");
    std::string outside = std::string(VESSARYN_TEST_ROOT) + "/output/victim";
    write_text(outside, "victim");
    fs::remove(outside + "-hard");
    fs::create_hard_link(outside, outside + "-hard");
    fs::create_symlink(outside, folder + "SYM.BMP");
    fs::create_hard_link(outside, folder + "HARD.BMP");
    fs::remove(outside + "-missing");
    fs::create_symlink(outside + "-missing", folder + "DANGLING.WAV");
    for (const char* name : {"SYM.BMP", "HARD.BMP", "DANGLING.WAV"}) {
        ASSERT_EQ(write_whole(folder + name, "output"), 0) << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + name))) << name;
        EXPECT_EQ(file_text(folder + name), "output") << name;
    }
    EXPECT_EQ(file_text(outside), "victim");
    EXPECT_EQ(file_text(outside + "-hard"), "victim");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside + "-missing")));
}
#endif

TEST(OutputFile, TemporaryNamesAreOursAndNoOutputNameCanTakeOne) {
    struct Case {
        const char* name;
        bool ours;
        uint32_t process;
    };
    for (const Case& c : {Case{"~vessaryn-123-4.tmp", true, 123}, Case{"~vessaryn-4294967295-1.tmp", true, 4294967295u},
                          Case{"~vessaryn-4294967296-1.tmp", false, 0}, Case{"~vessaryn-12-.tmp", false, 0},
                          Case{"~vessaryn--1.tmp", false, 0}, Case{"~vessaryn-1-1.tmp.BMP", false, 0},
                          Case{"~vessaryn-1-1.TMP", false, 0}, Case{"vessaryn-1-1.tmp", false, 0},
                          Case{"~vessaryn-notes.tmp", false, 0}, Case{"TITLE.BMP", false, 0}}) {
        uint32_t process = 0;
        EXPECT_EQ(output_is_temporary_name(c.name, &process), c.ours) << c.name;
        if (c.ours) {
            EXPECT_EQ(process, c.process) << c.name;
        }
    }
}

// The temporaries of processes that no longer run (and this one's, which runs no other job) go at
// the start of a job; a running writer's, and every other file, stay.
TEST(OutputFile, AJobRemovesStaleTemporariesOnly) {
    std::string folder = output_folder("stale");
    const std::string own = "~vessaryn-" + std::to_string(platform_process_id()) + "-9.tmp";
    const std::vector<std::string> stale = {"~vessaryn-4000000000-1.tmp", own};
    std::vector<std::string> kept = {"TITLE.BMP", "~vessaryn-notes.tmp", "~vessaryn-1-1.tmp.BMP"};
#ifndef _WIN32
    kept.push_back("~vessaryn-" + std::to_string(getppid()) + "-1.tmp");  // a running process
#endif
    for (const std::string& name : stale)
        write_text(folder + name, "x");
    for (const std::string& name : kept)
        write_text(folder + name, "x");
    output_begin_job(1000);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files_in(folder), kept);
}

// The files of one member: as many as the limit, not one more; the member is named as skipped.
TEST(OutputFile, AMemberWritesAtMostItsFileLimit) {
    std::string folder = output_folder("member-files");
    OutputLimits limits = OUTPUT_LIMITS;
    limits.member_files = 3;
    output_set_limits(limits);
    output_begin_job(1000);
    snprintf(main_worker.member.path, sizeof main_worker.member.path, "BIG.PAK");
    ASSERT_TRUE(output_begin_member(main_worker, 100));
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(write_whole(folder + "F" + std::to_string(i) + ".BMP", "f"), 0) << i;
    EXPECT_EQ(write_whole(folder + "F3.BMP", "f"), -1);
    EXPECT_EQ(output_end_member(main_worker, -1), 0);
    EXPECT_EQ(skips, std::vector<std::string>{"BIG.PAK|0|the rest, past 3 files: the most one member may give"});
    EXPECT_EQ(workspace.members_skipped, 1);
    EXPECT_EQ(files_in(folder).size(), 3u);
    // The next member starts afresh; a failure that is not a limit stays a failure.
    ASSERT_TRUE(output_begin_member(main_worker, 100));
    EXPECT_EQ(write_whole(folder + "G.BMP", "g"), 0);
    EXPECT_EQ(output_end_member(main_worker, -1), -1);
    EXPECT_EQ(workspace.members_skipped, 1);
}

// Bytes: up to factor x the member's size or the floor, whichever is larger; the file that would pass
// the limit is not kept.
TEST(OutputFile, AMemberWritesAtMostItsByteLimit) {
    struct Case {
        uint64_t member_size;
        uint64_t factor;
        uint64_t floor;
        size_t bytes;
        bool written;
    };
    for (const Case& c : {Case{10, 4, 0, 40, true}, Case{10, 4, 0, 41, false}, Case{10, 4, 50, 50, true},
                          Case{10, 4, 50, 51, false}, Case{100, 4, 50, 400, true}, Case{100, 4, 50, 401, false}}) {
        std::string folder = output_folder("member-bytes");
        output_set_limits({OUTPUT_LIMITS.member_files, c.factor, c.floor, OUTPUT_LIMITS.job_factor,
                           OUTPUT_LIMITS.job_floor_bytes});
        output_begin_job(1000);
        ASSERT_TRUE(output_begin_member(main_worker, c.member_size));
        // In two files: the limit counts the member's bytes, not one file's.
        ASSERT_EQ(write_whole(folder + "A.WAV", std::string(c.bytes / 2, 'a')), 0);
        std::string why = std::to_string(c.bytes) + " of " + std::to_string(c.member_size);
        EXPECT_EQ(write_whole(folder + "B.WAV", std::string(c.bytes - c.bytes / 2, 'b')), c.written ? 0 : -1) << why;
        EXPECT_EQ(output_end_member(main_worker, c.written ? 0 : -1), 0) << why;
        EXPECT_EQ(workspace.members_skipped, c.written ? 0 : 1) << why;
        EXPECT_EQ(files_in(folder).size(), c.written ? 2u : 1u) << why;
    }
    ASSERT_EQ(skips.size(), 1u);
    EXPECT_NE(skips[0].find("the rest, past 400 bytes of files: the most a member of 100 bytes may give"),
              std::string::npos)
        << skips[0];
}

// The whole job: up to factor x the image's size or the floor; past it a file is not kept, and every
// later member is named as skipped without being converted.
TEST(OutputFile, AJobWritesAtMostItsByteLimit) {
    for (size_t bytes : {100u, 101u}) {
        std::string folder = output_folder("job-bytes");
        output_set_limits({OUTPUT_LIMITS.member_files, OUTPUT_LIMITS.member_factor, OUTPUT_LIMITS.member_floor_bytes,
                           2, 60});  // an image of 50 bytes: 100
        output_begin_job(50);
        ASSERT_TRUE(output_begin_member(main_worker, 1));
        EXPECT_EQ(write_whole(folder + "A.BMP", std::string(bytes, 'a')), bytes == 100 ? 0 : -1);
        EXPECT_EQ(output_end_member(main_worker, bytes == 100 ? 0 : -1), 0);
        EXPECT_FALSE(output_begin_member(main_worker, 1)) << bytes;  // spent either way: 100 of 100, or 101 asked
        EXPECT_EQ(workspace.members_skipped, bytes == 100 ? 1 : 2);
    }
    EXPECT_NE(skips.back().find("100 bytes of files in this job: the most an image of 50 bytes may give"),
              std::string::npos)
        << skips.back();
    // A new job starts afresh.
    output_begin_job(50);
    EXPECT_TRUE(output_begin_member(main_worker, 1));
    output_set_limits(OUTPUT_LIMITS);
}

// A front end's own file (the list of skips) after a job that spent its limit: written whole and
// named, counted nowhere; a failure on the way keeps the earlier file and says what failed.
TEST(OutputFile, AFrontEndsOwnFileIsWholeOutsideTheJobsLimitsAndCounts) {
    struct Case {
        PlatformFault fault;
        const char* failure;  // the start of output_failure(); nullptr: written
    };
    for (const Case& c : {Case{FAULT_KINDS, nullptr}, Case{FAULT_WRITE, "cannot write "},
                          Case{FAULT_FINISH, "cannot write "}, Case{FAULT_REPLACE, "cannot give its name to "}}) {
        std::string folder = output_folder("own-file");
        output_set_limits({OUTPUT_LIMITS.member_files, OUTPUT_LIMITS.member_factor, OUTPUT_LIMITS.member_floor_bytes,
                           1, 10});
        output_begin_job(10);
        ASSERT_TRUE(output_begin_member(main_worker, 1));
        EXPECT_EQ(write_whole(folder + "A.BMP", std::string(11, 'a')), -1);  // past the job's 10 bytes
        EXPECT_FALSE(output_begin_member(main_worker, 1));
        write_text(folder + "LIST.TXT", "earlier");
        const int skipped = workspace.members_skipped;
        if (c.fault != FAULT_KINDS)
            platform_inject_fault(c.fault, 0);
        const std::string list = "A.TM2: skipped: why\r\n";
        EXPECT_EQ(output_write_whole(main_worker, (folder + "LIST.TXT").c_str(), list.data(), list.size()),
                  c.failure == nullptr ? 0 : -1) << c.fault;
        platform_clear_faults();
        EXPECT_EQ(file_text(folder + "LIST.TXT"), c.failure == nullptr ? list : "earlier") << c.fault;
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"LIST.TXT"}) << c.fault;
        if (c.failure != nullptr) {
            EXPECT_EQ(std::string(output_failure()).rfind(std::string(c.failure) + folder + "LIST.TXT: ", 0), 0u)
                << output_failure();
        }
        EXPECT_EQ(workspace.files_written, 0);
        EXPECT_EQ(workspace.members_skipped, skipped);
        EXPECT_EQ(main_worker.output_file, INVALID_FILE);
    }
    output_set_limits(OUTPUT_LIMITS);
}

// The limits as shipped, against the largest counts of the game's discs.
TEST(OutputFile, TheShippedLimitsLeaveRealDiscsFarBelow) {
    constexpr uint64_t LARGEST_STREAM_PCM = 19797248;  // bytes of PCM of the longest stream
    constexpr uint64_t PICTURES_PER_TIM2 = 255;
    static_assert(OUTPUT_LIMITS.member_files >= 16 * PICTURES_PER_TIM2);
    static_assert(OUTPUT_LIMITS.member_floor_bytes >= 100 * LARGEST_STREAM_PCM);
    static_assert(OUTPUT_LIMITS.member_factor >= 64);   // AHX: about 11 times
    static_assert(OUTPUT_LIMITS.job_factor >= 2 * 11);  // every stream of a disc AHX: about 11 times
    SUCCEED();
}
