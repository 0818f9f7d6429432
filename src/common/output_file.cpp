// Buffered writing of the one output file through a temporary file, with honest results and limits.
#include "common/output_file.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/platform.h"
#include "common/skip_report.h"
#include "common/workspace.h"
#include "common/written_file.h"

namespace {

// Whole 64 KiB pieces reach the system, so a BMP is not hundreds of small writes.
constexpr size_t OUTPUT_CHUNK_BYTES = 64 * 1024;
constexpr char TEMPORARY_PREFIX[] = "~vessaryn-";
constexpr char TEMPORARY_SUFFIX[] = ".tmp";
// Names tried when a temporary name is taken (a file a process of the same id once left).
constexpr int TEMPORARY_ATTEMPTS = 16;

enum class LimitReached { NONE, MEMBER_FILES, MEMBER_BYTES, JOB_BYTES };

// Everything the output side keeps between calls: one file in hand, and what the job and the member
// in hand have written so far.
struct OutputState {
    uint8_t chunk[OUTPUT_CHUNK_BYTES];
    size_t chunk_used = 0;
    bool failed = false;
    char final_path[PATH_CAPACITY] = {};
    char failure[PATH_CAPACITY + 256] = {};  // the last write that failed: what, where, why
    char temporary_path[PATH_CAPACITY] = {};
    uint32_t temporary_sequence = 0;
    bool keep_partial_on_stop = true;

