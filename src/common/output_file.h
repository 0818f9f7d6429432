// The output files. Each is written to a temporary file of its own in the output folder, created new
// (never through a link, never over another file), and takes its final name only once it is whole and
// closed without error: a failed write leaves an earlier file of that name as it was, and a reader
// never sees half a file. Limits bound what one member, and one job, may write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/workspace.h"

struct Worker;
struct MemberEvent;

// Makes the folders of path whose names end at or after byte from (the output folder's length: the
// member's folders), each that is missing; a link met there is refused (nothing may land outside the
// output folder), except for from 0 (the output folder the user names). 0, or -1 when one cannot be made.
int output_make_folders(const char* path, size_t from);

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
};

constexpr uint64_t GIBIBYTE = uint64_t{1} << 30;
constexpr OutputLimits OUTPUT_LIMITS = {65535, 1024, 4 * GIBIBYTE, 32, 4 * GIBIBYTE};

// The limits in force; tests set smaller ones to reach both sides of each quickly. What was counted
// is forgotten: until the next output_begin_job and output_begin_member nothing is limited.
void output_set_limits(const OutputLimits& limits);

// The name of a temporary file: "~vessaryn-" process id "-" sequence ".tmp". Output names all end in
// ".BMP", ".PNG" or ".WAV", so no output can take one. True when name is one; *process: its writer.
bool output_is_temporary_name(const char* name, uint32_t* process);

// The start of a job: removes from the output folder the temporary files that jobs which no longer
// run left (a crash, an interrupt), and sets the job's output limit from the image's size.
void output_begin_job(int64_t image_size);
// Before each member: its own limits start afresh. False when the job has already written all it may:
// then the member is named as skipped (skip_report.h), and the walk goes on to the next.
bool output_begin_member(Worker& worker, uint64_t member_size);
// After the member's converter, with its result: when the converter ended (-1) at one of the limits,
// the rest of the member is named as skipped and 0 returned, so the job goes on; otherwise converted.
int output_end_member(Worker& worker, int converted);

// What a stop does to the file being written: kept as far as written under its final name (the
// Windows program, the default), or removed (the command line).
void output_keep_partial_on_stop(bool keep);

// Opens a new file that will take the name path when it is closed whole, making the member's folders
// it needs within the output folder; 0 or -1. workspace.output_file
// is the handle.
int output_create(Worker& worker, const char* path);
// Buffered; once a write has failed, a limit was reached or a stop was requested, nothing more is written.
int output_write(Worker& worker, const void* data, size_t bytes);
// Flushes and closes. Returns 0 when the whole file was written, closed and named; otherwise -1, and
// the temporary file is removed (an earlier file of that name stays). failed: the caller's own failure.
// After a stop see output_keep_partial_on_stop.
int output_close(Worker& worker, bool failed);

// A file of the front end's own beside the job's files (the list of what was skipped): bytes written
// whole through a temporary file and renamed to path, as every output, but outside the job's limits
// and counts, and said to no receiver. 0, or -1 (output_failure says why); nothing once a stop was asked.
int output_write_whole(Worker& worker, const char* path, const void* data, size_t bytes);

// The last failure to make a folder or to write a file in this job, with its path and the system's
// reason ("cannot write out/TITLE.BMP: No space left on device"); "" when there was none.
const char* output_failure();

// Closes whatever a stopped worker left open, as output_close does after a stop (the interface's stop
// and exit).
void output_abandon(Worker& worker);

// Whether the job may still read a member of member_bytes (the job's limit on what its members read).
bool output_may_read(uint64_t member_bytes);

// The final path of a file the worker is about to write (claim_output_path's, claim_raw_output_path's).
// A worker of a parallel job composes it without the "~N" of a name taken, and keeps the claim for the
// member's turn.
int output_claim_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity);
int output_claim_raw_path(Worker& worker, const char* file_name, const char* more_extension, char* path,
                          size_t capacity);

// The parallel job's committer, at a member's turn. Whether the job may still read the member and
// write the bytes its files hold: SPENT as output_begin_member would find it, CROSSED when a write of
// the member would reach the job's limit (the member is then converted again, at once, to end where
// it ends on one worker).
enum class JobRoom { FITS, SPENT, CROSSED };
JobRoom output_job_room(uint64_t member_size, uint64_t member_bytes);
void output_count_member(uint64_t member_size, uint64_t member_bytes);
// A worker's last failure (its output.failure) becomes the job's (output_failure).
void output_adopt_failure(const char* failure);
// A held file (MemberEvent::FILE) takes final_path: 0, or -1 and it is removed. Or it is removed.
int output_commit_held(const MemberEvent& held, const char* final_path);
void output_discard_held(const MemberEvent& held);
// Closes the file a held file replaced (MemberEvent::replaced), when it has one: what the replace
// left to free is freed now, on this thread.
void output_close_replaced(PlatformFile replaced);
