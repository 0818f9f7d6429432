// The seam between a conversion and its job: everything a converter or a writer hands over for the
// member in hand goes through the worker's JobCommit. Two kinds stand behind it: committing at once
// (one worker, the Windows program: commit_at_once here), and committing in walk order (the workers
// of the parallel job: disc/walk_order_commit.h, which keeps what a worker hands over until the
// member's turn and then hands it to commit_at_once on the walking thread). A converter never asks
// which it has. The job's shared state (its limits and counts, job_limits.h; the names taken; the
// counts of workspace; the reports to the front end) is touched by committing at once alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/job_progress.h"
#include "common/output_name.h"
#include "common/workspace.h"
#include "common/written_file.h"

struct Worker;

// A file written whole and closed under a temporary name in the output folder.
struct HeldFile {
    std::string temporary;  // where it is
    std::string final_path;  // the name it takes when it is committed
    WrittenFacts facts = {};  // what it holds, as its writer said
    int interrupt_slot = -1;      // where the interrupt handler has it (platform.h)
    PlatformFile replaced = INVALID_FILE;  // the file its final name has now, held open (platform_prepare_replace)
    WrittenBytes written;  // its bytes' hash and its member's, for the manifest
};

class JobCommit {
public:
    virtual ~JobCommit() = default;

    // Names. The file the worker is about to write is to have name (built once, by the worker):
    // writes into path where to write it and claims the name for the worker's member, with the first
    // "~2", "~3", ... that no earlier file of the job took (claim_output_name), now or at the member's
    // turn. 0, or -1 when it does not fit.
    virtual int claim_name(Worker& worker, const OutputName& name, char* path, size_t capacity) = 0;

    // The job's limits now. Whether the job may take the worker's member, of member_size bytes (when
    // not, it is reported as skipped); whether bytes more may be written (then they count).
    virtual bool begin_member(Worker& worker, uint64_t member_size) = 0;
    virtual bool reserve_bytes(Worker& worker, uint64_t bytes) = 0;
    // Whether the job may give one file more (then it counts), as the worker is about to make it.
    virtual bool reserve_file(Worker& worker) = 0;

    // Files. The worker's file in hand is written and about to be closed whole: the file its final
    // name has now, held open for the commit so the rename has nothing to free, or INVALID_FILE.
    virtual PlatformFile hold_replaced(Worker& worker) = 0;
    // The file is whole and closed: it takes its final name and is reported, now or at the member's
    // turn. 0, or -1 when it cannot take its name (it is then removed, the failure noted).
    virtual int file_made_whole(Worker& worker, HeldFile file) = 0;
    // Whether a file that a stop cut short keeps its final name as far as it was written.
    virtual bool keeps_cut_files() = 0;
    // The worker's last failure (its output.failure) is the job's.
    virtual void note_failure(Worker& worker) = 0;

    // Reports. A part of the member passed over (picture_number 1 for its first picture, 0 for the
    // whole member), and why.
    virtual void skip(Worker& worker, int picture_number, const char* reason) = 0;
    // The member's end: unsaid skips of it were counted, not said (past the member's limit of skips
    // said, common/skip_report.h); they count in the job and are said as one line.
    virtual void end_skips(Worker& worker, uint64_t unsaid) = 0;
    // The member looks like what the other of the picture and sound modes converts.
    virtual void other_mode(Worker& worker) = 0;
    // The member is a stream whose loop was written rendered or in parts (workspace.loop_settings).
    virtual void looped_stream(Worker& worker) = 0;
    // A picture holds further colour tables, or mipmap levels, that the job leaves out (not asked for).
    virtual void variants_left(Worker& worker, bool tables, bool levels) = 0;
    // The member has come to done of whole with its own pictures or bytes (common/job_progress.h):
    // shown at once, or while the member is at its turn.
    virtual void member_part(Worker& worker, uint64_t done, uint64_t whole, PartUnit unit) = 0;
};

// Committing at once: the job's shared state, changed by the calling thread. Every worker of a job on
// one worker has it, and the parallel job's walking thread at a member's turn.
JobCommit& commit_at_once();

// What a stop does to a file cut short, committing at once: kept as far as written under its final
// name (the Windows program, the default), or removed (the command line).
void output_keep_partial_on_stop(bool keep);
