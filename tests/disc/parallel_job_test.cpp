// The parallel job against one worker: the same files with the same bytes, the same reports and
// facts in the same order, the same counts and result, on the sample discs and at the output limits.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "common/member_facts.h"
#include "common/output_file.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/job_fixture.h"
#include "disc/parallel_job.h"
#include "picture_builder.h"
#include "sample_disc.h"

namespace {

using Folder = std::map<std::string, std::string>;

// Every file under the folder, by its path within it.
Folder contents_of(const std::string& folder) {
    Folder files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), folder).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// What a describing job hands over, one line per member, every fact.
std::vector<std::string> described;
void record_facts(const MemberFacts& facts) {
    std::string line = facts.path + " " + std::to_string(facts.size) + " " + facts.kind;
    for (const PictureFacts& p : facts.pictures)
        line += " " + std::to_string(p.width) + "x" + std::to_string(p.height) + "x" + std::to_string(p.depth);
    line += " entries " + std::to_string(facts.pack_entries) + " unpacked " + std::to_string(facts.unpacked_bytes);
    const SoundFacts& s = facts.sound;
    line += " " + s.format + " " + std::to_string(s.rate) + " " + std::to_string(s.channels) + " " +
            std::to_string(s.samples) + " " + std::to_string(s.loop) + " " + std::to_string(s.loop_start) + " " +
            std::to_string(s.loop_end);
    for (const std::string& file : facts.files)
        line += " -> " + file;
    for (const SkipFacts& skip : facts.skips)
        line += " skip " + std::to_string(skip.picture_number) + ": " + skip.reason;
    described.push_back(line);
}

struct SampleCase {
    const char* name;
    DiscImage (*make)();
    ConversionMode mode;
    int format;
    bool keep_folders = false;
    bool describe = false;
};
const SampleCase SAMPLE_CASES[] = {
    {"pictures", make_sample_picture_disc, MODE_PICTURES, FORMAT_BMP},
    {"pictures-png", make_sample_picture_disc, MODE_PICTURES, FORMAT_PNG},
    {"edge-pictures", make_edge_picture_disc, MODE_PICTURES, FORMAT_BMP},
    {"names", make_sample_names_disc, MODE_PICTURES, FORMAT_BMP},  // colliding names, a skipped member
    {"names-folders", make_sample_names_disc, MODE_PICTURES, FORMAT_BMP, true},
    {"names-raw", make_sample_names_disc, MODE_RAW, FORMAT_BMP, true},
    {"names-described", make_sample_names_disc, MODE_PICTURES, FORMAT_PNG, true, true},
    {"gallery", make_sample_gallery_disc, MODE_PICTURES, FORMAT_PNG},
    {"gallery-described", make_sample_gallery_disc, MODE_EVERYTHING, FORMAT_BMP, false, true},
    {"sounds", make_sample_sound_disc, MODE_SOUNDS, FORMAT_BMP},
    {"sounds-described", make_sample_sound_disc, MODE_SOUNDS, FORMAT_BMP, false, true},
    {"voice", make_sample_voice_disc, MODE_SOUNDS, FORMAT_BMP},
    {"voice-raw", make_sample_voice_disc, MODE_RAW, FORMAT_BMP, true},
    {"voice-folders", make_sample_voice_disc, MODE_EVERYTHING, FORMAT_BMP, true},
};

// A run on several workers against one worker's run of the same job.
void expect_same_run(const JobRun& run, const JobRun& one) {
    EXPECT_EQ(run.result, one.result);
    EXPECT_EQ(run.members_read, one.members_read);
    EXPECT_EQ(run.files_written, one.files_written);
    EXPECT_EQ(run.members_skipped, one.members_skipped);
    EXPECT_EQ(run.skips, one.skips);
    EXPECT_EQ(run.progress, one.progress);
}

// One worker, then 2, 4 and 15: every run as the first.
JobRun expect_alike_on_every_count(const std::string& file, ConversionMode mode, const std::string& name) {
    const std::string one_folder = scratch_folder("parallel-" + name + "-1");
    described.clear();
    const JobRun one = run_job_on_image(file, mode, one_folder);
    const Folder one_files = contents_of(one_folder);
    const std::vector<std::string> one_described = described;
    for (int workers : {2, 4, 15}) {
        SCOPED_TRACE(workers);
        const std::string folder = scratch_folder("parallel-" + name + "-" + std::to_string(workers));
        described.clear();
        const JobRun run = run_job_on_image(file, mode, folder, 0, workers);
        EXPECT_EQ(described, one_described);
        expect_same_run(run, one);
        const Folder files = contents_of(folder);
        EXPECT_EQ(files.size(), one_files.size());
        EXPECT_TRUE(files == one_files);
    }
    return one;
}

}  // namespace

