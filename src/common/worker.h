// What one worker owns while it converts a member: handed to every converter, never shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/content_hash.h"
#include "common/job_commit.h"
#include "common/job_limits.h"
#include "common/member.h"
#include "common/workspace.h"
#include "common/written_file.h"

// The member buffer holds the member in hand whole when it fits; the work buffer its direct pixels,
// decompressed OOCH data or PCM.
constexpr size_t MEMBER_BUFFER_BYTES = 5568000;
constexpr size_t WORK_BUFFER_BYTES = 19797248;

// Whole 64 KiB pieces reach the system, so a BMP is not hundreds of small writes.
constexpr size_t OUTPUT_CHUNK_BYTES = 64 * 1024;
// The widest 4-bit BMP row there can be: 65,535 pixels.
constexpr size_t BMP_ROW_CAPACITY = 32768;

// Why the member in hand ended before its end without failing the job: one of the limits, or a name
// of its own that cannot be had (a path too long, a folder that cannot be made; output.failure says
// what and why).
enum class LimitReached { NONE, MEMBER_FILES, MEMBER_BYTES, JOB_FILES, JOB_BYTES, NAME };

// The output side of one worker: the file in hand and what the member in hand has written so far.
struct OutputState {
    uint8_t chunk[OUTPUT_CHUNK_BYTES];
    size_t chunk_used = 0;
    bool failed = false;
    char final_path[PATH_CAPACITY] = {};
    char temporary_path[PATH_CAPACITY] = {};
    char failure[OUTPUT_FAILURE_BYTES] = {};  // the last write that failed: what, where, why
    WrittenFacts facts;  // what the file in hand holds, as its writer says (output_set_facts)

    int interrupt_slot = -1;  // where the interrupt handler has temporary_path (platform.h)

    // The file in hand's bytes hashed as they reach the system, for its manifest entry; a file whose
    // bytes were written over (output_rewrite_at) is hashed again from the file once it is closed.
    StreamHash content_hash;
    uint64_t content_bytes = 0;
    bool rewritten = false;

    uint64_t member_size = 0;
    uint64_t member_byte_limit = UINT64_MAX;
    uint64_t member_bytes = 0;
    uint32_t member_files = 0;
    LimitReached limit_reached = LimitReached::NONE;
};

struct Worker {
    uint8_t* member_buffer = nullptr;  // the member in hand, read whole (MEMBER_BUFFER_BYTES)
    uint8_t* work_buffer = nullptr;    // direct pixels, decompressed OOCH data or PCM (WORK_BUFFER_BYTES)

    // The member in hand, as the walk handed it on: its path is what a skip report names.
    Member member;
    // What describing has found out about it so far, while workspace.describe_members is set.
    struct MemberFacts* member_facts = nullptr;

    // The pictures the member in hand holds in all (a TIM2 file's count, a pack's sum), by which its
    // own progress counts; 0 until its converter has counted them.
    int member_pictures = 0;
    // The skips reported for the member in hand (common/skip_report.h), said or only counted.
    uint64_t member_skips = 0;

    // The member in hand's bytes hashed as read (read_member), and what the files written of it are
    // to the round trip: each file's manifest entry takes both.
    ContentHash member_hash;
    FileRole file_role = FileRole::PICTURE;

    PlatformFile output_file = INVALID_FILE;
    OutputState output;

    // Where the worker hands its names, files, skips and counts: at once, or in walk order for the
    // workers of a parallel job (common/job_commit.h).
    JobCommit* commit = &commit_at_once();
    // Whether composition draws into the one shared screen (picture/screen.h) while a window
    // shows it: the worker of one, never the workers of a parallel job.
    bool draws_screen = true;

    uint8_t bmp_row[BMP_ROW_CAPACITY];  // a 4-bit row of odd width laid out on whole bytes
};

// How a worker's member and work buffers start. The Windows program's worker (main_worker) keeps
// its zero-filled start; the workers of a parallel job take them as the system gives them: no
// converter reads a byte of either before it has written it.
enum class BufferStart { ZERO_FILLED, AS_GIVEN };
// The member and work buffers; false when either cannot be had (neither is then held).
bool worker_setup(Worker& worker, BufferStart start);
void worker_release(Worker& worker);

// The worker of the Windows program, and of a job on one worker; its buffers come with workspace_setup.
extern Worker main_worker;
