// Buffered writing of the one output file through a temporary file, with honest results and limits.
#include "common/output_file.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/job_commit.h"
#include "common/job_limits.h"
#include "common/output_name.h"
#include "common/platform.h"
#include "common/replaced_file.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "common/written_file.h"

namespace {

constexpr char TEMPORARY_PREFIX[] = "~vessaryn-";
constexpr char TEMPORARY_SUFFIX[] = ".tmp";
// Names tried when a temporary name is taken (a file a process of the same id once left).
constexpr int TEMPORARY_ATTEMPTS = 16;
// What the output side shares between workers: the temporary names. What the job has read and
// written is the committing side's (common/job_limits.h); a worker's own file and member count are
// its OutputState (common/worker.h).
std::atomic<uint32_t> temporary_sequence = 0;

// Said of a path that does not fit PATH_CAPACITY, where no system call could say it.
constexpr char PATH_TOO_LONG[] = "the path would be longer than 1,023 bytes";
static_assert(PATH_CAPACITY == 1024, "PATH_TOO_LONG states the capacity");

// The folders of this job that stale temporaries have been removed from: the output folder at the
// job's start, each member's folder (--folders, raw) before the first file of the job goes into it.
struct CleanFolders {
    std::mutex lock;
    std::unordered_set<std::string> done;
};
CleanFolders clean_folders;

int output_flush(Worker& worker) {
    OutputState& output = worker.output;
    if (output.chunk_used == 0)
        return 0;
    output.content_hash.add(output.chunk, output.chunk_used);
    output.content_bytes += output.chunk_used;
    int result = platform_write_file(worker.output_file, output.chunk, output.chunk_used);
    output.chunk_used = 0;
    return result;
}

bool copy_path(char* destination, const char* path) {
    size_t length = strlen(path);
    if (length >= PATH_CAPACITY)
        return false;
    memcpy(destination, path, length + 1);
    return true;
}

// A new temporary file beside path: its folder, our prefix, this process, a sequence number.
// *too_long: its path would not fit PATH_CAPACITY (no system call failed).
PlatformFile create_temporary(OutputState& output, const char* path, bool* too_long = nullptr) {
    char folder[PATH_CAPACITY];
    directory_of_path(path, folder, sizeof folder);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; attempt++) {
        int length = snprintf(output.temporary_path, PATH_CAPACITY, "%s%s%" PRIu32 "-%" PRIu32 "%s", folder,
                              TEMPORARY_PREFIX, platform_process_id(), ++temporary_sequence,
                              TEMPORARY_SUFFIX);
        if (length < 0 || length >= static_cast<int>(PATH_CAPACITY)) {
            if (too_long != nullptr)
                *too_long = true;
            output.interrupt_slot = -1;
            return INVALID_FILE;
        }
        PlatformFile file = platform_create_removed_on_interrupt(output.temporary_path, &output.interrupt_slot);
        if (file != INVALID_FILE)
            return file;
    }
    output.interrupt_slot = -1;
    return INVALID_FILE;
}

// The end of the file in hand: named as its final path when named is true, else removed.
int finish_temporary(OutputState& output, bool named) {
    int result = named && platform_replace_file(output.temporary_path, output.final_path) == 0 ? 0 : -1;
    if (result < 0)
        platform_remove_file(output.temporary_path);
    platform_forget_on_interrupt(output.interrupt_slot);
    output.interrupt_slot = -1;
    return result;
}

// Whether bytes more may be written: within the member's limit, and the job's as its commit has it
// now; then they count.
bool reserve_bytes(Worker& worker, size_t bytes) {
    OutputState& output = worker.output;
    if (output.member_bytes + bytes > output.member_byte_limit) {
        output.limit_reached = LimitReached::MEMBER_BYTES;
        return false;
    }
    if (!worker.commit->reserve_bytes(worker, bytes)) {
        output.limit_reached = LimitReached::JOB_BYTES;
        return false;
    }
    output.member_bytes += bytes;
    return true;
}

