// Buffered writing of the one output file through a temporary file, with honest results and limits.
#include "common/output_file.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "common/written_file.h"
#include "picture/output_path.h"

namespace {

constexpr char TEMPORARY_PREFIX[] = "~vessaryn-";
constexpr char TEMPORARY_SUFFIX[] = ".tmp";
// Names tried when a temporary name is taken (a file a process of the same id once left).
constexpr int TEMPORARY_ATTEMPTS = 16;
// Files that held files will replace, held open at once (platform_prepare_replace): far below any
// system's limit of open files.
constexpr int REPLACED_HELD_MOST = 256;

// What the output side shares between workers: the limits, what the job has read and written, the
// temporary names, the failure that ended the job. A worker's own file and member count are its
// OutputState (common/worker.h).
struct OutputJob {
    OutputLimits limits = OUTPUT_LIMITS;
    bool keep_partial_on_stop = true;
    std::atomic<uint32_t> temporary_sequence = 0;
    std::atomic<int> replaced_held = 0;
    char failure[OUTPUT_FAILURE_BYTES] = {};  // the last write that failed: what, where, why
    uint64_t image_bytes = 0;
    uint64_t job_byte_limit = UINT64_MAX;
    uint64_t job_bytes = 0;
    uint64_t job_read_limit = UINT64_MAX;
    uint64_t job_read_bytes = 0;  // the sizes of the members begun in this job
    bool job_spent = false;  // a write was refused at the job's limit
};

OutputJob job;

uint64_t scaled_limit(uint64_t size, uint64_t factor, uint64_t floor) {
    uint64_t scaled = factor != 0 && size > UINT64_MAX / factor ? UINT64_MAX : size * factor;
    return scaled > floor ? scaled : floor;
}

int output_flush(Worker& worker) {
    OutputState& output = worker.output;
    if (output.chunk_used == 0)
        return 0;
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
PlatformFile create_temporary(OutputState& output, const char* path) {
    char folder[PATH_CAPACITY];
    directory_of_path(path, folder, sizeof folder);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; attempt++) {
        int length = snprintf(output.temporary_path, PATH_CAPACITY, "%s%s%" PRIu32 "-%" PRIu32 "%s", folder,
                              TEMPORARY_PREFIX, platform_process_id(), ++job.temporary_sequence,
                              TEMPORARY_SUFFIX);
        if (length < 0 || length >= static_cast<int>(PATH_CAPACITY))
            return INVALID_FILE;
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

// The file that the worker's file will replace, held open for the member's turn
// (platform_prepare_replace), while fewer than REPLACED_HELD_MOST are.
PlatformFile hold_replaced(Worker& worker) {
    if (job.replaced_held++ >= REPLACED_HELD_MOST) {
        job.replaced_held--;
        return INVALID_FILE;
    }
    const PlatformFile replaced = platform_prepare_replace(worker.output_file, worker.output.final_path);
    if (replaced == INVALID_FILE)
        job.replaced_held--;
    return replaced;
}

bool within_limits(const Worker& worker, OutputState& output, size_t bytes) {
    if (output.member_bytes + bytes > output.member_byte_limit) {
        output.limit_reached = LimitReached::MEMBER_BYTES;
        return false;
    }
    // A worker of a parallel job leaves the job's limit to the member's turn.
    if (!worker.commit_in_order && (job.job_spent || job.job_bytes + bytes > job.job_byte_limit)) {
        output.limit_reached = LimitReached::JOB_BYTES;
        job.job_spent = true;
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

// Is c a separator between folders? Not the ":" of a drive.
bool folder_separator(char c) {
    return c == '/' || (c == '\\' && platform_is_separator(c));
}

// Notes what failed, on which path, and the system's reason, at once (later calls change the reason).
void note_failure(char* failure, const char* what, const char* path) {
    char reason[256];
    platform_error_text(reason, sizeof reason);
    // A text cut short still names the failure; the path is never longer than PATH_CAPACITY.
    if (snprintf(failure, OUTPUT_FAILURE_BYTES, "%s %s: %s", what, path, reason) < 0)
        failure[0] = '\0';
}

// A worker's failure; a worker of a parallel job hands it to the job at the member's turn.
void note_failure(Worker& worker, const char* what, const char* path) {
    note_failure(worker.output.failure, what, path);
    if (!worker.commit_in_order)
        memcpy(job.failure, worker.output.failure, OUTPUT_FAILURE_BYTES);
}

int make_folders(const char* path, size_t from, char* failure) {
    char folder[PATH_CAPACITY];
    for (size_t i = from; path[i] != '\0' && i < PATH_CAPACITY; i++) {
        if (!folder_separator(path[i]) || i == 0 || folder_separator(path[i - 1]))
            continue;
        memcpy(folder, path, i);
        folder[i] = '\0';
        if (platform_make_folder(folder, from == 0) < 0) {
            note_failure(failure, "cannot make the folder", folder);
            return -1;
        }
    }
    return 0;
}


}  // namespace

void output_set_limits(const OutputLimits& limits) {
    job.limits = limits;
    // Until the next job or member begins, nothing is counted against them.
    job.job_byte_limit = UINT64_MAX;
    job.job_bytes = 0;
    job.job_read_limit = UINT64_MAX;
    job.job_read_bytes = 0;
    job.job_spent = false;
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
    job.image_bytes = image_size > 0 ? static_cast<uint64_t>(image_size) : 0;
    job.job_byte_limit = scaled_limit(job.image_bytes, job.limits.job_factor, job.limits.job_floor_bytes);
    job.job_bytes = 0;
    job.job_read_limit = scaled_limit(job.image_bytes, job.limits.job_read_factor, 0);
    job.job_read_bytes = 0;
    job.job_spent = false;
    main_worker.output.limit_reached = LimitReached::NONE;
    job.failure[0] = '\0';
    // A job that only describes writes nothing, and leaves the folder as it is.
    if (!workspace.describe_members)
        platform_list_folder(workspace.program_directory, remove_stale_temporary, workspace.program_directory);
}

bool output_begin_member(Worker& worker, uint64_t member_size) {
    OutputState& output = worker.output;
    output.member_size = member_size;
    output.member_byte_limit = scaled_limit(member_size, job.limits.member_factor, job.limits.member_floor_bytes);
    output.member_bytes = 0;
    output.member_files = 0;
    output.limit_reached = LimitReached::NONE;
    // A worker of a parallel job leaves the job's limits to the member's turn.
    if (worker.commit_in_order)
        return true;
    if (!output_may_read(member_size)) {
        report_skip(worker, -1, "its %" PRIu64 " bytes would make the members of this job more than %" PRIu64
                    " times the image's %" PRIu64 " bytes", member_size, job.limits.job_read_factor,
                    job.image_bytes);
        return false;
    }
    job.job_read_bytes += member_size;
    if (job.job_bytes < job.job_byte_limit && !job.job_spent)
        return true;
    report_skip(worker, -1, "%" PRIu64 " bytes of files in this job: the most an image of %" PRIu64 " bytes may give",
                job.job_byte_limit, job.image_bytes);
    return false;
}

bool output_may_read(uint64_t member_bytes) {
    return member_bytes <= job.job_read_limit - std::min(job.job_read_bytes, job.job_read_limit);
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
    case LimitReached::JOB_BYTES:
        return report_skip(worker, -1, "the rest, past %" PRIu64 " bytes of files in this job: the most an image of %"
                           PRIu64 " bytes may give", job.job_byte_limit, job.image_bytes);
    case LimitReached::NONE:
        break;
    }
    return converted;
}

void output_keep_partial_on_stop(bool keep) {
    job.keep_partial_on_stop = keep;
}

int output_make_folders(const char* path, size_t from) {
    return make_folders(path, from, job.failure);
}

int output_create(Worker& worker, const char* path) {
    OutputState& output = worker.output;
    if (workspace.stop_requested || !copy_path(output.final_path, path))
        return -1;
    if (output.member_files >= job.limits.member_files) {
        output.limit_reached = LimitReached::MEMBER_FILES;
        return -1;
    }
    if (!within_limits(worker, output, 0))
        return -1;
    if (make_folders(path, strlen(workspace.program_directory), output.failure) < 0) {
        if (!worker.commit_in_order)
            memcpy(job.failure, output.failure, OUTPUT_FAILURE_BYTES);
        return -1;
    }
    worker.output_file = create_temporary(output, path);
    if (worker.output_file == INVALID_FILE) {
        note_failure(worker, "cannot create a file beside", path);
        return -1;
    }
    output.chunk_used = 0;
    output.failed = false;
    return 0;
}

int output_write(Worker& worker, const void* data, size_t bytes) {
    OutputState& output = worker.output;
    if (output.failed || workspace.stop_requested || worker.output_file == INVALID_FILE ||
        !within_limits(worker, output, bytes)) {
        output.failed = true;
        return -1;
    }
    output.member_bytes += bytes;
    if (!worker.commit_in_order)
        job.job_bytes += bytes;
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
    // The rename at the member's turn then has nothing to write, nor to free.
    const PlatformFile replaced =
        worker.commit_in_order && !stopped && !output.failed ? hold_replaced(worker) : INVALID_FILE;
    bool closed = platform_finish_file(worker.output_file) == 0;
    if (!closed)
        note_failure(worker, "cannot write", output.final_path);
    worker.output_file = INVALID_FILE;
    // A parallel job's partial file has no name of its own yet: it goes.
    if (stopped) {
        finish_temporary(output, job.keep_partial_on_stop && !worker.commit_in_order);
        return -1;
    }
    const bool whole = !failed && !output.failed && closed;
    if (worker.commit_in_order && whole) {
        MemberEvent held = {MemberEvent::FILE, output.temporary_path};
        held.picture = written_picture_of(worker);
        held.interrupt_slot = output.interrupt_slot;
        held.replaced = replaced;
        output.interrupt_slot = -1;
        worker.member_events.push_back(held);
        output.member_files++;
        return 0;
    }
    output_close_replaced(replaced);
    if (finish_temporary(output, whole) < 0) {
        if (whole)
            note_failure(worker, "cannot give its name to", output.final_path);
        return -1;
    }
    workspace.files_written++;
    output.member_files++;
    report_written_file(worker, output.final_path);
    return 0;
}

int output_write_whole(Worker& worker, const char* path, const void* data, size_t bytes) {
    OutputState& output = worker.output;
    if (workspace.stop_requested || worker.output_file != INVALID_FILE || !copy_path(output.final_path, path))
        return -1;
    const PlatformFile file = create_temporary(output, path);
    if (file == INVALID_FILE) {
        note_failure(job.failure, "cannot create a file beside", path);
        return -1;
    }
    bool whole = platform_write_file(file, data, bytes) == 0;
    if (!whole)
        note_failure(job.failure, "cannot write", path);
    if (platform_finish_file(file) != 0 && whole) {
        note_failure(job.failure, "cannot write", path);
        whole = false;
    }
    if (finish_temporary(output, whole) < 0) {
        if (whole)
            note_failure(job.failure, "cannot give its name to", path);
        return -1;
    }
    return 0;
}

const char* output_failure() {
    return job.failure;
}

void output_abandon(Worker& worker) {
    if (worker.output_file == INVALID_FILE)
        return;
    output_flush(worker);
    platform_finish_file(worker.output_file);
    worker.output_file = INVALID_FILE;
    finish_temporary(worker.output, job.keep_partial_on_stop && !worker.commit_in_order);
}

int output_claim_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity) {
    if (!worker.commit_in_order)
        return claim_output_path(worker, base_name, picture_index, extension, path, capacity);
    // The temporary goes beside the name; the name itself is claimed at the member's turn.
    if (make_output_path(worker, base_name, picture_index, extension, path, capacity) < 0)
        return -1;
    MemberEvent claim = {MemberEvent::CLAIM, base_name};
    claim.number = picture_index;
    claim.extension = extension;
    worker.member_events.push_back(claim);
    return 0;
}

int output_claim_raw_path(Worker& worker, const char* file_name, const char* more_extension, char* path,
                          size_t capacity) {
    if (!worker.commit_in_order)
        return claim_raw_output_path(worker, file_name, more_extension, path, capacity);
    if (make_raw_output_path(worker, file_name, more_extension, path, capacity) < 0)
        return -1;
    MemberEvent claim = {MemberEvent::RAW_CLAIM, file_name};
    claim.extension = more_extension;
    worker.member_events.push_back(claim);
    return 0;
}

JobRoom output_job_room(uint64_t member_size, uint64_t member_bytes) {
    if (!output_may_read(member_size) || job.job_spent || job.job_bytes >= job.job_byte_limit)
        return JobRoom::SPENT;
    return member_bytes > job.job_byte_limit - job.job_bytes ? JobRoom::CROSSED : JobRoom::FITS;
}

void output_count_member(uint64_t member_size, uint64_t member_bytes) {
    job.job_read_bytes += member_size;
    job.job_bytes += member_bytes;
}

void output_adopt_failure(const char* failure) {
    snprintf(job.failure, sizeof job.failure, "%s", failure);
}

int output_commit_held(const MemberEvent& held, const char* final_path) {
    const int result = platform_replace_file(held.text.c_str(), final_path) == 0 ? 0 : -1;
    if (result < 0) {
        note_failure(job.failure, "cannot give its name to", final_path);
        platform_remove_file(held.text.c_str());
    }
    platform_forget_on_interrupt(held.interrupt_slot);
    return result;
}

void output_close_replaced(PlatformFile replaced) {
    if (replaced == INVALID_FILE)
        return;
    platform_close_file(replaced);
    job.replaced_held--;
}

void output_discard_held(const MemberEvent& held) {
    platform_remove_file(held.text.c_str());
    platform_forget_on_interrupt(held.interrupt_slot);
}
