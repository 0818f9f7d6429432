// Where a walk hands each member the job takes, and where it says how far it has come. A walk counts
// the members the job takes (those --only chooses) before it reads the first, then announces each
// before it takes it, with the member's number among them and their count (progress), and hands it
// over whole (take): converted at once on one worker (members_at_once), or
// spread over workers and committed in walk order (disc/parallel_job.h).
#pragma once

#include <cstdint>

#include "common/member.h"

struct Worker;

class MemberQueue {
public:
    virtual ~MemberQueue() = default;
    // The walk comes to member number current of total (the first is 0): the progress before it,
    // sent at once (report_progress), or at that member's turn, so it counts the members done.
    virtual void progress(uint32_t current, uint32_t total, const Member& member);
    // The member, as the walk found it. 0 to go on with the next member, or the JobResult that ends the job.
    virtual int take(const Member& member) = 0;
    // After the walk, with its result: what the members still in hand give.
    virtual int finish(int walk_result) { return walk_result; }
};

// Each member converted at once, on the worker of one (main_worker).
MemberQueue& members_at_once();

// Progress before member `current` of `total`, to the front end's receiver (common/job_progress.h).
void report_progress(uint32_t current, uint32_t total, const Member& member);