// Whether the member and the job may give one file more: the job then counts it (the member once
// it is whole).
bool file_room(Worker& worker) {
    OutputState& output = worker.output;
    if (output.member_files >= job_ledger().limits.member_files) {
        output.limit_reached = LimitReached::MEMBER_FILES;
        return false;
    }
    if (!reserve_bytes(worker, 0))
        return false;
    if (!worker.commit->reserve_file(worker)) {
        output.limit_reached = LimitReached::JOB_FILES;
        return false;
    }
    return true;
}

void remove_stale_temporary(const char* name, void* folder) {
    uint32_t writer = 0;
    if (!output_is_temporary_name(name, &writer))
        return;
    // This process starts no job while one runs; a writer still running elsewhere keeps its file.
    if (writer != platform_process_id() && platform_process_alive(writer))
        return;
    char path[PATH_CAPACITY];
    if (snprintf(path, sizeof path, "%s%s", static_cast<const char*>(folder), name) < static_cast<int>(sizeof path))
        platform_remove_file(path);
}

// The stale temporaries of the folder of path go, once in this job, before any file of this job is
// made there: every worker that would make one waits here until they are gone.
void clean_folder_once(const char* path) {
    char folder[PATH_CAPACITY];
    directory_of_path(path, folder, sizeof folder);
    if (strcmp(folder, workspace.program_directory) == 0)
        return;  // done at the job's start
    std::lock_guard<std::mutex> guard(clean_folders.lock);
    try {
        if (!clean_folders.done.insert(folder).second)
            return;
    } catch (const std::bad_alloc&) {
        return;  // left to a later job
    }
    platform_list_folder(folder, remove_stale_temporary, folder);
}

// Is c a separator between folders? Not the ":" of a drive.
bool folder_separator(char c) {
    return c == '/' || (c == '\\' && platform_is_separator(c));
}

// A failure outside any worker's file: the job's at once.
void note_job_failure(const char* what, const char* path) {
    char failure[OUTPUT_FAILURE_BYTES];
    describe_failure(failure, what, path);
    job_adopt_failure(failure);
}

// A worker's failure, handed to its commit.
void note_failure(Worker& worker, const char* what, const char* path) {
    describe_failure(worker.output.failure, what, path);
    worker.commit->note_failure(worker);
}

int make_folders(const char* path, size_t from, char* failure) {
    char folder[PATH_CAPACITY];
    for (size_t i = from; path[i] != '\0' && i < PATH_CAPACITY; i++) {
        if (!folder_separator(path[i]) || i == 0 || folder_separator(path[i - 1]))
            continue;
        memcpy(folder, path, i);
        folder[i] = '\0';
        if (platform_make_folder(folder, from == 0) < 0) {
            describe_failure(failure, "cannot make the folder", folder);
            return -1;
        }
    }
    return 0;
}

// The hash of a closed temporary file whose bytes were written over after they were hashed: read
// back through the chunk, which is done with. False when it cannot be read.
bool rehash_written_file(OutputState& output) {
    const PlatformFile file = platform_open_source(output.temporary_path);
    if (file == INVALID_FILE)
        return false;
    output.content_hash.reset();
    uint64_t left = output.content_bytes;
    bool read = true;
    while (left > 0 && read) {
        const size_t take = left < OUTPUT_CHUNK_BYTES ? static_cast<size_t>(left) : OUTPUT_CHUNK_BYTES;
        read = platform_read(file, output.chunk, take) == 0;
        output.content_hash.add(output.chunk, take);
        left -= take;
    }
    platform_close_file(file);
    return read;
}

}  // namespace

void output_set_limits(const OutputLimits& limits) {
    // Until the next job or member begins, nothing is counted against them.
    job_set_limits(limits);
    OutputState& output = main_worker.output;
    output.member_byte_limit = UINT64_MAX;
    output.member_bytes = 0;
    output.member_files = 0;
    output.limit_reached = LimitReached::NONE;
}