TEST(ParallelJob, SampleDiscsComeOutAsOnOneWorker) {
    for (const SampleCase& c : SAMPLE_CASES) {
        SCOPED_TRACE(c.name);
        const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / (std::string(c.name) + ".cvm")).string();
        ASSERT_EQ(write_disc_image(file, c.make()), "");
        workspace.output_format = c.format;
        workspace.keep_folders = c.keep_folders;
        workspace.describe_members = c.describe;
        set_facts_receiver(c.describe ? record_facts : nullptr);
        const JobRun one = expect_alike_on_every_count(file, c.mode, c.name);
        // Something came out to compare: files, or the facts of every member.
        EXPECT_GT(c.describe ? described.size() : static_cast<size_t>(one.files_written), 0u);
        set_facts_receiver(nullptr);
        workspace.describe_members = false;
        workspace.keep_folders = false;
        workspace.output_format = FORMAT_BMP;
    }
}

// The limits decide by what the members before wrote: a job's limit reached within a member, after
// some members and before others, and a member's own limits, all as on one worker.
TEST(ParallelJob, OutputLimitsEndWhereTheyEndOnOneWorker) {
    const std::string sounds = (std::filesystem::path(VESSARYN_TEST_ROOT) / "limit-sounds.cvm").string();
    ASSERT_EQ(write_disc_image(sounds, make_sample_sound_disc()), "");
    const std::string names = (std::filesystem::path(VESSARYN_TEST_ROOT) / "limit-names.cvm").string();
    ASSERT_EQ(write_disc_image(names, make_sample_names_disc()), "");
    const std::string gallery = (std::filesystem::path(VESSARYN_TEST_ROOT) / "limit-gallery.cvm").string();
    ASSERT_EQ(write_disc_image(gallery, make_sample_gallery_disc()), "");
    struct LimitCase {
        const char* name;
        const std::string& file;
        ConversionMode mode;
        OutputLimits limits;
    };
    const LimitCase cases[] = {
        {"job-bytes-sounds", sounds, MODE_SOUNDS, {65535, 1024, 4 * GIBIBYTE, 0, 600000}},
        {"job-bytes-pictures", gallery, MODE_PICTURES, {65535, 1024, 4 * GIBIBYTE, 0, 200000}},
        {"member-files", gallery, MODE_PICTURES, {7, 1024, 4 * GIBIBYTE, 32, 4 * GIBIBYTE}},
        {"member-bytes", names, MODE_PICTURES, {65535, 0, 100, 32, 4 * GIBIBYTE}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        output_set_limits(c.limits);
        const JobRun one = expect_alike_on_every_count(c.file, c.mode, c.name);
        output_set_limits(OUTPUT_LIMITS);
        // The limit was reached: something of the job is named as skipped, and files still came out.
        EXPECT_GT(one.members_skipped, 0);
        EXPECT_GT(one.files_written, 0);
    }
}

#ifndef _WIN32
// A member whose file cannot take its name at its turn ends there, as on one worker, and the files it
// wrote ahead after that name count for nothing against the job's file limit. NAME000.TM2 takes
// NAME000.BMP, so the pack NAME.PAK's first picture is NAME000~2.BMP, whose path, deep in folders, is
// one byte longer than a path may be (the names are longer than a temporary file's, which goes beside
// them); the members after it must still fit.
TEST(ParallelJob, FilesAfterANameRefusedAtItsTurnCountForNothing) {
    auto job_folder = [](const char* name) { return scratch_folder(std::string("refused-at-turn-") + name); };
    const std::string name(24, 'N');
    std::string folders;
    const size_t name_length = job_folder("a").size() + 1 + (name + "000.BMP").size();
    while (name_length + folders.size() + 31 < PATH_CAPACITY - 1)
        folders += std::string(30, 'F') + "/";
    folders += std::string(PATH_CAPACITY - 1 - name_length - folders.size() - 1, 'G') + "/";
    DiscImage image;
    image.size_position = 0;
    image.packed_folders = true;
    image.members = {
        {folders + name + "000.TM2", build_tim2({make_direct_picture(3, 3, 3, 1, true)})},
        {folders + name + ".PAK", build_pack({build_tim2({make_direct_picture(4, 3, 3, 2, true)}),
                                               build_tim2({make_direct_picture(5, 3, 3, 3, true)}),
                                               build_tim2({make_direct_picture(6, 3, 3, 4, true)})})},
    };
    for (int n = 0; n < 6; n++)
        image.members.push_back(
            {folders + "O" + std::to_string(n) + ".TM2", build_tim2({make_direct_picture(7, 3, 3, 5 + n, true)})});
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "refused-at-turn.cvm").string();
    ASSERT_EQ(write_disc_image(file, image), "");
    if (main_worker.member_buffer == nullptr) {
        ASSERT_TRUE(workspace_setup());  // its start values first
    }
    OutputLimits limits = OUTPUT_LIMITS;
    limits.job_files = 7;  // NAME000.BMP and O0.BMP to O5.BMP; ahead of its turn the pack holds three
    output_set_limits(limits);
    workspace.keep_folders = true;
    const std::string one_folder = job_folder("a");
    const JobRun one = run_job_on_image(file, MODE_PICTURES, one_folder);
    EXPECT_EQ(one.files_written, 7);
    for (int workers : {2, 4, 15}) {
        SCOPED_TRACE(workers);
        const std::string folder = job_folder("b");
        const JobRun run = run_job_on_image(file, MODE_PICTURES, folder, 0, workers);
        EXPECT_TRUE(contents_of(folder) == contents_of(one_folder));
        EXPECT_EQ(run.files_written, one.files_written);
        EXPECT_EQ(run.members_skipped, one.members_skipped);
        EXPECT_EQ(run.result, one.result);
        EXPECT_EQ(run.skips.size(), one.skips.size());
    }
    workspace.keep_folders = false;
    output_set_limits(OUTPUT_LIMITS);
}
#endif

