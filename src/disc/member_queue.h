// Where a walk hands each member it finds, and where it says how far it has come. A walk announces
// each member before it takes it, with the member's number in the walk and the walk's total
// (progress), then hands it over whole (take): converted at once on one worker (members_at_once), or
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
    virtual void progress(uint32_t current, uint32_t total);
    // The member, as the walk found it. 0 to go on with the next member, or the JobResult that ends the job.
    virtual int take(const Member& member) = 0;
    // After the walk, with its result: what the members still in hand give.
    virtual int finish(int walk_result) { return walk_result; }
};

// Each member converted at once, on the worker of one (main_worker).
MemberQueue& members_at_once();

// Progress before member `current` of `total`, to the progress window: low 16 bits current, high 16
// bits total.
void report_progress(uint32_t current, uint32_t total);