bool output_is_temporary_name(const char* name, uint32_t* process) {
    const size_t prefix = sizeof TEMPORARY_PREFIX - 1;
    if (strncmp(name, TEMPORARY_PREFIX, prefix) != 0)
        return false;
    const char* at = name + prefix;
    uint64_t id = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9' && digits < 10; at++, digits++)
        id = id * 10 + static_cast<uint64_t>(*at - '0');
    if (digits == 0 || id > UINT32_MAX || *at++ != '-')
        return false;
    digits = 0;
    for (; *at >= '0' && *at <= '9' && digits < 10; at++)
        digits++;
    if (digits == 0 || strcmp(at, TEMPORARY_SUFFIX) != 0)
        return false;
    if (process != nullptr)
        *process = static_cast<uint32_t>(id);
    return true;
}

void output_begin_job(int64_t image_size) {
    job_begin(image_size);
    main_worker.output.limit_reached = LimitReached::NONE;
    {
        std::lock_guard<std::mutex> guard(clean_folders.lock);
        clean_folders.done.clear();
    }
    // A job that only describes writes nothing, and leaves the folder as it is.
    if (!workspace.describe_members)
        platform_list_folder(workspace.program_directory, remove_stale_temporary, workspace.program_directory);
}

bool output_begin_member(Worker& worker, uint64_t member_size) {
    OutputState& output = worker.output;
    output.member_size = member_size;
    output.member_byte_limit = job_member_byte_limit(member_size);
    output.member_bytes = 0;
    output.member_files = 0;
    output.limit_reached = LimitReached::NONE;
    return worker.commit->begin_member(worker, member_size);
}

int output_end_member(Worker& worker, int converted) {
    if (converted >= 0 || workspace.stop_requested)
        return converted;
    const OutputState& output = worker.output;
    switch (output.limit_reached) {
    case LimitReached::MEMBER_FILES:
        return report_skip(worker, -1, "the rest, past %" PRIu32 " files: the most one member may give",
                           output.member_files);
    case LimitReached::MEMBER_BYTES:
        return report_skip(worker, -1, "the rest, past %" PRIu64 " bytes of files: the most a member of %" PRIu64
                           " bytes may give", output.member_byte_limit, output.member_size);
    case LimitReached::JOB_FILES:
        return report_skip(worker, -1, "the rest, past %" PRIu64 " files in this job: the most one job may give",
                           job_ledger().file_limit);
    case LimitReached::JOB_BYTES:
        return report_skip(worker, -1, "the rest, past %" PRIu64 " bytes of files in this job: the most an image of %"
                           PRIu64 " bytes may give", job_ledger().byte_limit, job_ledger().image_bytes);
    case LimitReached::NAME:
        return report_skip(worker, -1, "%s", output.failure);
    case LimitReached::NONE:
        break;
    }
    return converted;
}

void output_note_writer_refusal(Worker& worker, const char* reason) {
    OutputState& output = worker.output;
    if (snprintf(output.failure, sizeof output.failure, "cannot write %s: %s", output.final_path, reason) < 0)
        output.failure[0] = '\0';
    worker.commit->note_failure(worker);
}

int output_refuse_name(Worker& worker, const char* what, const char* path, const char* reason) {
    OutputState& output = worker.output;
    if (reason == nullptr)
        describe_failure(output.failure, what, path);
    else if (snprintf(output.failure, sizeof output.failure, "%s %s: %s", what, path, reason) < 0)
        output.failure[0] = '\0';
    output.limit_reached = LimitReached::NAME;
    return -1;
}

int output_make_folders(const char* path, size_t from) {
    char failure[OUTPUT_FAILURE_BYTES] = {};
    const int made = make_folders(path, from, failure);
    if (made < 0)
        job_adopt_failure(failure);
    return made;
}

void output_set_facts(Worker& worker, const WrittenFacts& facts) {
    worker.output.facts = facts;
}

