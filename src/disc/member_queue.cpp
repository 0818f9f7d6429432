// The member queue of one worker, and the progress every queue sends.
#include "disc/member_queue.h"

#include "common/job_progress.h"
#include "common/worker.h"
#include "disc/disc.h"

namespace {

class MembersAtOnce : public MemberQueue {
public:
    int take(const Member& member) override { return convert_member(main_worker, member); }
};

}  // namespace

void MemberQueue::progress(uint32_t current, uint32_t total, const Member& member) {
    report_progress(current, total, member);
}

MemberQueue& members_at_once() {
    static MembersAtOnce queue;
    return queue;
}

void report_progress(uint32_t current, uint32_t total, const Member& member) {
    report_members_done(current, total, member.path);
}