    OutputLimits limits = OUTPUT_LIMITS;
    uint64_t image_bytes = 0;
    uint64_t job_byte_limit = UINT64_MAX;
    uint64_t job_bytes = 0;
    uint64_t job_read_limit = UINT64_MAX;
    uint64_t job_read_bytes = 0;  // the sizes of the members begun in this job
    bool job_spent = false;  // a write was refused at the job's limit
    uint64_t member_size = 0;
    uint64_t member_byte_limit = UINT64_MAX;
    uint64_t member_bytes = 0;
    uint32_t member_files = 0;
    LimitReached limit_reached = LimitReached::NONE;
};

OutputState output;

uint64_t scaled_limit(uint64_t size, uint64_t factor, uint64_t floor) {
    uint64_t scaled = factor != 0 && size > UINT64_MAX / factor ? UINT64_MAX : size * factor;
    return scaled > floor ? scaled : floor;
}

int output_flush() {
    if (output.chunk_used == 0)
        return 0;
    int result = platform_write_file(workspace.output_file, output.chunk, output.chunk_used);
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
PlatformFile create_temporary(const char* path) {
    char folder[PATH_CAPACITY];
    directory_of_path(path, folder, sizeof folder);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; attempt++) {
        int length = snprintf(output.temporary_path, PATH_CAPACITY, "%s%s%" PRIu32 "-%" PRIu32 "%s", folder,
                              TEMPORARY_PREFIX, platform_process_id(), ++output.temporary_sequence,
                              TEMPORARY_SUFFIX);
        if (length < 0 || length >= static_cast<int>(PATH_CAPACITY))
            return INVALID_FILE;
        // Registered first, so an interrupt just after the file appears still removes it.
        platform_remove_on_interrupt(output.temporary_path);
        PlatformFile file = platform_create_new_file(output.temporary_path);
        if (file != INVALID_FILE)
            return file;
    }
    platform_remove_on_interrupt(nullptr);
    return INVALID_FILE;
}

// The end of the file in hand: named as its final path when named is true, else removed.
int finish_temporary(bool named) {
    int result = named && platform_replace_file(output.temporary_path, output.final_path) == 0 ? 0 : -1;
    if (result < 0)
        platform_remove_file(output.temporary_path);
    platform_remove_on_interrupt(nullptr);
    return result;
}

bool within_limits(size_t bytes) {
    if (output.member_bytes + bytes > output.member_byte_limit) {
        output.limit_reached = LimitReached::MEMBER_BYTES;
        return false;
    }
    if (output.job_spent || output.job_bytes + bytes > output.job_byte_limit) {
        output.limit_reached = LimitReached::JOB_BYTES;
        output.job_spent = true;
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

// Notes what failed, on which path, and the system's reason, at once (later calls change the reason).
void note_failure(const char* what, const char* path) {
    char reason[256];
    platform_error_text(reason, sizeof reason);
    // A text cut short still names the failure; the path is never longer than PATH_CAPACITY.
    if (snprintf(output.failure, sizeof output.failure, "%s %s: %s", what, path, reason) < 0)
        output.failure[0] = '\0';
}

// Is c a separator between folders? Not the ":" of a drive.
bool folder_separator(char c) {
    return c == '/' || (c == '\\' && platform_is_separator(c));
}

}  // namespace

void output_set_limits(const OutputLimits& limits) {
    output.limits = limits;
    // Until the next job or member begins, nothing is counted against them.
    output.job_byte_limit = UINT64_MAX;
    output.job_bytes = 0;
    output.job_read_limit = UINT64_MAX;
    output.job_read_bytes = 0;
    output.job_spent = false;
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
    output.image_bytes = image_size > 0 ? static_cast<uint64_t>(image_size) : 0;
    output.job_byte_limit = scaled_limit(output.image_bytes, output.limits.job_factor, output.limits.job_floor_bytes);
    output.job_bytes = 0;
    output.job_read_limit = scaled_limit(output.image_bytes, output.limits.job_read_factor, 0);
    output.job_read_bytes = 0;
    output.job_spent = false;
    output.limit_reached = LimitReached::NONE;
    output.failure[0] = '\0';
    // A job that only describes writes nothing, and leaves the folder as it is.
    if (!workspace.describe_members)
        platform_list_folder(workspace.program_directory, remove_stale_temporary, workspace.program_directory);
}

bool output_begin_member(uint64_t member_size) {
    output.member_size = member_size;
    output.member_byte_limit =
        scaled_limit(member_size, output.limits.member_factor, output.limits.member_floor_bytes);
    output.member_bytes = 0;
    output.member_files = 0;
    output.limit_reached = LimitReached::NONE;
    if (member_size > output.job_read_limit - std::min(output.job_read_bytes, output.job_read_limit)) {
        report_skip(-1, "its %" PRIu64 " bytes would make the members of this job more than %" PRIu64
                    " times the image's %" PRIu64 " bytes", member_size, output.limits.job_read_factor,
                    output.image_bytes);
        return false;
    }
    output.job_read_bytes += member_size;
    if (output.job_bytes < output.job_byte_limit && !output.job_spent)
        return true;
    report_skip(-1, "%" PRIu64 " bytes of files in this job: the most an image of %" PRIu64 " bytes may give",
                output.job_byte_limit, output.image_bytes);
    return false;
}

int output_end_member(int converted) {
    if (converted >= 0 || workspace.stop_requested)
        return converted;
    switch (output.limit_reached) {
    case LimitReached::MEMBER_FILES:
        return report_skip(-1, "the rest, past %" PRIu32 " files: the most one member may give", output.member_files);
    case LimitReached::MEMBER_BYTES:
        return report_skip(-1, "the rest, past %" PRIu64 " bytes of files: the most a member of %" PRIu64
                           " bytes may give", output.member_byte_limit, output.member_size);
    case LimitReached::JOB_BYTES:
        return report_skip(-1, "the rest, past %" PRIu64 " bytes of files in this job: the most an image of %" PRIu64
                           " bytes may give", output.job_byte_limit, output.image_bytes);
    case LimitReached::NONE:
        break;
    }
    return converted;
}

void output_keep_partial_on_stop(bool keep) {
    output.keep_partial_on_stop = keep;
}

int output_make_folders(const char* path, size_t from) {
    char folder[PATH_CAPACITY];
    for (size_t i = from; path[i] != '\0' && i < PATH_CAPACITY; i++) {
        if (!folder_separator(path[i]) || i == 0 || folder_separator(path[i - 1]))
            continue;
        memcpy(folder, path, i);
        folder[i] = '\0';
        if (platform_make_folder(folder, from == 0) < 0) {
            note_failure("cannot make the folder", folder);
            return -1;
        }
    }
    return 0;
}

int output_create(const char* path) {
    if (workspace.stop_requested || !copy_path(output.final_path, path))
        return -1;
    if (output.member_files >= output.limits.member_files) {
        output.limit_reached = LimitReached::MEMBER_FILES;
        return -1;
    }
    if (!within_limits(0))
        return -1;
    if (output_make_folders(path, strlen(workspace.program_directory)) < 0)
        return -1;
    workspace.output_file = create_temporary(path);
    if (workspace.output_file == INVALID_FILE) {
        note_failure("cannot create a file beside", path);
        return -1;
    }
    output.chunk_used = 0;
    output.failed = false;
    return 0;
}

int output_write(const void* data, size_t bytes) {
    if (output.failed || workspace.stop_requested || workspace.output_file == INVALID_FILE || !within_limits(bytes)) {
        output.failed = true;
        return -1;
    }
    output.member_bytes += bytes;
    output.job_bytes += bytes;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        size_t room = OUTPUT_CHUNK_BYTES - output.chunk_used;
        size_t take = bytes < room ? bytes : room;
        memcpy(output.chunk + output.chunk_used, from, take);
        output.chunk_used += take;
        from += take;
        bytes -= take;
        if (output.chunk_used == OUTPUT_CHUNK_BYTES && output_flush() < 0) {
            note_failure("cannot write", output.final_path);
            output.failed = true;
            return -1;
        }
    }
    return 0;
}

int output_close(bool failed) {
    if (workspace.output_file == INVALID_FILE)
        return -1;
    bool stopped = workspace.stop_requested;
    // What was written before a stop still reaches the file.
    if (output_flush() < 0) {
        note_failure("cannot write", output.final_path);
        output.failed = true;
    }
    bool closed = platform_finish_file(workspace.output_file) == 0;
    if (!closed)
        note_failure("cannot write", output.final_path);
    workspace.output_file = INVALID_FILE;
    if (stopped) {
        finish_temporary(output.keep_partial_on_stop);
        return -1;
    }
    const bool whole = !failed && !output.failed && closed;
    if (finish_temporary(whole) < 0) {
        if (whole)
            note_failure("cannot give its name to", output.final_path);
        return -1;
    }
    workspace.files_written++;
    output.member_files++;
    report_written_file(output.final_path);
    return 0;
}

const char* output_failure() {
    return output.failure;
}

void output_abandon() {
    if (workspace.output_file == INVALID_FILE)
        return;
    output_flush();
    platform_finish_file(workspace.output_file);
    workspace.output_file = INVALID_FILE;
    finish_temporary(output.keep_partial_on_stop);
}