int output_create(Worker& worker, const char* path) {
    OutputState& output = worker.output;
    output.facts = {};
    if (workspace.stop_requested)
        return -1;
    if (!copy_path(output.final_path, path))
        return output_refuse_name(worker, "cannot write a file in", workspace.program_directory, PATH_TOO_LONG);
    if (!file_room(worker))
        return -1;
    // A folder of the member that cannot be made is the member's fault, whatever the reason.
    if (make_folders(path, strlen(workspace.program_directory), output.failure) < 0) {
        output.limit_reached = LimitReached::NAME;
        return -1;
    }
    clean_folder_once(path);
    bool too_long = false;
    worker.output_file = create_temporary(output, path, &too_long);
    if (worker.output_file == INVALID_FILE) {
        if (too_long)
            return output_refuse_name(worker, "cannot create a file beside", path, PATH_TOO_LONG);
        if (platform_name_refused())
            return output_refuse_name(worker, "cannot create a file beside", path);
        note_failure(worker, "cannot create a file beside", path);
        return -1;
    }
    output.chunk_used = 0;
    output.failed = false;
    output.content_hash.reset();
    output.content_bytes = 0;
    output.rewritten = false;
    return 0;
}

int output_count_file(Worker& worker) {
    if (!file_room(worker))
        return -1;
    worker.output.member_files++;
    return 0;
}

int output_write(Worker& worker, const void* data, size_t bytes) {
    OutputState& output = worker.output;
    if (output.failed || workspace.stop_requested || worker.output_file == INVALID_FILE ||
        !reserve_bytes(worker, bytes)) {
        output.failed = true;
        return -1;
    }
    const uint8_t* from = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        size_t room = OUTPUT_CHUNK_BYTES - output.chunk_used;
        size_t take = bytes < room ? bytes : room;
        memcpy(output.chunk + output.chunk_used, from, take);
        output.chunk_used += take;
        from += take;
        bytes -= take;
        if (output.chunk_used == OUTPUT_CHUNK_BYTES && output_flush(worker) < 0) {
            note_failure(worker, "cannot write", output.final_path);
            output.failed = true;
            return -1;
        }
    }
    return 0;
}

int output_rewrite_at(Worker& worker, uint64_t offset, const void* data, size_t bytes) {
    OutputState& output = worker.output;
    if (output.failed || workspace.stop_requested || worker.output_file == INVALID_FILE)
        return -1;
    if (output_flush(worker) < 0 || platform_write_at(worker.output_file, offset, data, bytes) < 0) {
        note_failure(worker, "cannot write", output.final_path);
        output.failed = true;
        return -1;
    }
    output.rewritten = true;
    return 0;
}

int output_close(Worker& worker, bool failed) {
    OutputState& output = worker.output;
    if (worker.output_file == INVALID_FILE)
        return -1;
    bool stopped = workspace.stop_requested;
    // What was written before a stop still reaches the file.
    if (output_flush(worker) < 0) {
        note_failure(worker, "cannot write", output.final_path);
        output.failed = true;
    }
    // A file that may still come out whole: the file it replaces may be held open for its commit.
    const PlatformFile replaced =
        !stopped && !failed && !output.failed ? worker.commit->hold_replaced(worker) : INVALID_FILE;
    bool closed = platform_finish_file(worker.output_file) == 0;
    if (!closed)
        note_failure(worker, "cannot write", output.final_path);
    worker.output_file = INVALID_FILE;
    if (closed && !stopped && !failed && !output.failed && output.rewritten && !rehash_written_file(output)) {
        note_failure(worker, "cannot read back", output.temporary_path);
        closed = false;
    }
    if (stopped) {
        close_replaced_file(replaced);
        finish_temporary(output, worker.commit->keeps_cut_files());
        return -1;
    }
    if (failed || output.failed || !closed) {
        close_replaced_file(replaced);
        finish_temporary(output, false);
        return -1;
    }
    // The file is handed over whole, or goes: memory that cannot be had for its names leaves no temporary.
    HeldFile whole;
    try {
        whole = {output.temporary_path, output.final_path, output.facts, output.interrupt_slot, replaced,
                 {worker.file_role, output.content_bytes, output.content_hash.digest(), worker.member_hash}};
    } catch (const std::bad_alloc&) {
        close_replaced_file(replaced);
        finish_temporary(output, false);
        throw;
    }
    output.interrupt_slot = -1;
    if (worker.commit->file_made_whole(worker, std::move(whole)) < 0)
        return -1;
    output.member_files++;
    return 0;
}