// One pool's workers run image after image, each job as on one worker: sample discs in each mode
// one after another, a stopped job among them.
TEST(ParallelJob, OnePoolRunsImageAfterImageAsOneWorker) {
    const std::set<std::string> cases = {"pictures-png", "names-folders", "names-described", "gallery",
                                         "sounds-described", "voice-raw", "voice-folders"};
    constexpr int WORKERS = 4;
    WorkerPool pool(WORKERS);
    for (const SampleCase& c : SAMPLE_CASES) {
        if (cases.count(c.name) == 0)
            continue;
        SCOPED_TRACE(c.name);
        const std::string file =
            (std::filesystem::path(VESSARYN_TEST_ROOT) / (std::string("pool-") + c.name + ".cvm")).string();
        ASSERT_EQ(write_disc_image(file, c.make()), "");
        workspace.output_format = c.format;
        workspace.keep_folders = c.keep_folders;
        workspace.describe_members = c.describe;
        set_facts_receiver(c.describe ? record_facts : nullptr);
        const std::string one_folder = scratch_folder(std::string("pool-") + c.name + "-1");
        described.clear();
        const JobRun one = run_job_on_image(file, c.mode, one_folder);
        const std::vector<std::string> one_described = described;
        const std::string folder = scratch_folder(std::string("pool-") + c.name);
        described.clear();
        const JobRun run = run_job_on_image(file, c.mode, folder, 0, WORKERS, &pool);
        EXPECT_EQ(described, one_described);
        expect_same_run(run, one);
        EXPECT_TRUE(contents_of(folder) == contents_of(one_folder));
        set_facts_receiver(nullptr);
        workspace.describe_members = false;
        workspace.keep_folders = false;
        workspace.output_format = FORMAT_BMP;
        // A job stopped part of the way leaves the pool's workers ready for the next.
        if (std::string(c.name) == "gallery") {
            const std::string stopped = scratch_folder("pool-stopped");
            EXPECT_EQ(run_job_on_image(file, c.mode, stopped, 40, WORKERS, &pool).result, JOB_STOPPED);
        }
    }
}

