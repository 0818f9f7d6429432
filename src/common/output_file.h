// The output files. Each is written to a temporary file of its own in the output folder, created new
// (never through a link, never over another file), and takes its final name only once it is whole and
// closed without error: a failed write leaves an earlier file of that name as it was, and a reader
// never sees half a file. Limits bound what one member, and one job, may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/job_commit.h"
#include "common/job_limits.h"
#include "common/workspace.h"

struct Worker;

// Makes the folders of path whose names end at or after byte from (the output folder's length: the
// member's folders), each that is missing; a link met there is refused (nothing may land outside the
// output folder), except for from 0 (the output folder the user names). 0, or -1 when one cannot be made.
int output_make_folders(const char* path, size_t from);

// The limits in force; tests set smaller ones to reach both sides of each quickly. What was counted
// is forgotten: until the next output_begin_job and output_begin_member nothing is limited.
void output_set_limits(const OutputLimits& limits);

// The name of a temporary file: "~vessaryn-" process id "-" sequence ".tmp". Converted files end in
// ".BMP", ".PNG", ".WAV" or ".FLAC", and a raw member's name of that form begins with "_" instead of "~"
// (common/output_name.h), so no output takes one. True when name is one; *process: its writer.
bool output_is_temporary_name(const char* name, uint32_t* process);
// The longest temporary name, terminator included: an output folder must leave room for it.
constexpr size_t TEMPORARY_NAME_CAPACITY = sizeof "~vessaryn-4294967295-4294967295.tmp";

// The worker's member cannot have a name of its own (its path does not fit, or the system refuses a
// name or a folder of it): the member ends there, named as skipped with the failure (what, where,
// the system's reason), and the job goes on. Returns -1, for the caller to end with.
int output_refuse_name(Worker& worker, const char* what, const char* path, const char* reason = nullptr);

// The start of a job: removes from the output folder the temporary files that jobs which no longer
// run left (a crash, an interrupt), and sets the job's output limit from the image's size.
void output_begin_job(int64_t image_size);
// Before each member: its own limits start afresh. False when the job has already written all it may:
// then the member is named as skipped (skip_report.h), and the walk goes on to the next.
bool output_begin_member(Worker& worker, uint64_t member_size);
// After the member's converter, with its result: when the converter ended (-1) at one of the limits,
// the rest of the member is named as skipped and 0 returned, so the job goes on; otherwise converted.
int output_end_member(Worker& worker, int converted);

// Opens a new file that will take the name path when it is closed whole, making the member's folders
// it needs within the output folder; 0 or -1. worker.output_file is the handle. What it holds is
// unsaid until output_set_facts.
int output_create(Worker& worker, const char* path);
// What the file in hand holds, as its writer knows it: handed over with the file once it is whole
// (JobCommit::file_made_whole), and so to the front end's receiver (common/written_file.h).
void output_set_facts(Worker& worker, const WrittenFacts& facts);
// A picture that list or view takes as the file a conversion would write: counted against the
// member's and the job's file limits as output_create counts it, so both end where a conversion ends.
// 0, or -1 at a limit (output_end_member names it).
int output_count_file(Worker& worker);
// Buffered; once a write has failed, a limit was reached or a stop was requested, nothing more is written.
int output_write(Worker& worker, const void* data, size_t bytes);
// Writes bytes over those the file in hand holds from offset on (a header whose fields are known only
// at the end); they count as written already. 0, or -1 as output_write.
int output_rewrite_at(Worker& worker, uint64_t offset, const void* data, size_t bytes);
// Flushes and closes. Returns 0 when the whole file was written and closed, and handed to the worker's
// commit, which names it (JobCommit::file_made_whole); otherwise -1, and the temporary file is removed
// (an earlier file of that name stays). failed: the caller's own failure. After a stop see
// output_keep_partial_on_stop.
int output_close(Worker& worker, bool failed);

// A file of the front end's own beside the job's files (the list of what was skipped): bytes written
// whole through a temporary file and renamed to path, as every output, but outside the job's limits
// and counts, and said to no receiver. 0, or -1 (output_failure says why); nothing once a stop was asked.
int output_write_whole(Worker& worker, const char* path, const void* data, size_t bytes);

// A page of the front end's own (a gallery page, the run's top page), written as output_write_whole
// writes: through a temporary file of this process, which an interrupt removes, renamed to path once
// whole, outside the job's limits and counts, and said to no receiver. Nothing once a stop was asked.
// Empty, or what went wrong in a page's words ("cannot be made").
std::string output_write_page(const std::string& path, const std::string& page);

// The file in hand cannot be written for a reason of its writer's own (a library that refuses it):
// the worker's failure is "cannot write PATH: reason", handed to its commit, as a failed write's is.
void output_note_writer_refusal(Worker& worker, const char* reason);

// The job's last failure (job_failure).
const char* output_failure();

// Closes whatever a stopped worker left open, as output_close does after a stop (the interface's stop
// and exit).
void output_abandon(Worker& worker);

// The final path of a file the worker is about to write: its name built (common/output_name.h; follows:
// a further colour table or level of the picture named just before) and claimed by the worker's
// commit (JobCommit::claim_name). The second names a member written as it is.
int output_claim_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity, bool follows = false);
int output_claim_raw_path(Worker& worker, const char* file_name, const char* more_extension, char* path,
                          size_t capacity);
// A claim that failed: the member's file would have a path longer than PATH_CAPACITY (output_refuse_name).
int output_refuse_path(Worker& worker);