namespace {

// bytes into a new temporary file beside path (registered for removal on an interrupt), renamed to
// path once closed whole (true); the temporary goes otherwise. output's paths and slot are used. note: each
// failure becomes the job's (job_failure), with the system's reason as it failed; *problem: a page's
// own words for it.
bool write_through_temporary(OutputState& output, const char* path, const void* data, size_t bytes, bool note,
                                  const char** problem) {
    *problem = "cannot be made";
    if (workspace.stop_requested) {
        *problem = "not written: the job was stopped";
        return false;
    }
    if (!copy_path(output.final_path, path))
        return false;
    bool too_long = false;
    const PlatformFile file = create_temporary(output, path, &too_long);
    if (file == INVALID_FILE) {
        if (!note)
            return false;
        if (too_long)
            job_adopt_failure((std::string("cannot create a file beside ") + path + ": " + PATH_TOO_LONG).c_str());
        else
            note_job_failure("cannot create a file beside", path);
        return false;
    }
    bool whole = platform_write_file(file, data, bytes) == 0;
    if (!whole && note)
        note_job_failure("cannot write", path);
    if (platform_finish_file(file) != 0 && whole) {
        if (note)
            note_job_failure("cannot write", path);
        whole = false;
    }
    *problem = "cannot be written whole";
    if (finish_temporary(output, whole) < 0) {
        if (whole) {
            *problem = "cannot be put in place";
            if (note)
                note_job_failure("cannot give its name to", path);
        }
        return false;
    }
    return true;
}

}  // namespace

int output_write_whole(Worker& worker, const char* path, const void* data, size_t bytes) {
    const char* problem = nullptr;
    if (worker.output_file != INVALID_FILE ||
        !write_through_temporary(worker.output, path, data, bytes, true, &problem))
        return -1;
    return 0;
}

std::string output_write_page(const std::string& path, const std::string& page) {
    // Paths and a slot of its own: the job's worker may still hold a file.
    const std::unique_ptr<OutputState> own = std::make_unique<OutputState>();
    const char* problem = nullptr;
    if (write_through_temporary(*own, path.c_str(), page.data(), page.size(), false, &problem))
        return {};
    return problem;
}

const char* output_failure() {
    return job_failure();
}

void output_abandon(Worker& worker) {
    if (worker.output_file == INVALID_FILE)
        return;
    output_flush(worker);
    platform_finish_file(worker.output_file);
    worker.output_file = INVALID_FILE;
    finish_temporary(worker.output, worker.commit->keeps_cut_files());
}

int output_claim_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity, bool follows) {
    OutputName name;
    if (make_output_name(worker, base_name, picture_index, extension, name, follows) < 0 ||
        worker.commit->claim_name(worker, name, path, capacity) < 0)
        return output_refuse_path(worker);
    return 0;
}

int output_claim_raw_path(Worker& worker, const char* file_name, const char* more_extension, char* path,
                          size_t capacity) {
    OutputName name;
    make_raw_output_name(worker, file_name, more_extension, name);
    if (worker.commit->claim_name(worker, name, path, capacity) < 0)
        return output_refuse_path(worker);
    return 0;
}

int output_refuse_path(Worker& worker) {
    return output_refuse_name(worker, "cannot name a file in", workspace.program_directory, PATH_TOO_LONG);
}