// A stop ends the job as on one worker: no file in part, no temporary left, the result says stopped.
TEST(ParallelJob, AStopLeavesNoTemporaryFile) {
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "stop-gallery.cvm").string();
    ASSERT_EQ(write_disc_image(file, make_sample_gallery_disc()), "");
    output_keep_partial_on_stop(false);
    const std::string folder = scratch_folder("parallel-stop");
    const JobRun run = run_job_on_image(file, MODE_PICTURES, folder, 40, 4);
    output_keep_partial_on_stop(true);
    EXPECT_EQ(run.result, JOB_STOPPED);
    EXPECT_EQ(run.files_written, static_cast<int>(contents_of(folder).size()));
    for (const auto& [name, bytes] : contents_of(folder))
        EXPECT_EQ(name.find("~vessaryn-"), std::string::npos) << name;
}

// Members that one worker reads in its own way come out the same: one in memory of its own (larger
// than the member buffer), one past the image's end, one that runs past it.
TEST(ParallelJob, MembersOutsideTheBufferOrTheImageComeOutAsOnOneWorker) {
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "parallel-bounds.cvm").string();
    ASSERT_EQ(write_disc_image(file, make_sample_voice_disc()), "");
    const auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                    static_cast<uint8_t>(v >> 24)};
    };
    const uint64_t entries = AFS_ARCHIVE_OFFSET + 8;
    patch_file(file, entries + 4, le32(MEMBER_BUFFER_BYTES + 1));  // entry 0: its own memory
    patch_file(file, entries + 8, le32(0xFFFFF000));               // entry 1 begins past the image
    patch_file(file, entries + 16 + 4, le32(0xFFFFFFFF));          // entry 2 runs past it
    const JobRun one = expect_alike_on_every_count(file, MODE_SOUNDS, "bounds");
    EXPECT_EQ(one.members_read, 1);
    EXPECT_EQ(one.members_skipped, 2);
}

// Files of an earlier job are replaced whole: each name ends with the bytes of this job's file.
TEST(ParallelJob, FilesOfAnEarlierJobAreReplaced) {
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "replace-gallery.cvm").string();
    ASSERT_EQ(write_disc_image(file, make_sample_gallery_disc()), "");
    const std::string one_folder = scratch_folder("parallel-replace-1");
    run_job_on_image(file, MODE_PICTURES, one_folder);
    const Folder one_files = contents_of(one_folder);
    const std::string folder = scratch_folder("parallel-replace-4");
    for (const auto& entry : std::filesystem::directory_iterator(one_folder))
        std::ofstream(std::filesystem::path(folder) / entry.path().filename(), std::ios::binary) << "an earlier job's";
    const JobRun run = run_job_on_image(file, MODE_PICTURES, folder, 0, 4);
    EXPECT_EQ(run.result, JOB_DONE);
    EXPECT_TRUE(contents_of(folder) == one_files);
}

// The job's byte limit holds at every moment at 15 workers: what they write ahead of the members'
// turn is reserved first, so the folder's files and temporaries together never pass it, and the job
// still ends where it ends on one worker.
TEST(ParallelJob, FilesAndTemporariesNeverPassTheJobsLimit) {
    const std::string file = (std::filesystem::path(VESSARYN_TEST_ROOT) / "in-flight-gallery.cvm").string();
    ASSERT_EQ(write_disc_image(file, make_sample_gallery_disc()), "");
    constexpr uint64_t JOB_LIMIT = 300000;
    output_set_limits({65535, 1024, 4 * GIBIBYTE, 0, JOB_LIMIT});
    const std::string one_folder = scratch_folder("in-flight-1");
    const JobRun one = run_job_on_image(file, MODE_PICTURES, one_folder);
    const std::string folder = scratch_folder("in-flight-15");
    std::atomic<bool> done = false;
    uint64_t most = 0;
    std::thread watcher([&] {
        while (!done) {
            uint64_t bytes = 0;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                const uintmax_t size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
                bytes += error ? 0 : size;
            }
            most = bytes > most ? bytes : most;
        }
    });
    const JobRun run = run_job_on_image(file, MODE_PICTURES, folder, 0, 15);
    done = true;
    watcher.join();
    output_set_limits(OUTPUT_LIMITS);
    EXPECT_LE(most, JOB_LIMIT);
    EXPECT_GT(one.members_skipped, 0);  // the limit was reached
    EXPECT_EQ(run.skips, one.skips);
    EXPECT_EQ(run.files_written, one.files_written);
    EXPECT_TRUE(contents_of(folder) == contents_of(one_folder));
}
