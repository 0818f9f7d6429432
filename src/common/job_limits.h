// What the job may still read and write, what it has, and the failure that ended it: the job's own
// state, shared by its workers but touched by the committing side alone (common/job_commit.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/workspace.h"

// What a hostile disc can make the converter write; the real discs stay far below each.
struct OutputLimits {
    // Files one member may give. A TIM2 file holds at most 255 pictures, and a pack of the game a few
    // of them; a member with more than 65,535 is made to fill the disc (an OOCH member of 1,581 bytes
    // can unfold into 65,025 pack entries of 255 pictures).
    uint32_t member_files;
    // Bytes one member may write: this many times its own size, or member_floor_bytes when more. A
    // sound stream expands about 11 times (AHX) or 3.6 times (ADX), a picture a few times; the largest
    // stream gives 19,797,248 bytes of PCM.
    uint64_t member_factor;
    uint64_t member_floor_bytes;
    // Bytes a whole job may write: this many times the image's size, or job_floor_bytes when more. A
    // real disc gives a small multiple of its size (its members do not overlap, and expand at most
    // about 11 times); 65,535 AFS entries that all name one 5.5 MB stream would give 1.3 TB.
    uint64_t job_factor;
    uint64_t job_floor_bytes;
    // Bytes of members a whole job may read: this many times the image's size. The members of a real
    // disc do not overlap, so together they are at most the image; 65,535 AFS entries that all name
    // the whole archive would read it 65,535 times before writing anything.
    uint64_t job_read_factor = 2;
    // Files a whole job may give (each picture of list and view counts as the file it would be). A
    // real disc gives a few thousand; a file system holds a few million (16.7 M inodes on a 256 GB
    // ext4 volume), and 1,900 members of 65,535 files each would take more.
    uint64_t job_files = 1000000;
};

constexpr uint64_t GIBIBYTE = uint64_t{1} << 30;
constexpr OutputLimits OUTPUT_LIMITS = {65535, 1024, 4 * GIBIBYTE, 32, 4 * GIBIBYTE};

// A failure's text: what failed, its path, the system's reason.
constexpr size_t OUTPUT_FAILURE_BYTES = PATH_CAPACITY + 256;

// The job's counts against its limits.
struct JobLedger {
    OutputLimits limits = OUTPUT_LIMITS;
    uint64_t image_bytes = 0;
    uint64_t byte_limit = UINT64_MAX;  // what its files may hold
    uint64_t bytes = 0;                // what they hold
    uint64_t read_limit = UINT64_MAX;  // what its members may be
    uint64_t read_bytes = 0;           // the sizes of the members begun in this job
    uint64_t file_limit = UINT64_MAX;  // the files it may give
    uint64_t files = 0;                // the files it gave
    bool spent = false;                // a write was refused at the job's limit
};
const JobLedger& job_ledger();

// The limits in force; what was counted is forgotten until the next job_begin.
void job_set_limits(const OutputLimits& limits);
// The start of a job on an image of image_size bytes: its limits from that size, nothing counted.
void job_begin(int64_t image_size);
// What one member of member_size bytes may write (OutputLimits::member_factor).
uint64_t job_member_byte_limit(uint64_t member_size);

// Whether the job may still read a member of member_bytes, besides those it has begun.
bool job_may_read(uint64_t member_bytes);
// A member begun: its size counts as read. Whether the job may still write (not spent).
bool job_begin_member(uint64_t member_size);
// Whether bytes more may be written; they then count as written. A refusal spends the job.
bool job_reserve_bytes(uint64_t bytes);
// Whether one file more may be given; it then counts.
bool job_reserve_file();
// Whether every file the job may give is given.
bool job_files_spent();

// A member converted ahead of its turn, at its turn: whether the job may read it and take its files
// and the bytes they hold. SPENT as begin_member would find it, CROSSED when a file or a write of the
// member would reach one of the job's limits (the member is then converted again, to end where it
// ends on one worker).
enum class JobRoom { FITS, SPENT, CROSSED };
JobRoom job_room(uint64_t member_size, uint64_t member_bytes, uint64_t member_files);
void job_count_member(uint64_t member_size, uint64_t member_bytes, uint64_t member_files);
// What a member counted by job_count_member did not give after all (it ended before those files).
void job_uncount_member(uint64_t member_bytes, uint64_t member_files);

// The last failure to make a folder or to write a file in this job, with its path and the system's
// reason ("cannot write out/TITLE.BMP: No space left on device"); "" when there was none.
const char* job_failure();
void job_adopt_failure(const char* failure);
// Writes into failure (OUTPUT_FAILURE_BYTES) what failed, on which path, and the system's reason now.
void describe_failure(char* failure, const char* what, const char* path);
