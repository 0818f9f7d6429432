// The job fixture: one workspace for the test program, a message receiver that records progress.
#include "disc/job_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/job_progress.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/parallel_job.h"
#include "common/output_name.h"

namespace {

// These three variables are shared by the receivers below and the functions that install them. A
// run clears both lists before its job starts, the job's callbacks append to them, and the run
// copies them into its JobRun, so each result holds one run's events.
std::vector<Progress> recorded;
std::vector<std::string> recorded_skips;
int stop_at = 0;

void record_skip(const char* member_path, int picture_number, const char* reason) {
    std::string line = member_path;
    // A picture number of 0 or less is left out: "A.TM2", 2 and "bad" give "A.TM2: picture 2:
    // bad", while 0 gives "A.TM2: bad".
    if (picture_number > 0)
        line += ": picture " + std::to_string(picture_number);
    recorded_skips.push_back(line + ": " + reason);
}

void record_progress(const JobProgress& progress) {
    if (progress.part_whole != 0)
        return;  // a member's own progress
    recorded.push_back({progress.members_done, progress.members_total});
    // The stop counts reports, not finished members. The first report has 0 members done, so a
    // stop_at of 2 raises the flag at the report of 1 done. Zero means no stop.
    if (stop_at > 0 && static_cast<int>(recorded.size()) == stop_at)
        workspace.stop_requested = true;
}

}  // namespace

// Anything left under this name by an earlier call is deleted. The returned path ends in a
// separator, so callers can append a file name directly.
std::string scratch_folder(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(VESSARYN_TEST_ROOT) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string text = folder.string();
    return text + static_cast<char>(std::filesystem::path::preferred_separator);
}

// A given pool takes precedence and workers is then ignored; otherwise 1 runs the plain job and
// other counts the parallel one.
JobRun run_job_on_image(const std::string& file, ConversionMode mode, const std::string& output_folder, int stop_after,
                        int workers, WorkerPool* pool) {
    if (main_worker.member_buffer == nullptr) {
        EXPECT_TRUE(workspace_setup());
    }
    std::string folder = output_folder.empty() ? scratch_folder("job-output") : output_folder;
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", folder.c_str());
    workspace.conversion_mode = mode;
    workspace.stop_requested = false;
    workspace.source_file = platform_open_source(file.c_str());
    EXPECT_NE(workspace.source_file, INVALID_FILE) << file;
    recorded.clear();
    recorded_skips.clear();
    set_skip_receiver(record_skip);
    stop_at = stop_after;
    set_progress_receiver(record_progress);

    JobRun run;
    run.result = pool != nullptr ? pool->run_job() : workers == 1 ? run_conversion_job() : run_parallel_job(workers);
    run.progress = recorded;
    run.members_read = workspace.members_read;
    run.files_written = workspace.files_written;
    run.members_skipped = workspace.members_skipped;
    run.skips = recorded_skips;

    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    // The workspace outlives the run, so a stop raised here must not carry over into the next user
    // of it.
    workspace.stop_requested = false;
    set_progress_receiver(nullptr);
    return run;
}

JobRun run_job(const DiscImage& image, const std::string& file, ConversionMode mode, const std::string& output_folder,
               int stop_after) {
    std::string path = (std::filesystem::path(VESSARYN_TEST_ROOT) / file).string();
    std::string problem = write_disc_image(path, image);
    EXPECT_EQ(problem, "");
    return run_job_on_image(path, mode, output_folder, stop_after);
}

void patch_file(const std::string& file, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // Opening for both reading and writing keeps the rest of the image; writing alone would
    // truncate it.
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(f) << file;
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f);
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The counts start at 0 and end one short of members: counting(2, 5) gives {0, 5} and {1, 5}.
std::vector<Progress> counting(uint32_t members, uint32_t total) {
    std::vector<Progress> p;
    for (uint32_t i = 0; i < members; i++)
        p.push_back({i, total});
    return p;
}

// Prepares the workspace for converting pictures without running a job, so it does by hand what a
// test would otherwise get from one.
std::string picture_output(const std::string& name) {
    if (main_worker.member_buffer == nullptr) {
        EXPECT_TRUE(workspace_setup());
    }
    std::string folder = scratch_folder(name);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", folder.c_str());
    workspace.conversion_mode = MODE_PICTURES;
    workspace.output_format = FORMAT_BMP;
    set_progress_receiver(nullptr);
    // Names given out earlier would otherwise make a repeated name come out with a suffix such as
    // "~2".
    output_names_clear();
    recorded_skips.clear();
    set_skip_receiver(record_skip);
    snprintf(main_worker.member.path, sizeof main_worker.member.path, "%s", "MEMBER");
    return folder;
}

std::vector<std::string> skips_reported() {
    return recorded_skips;
}
