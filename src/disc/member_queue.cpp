// The member queue of one worker, and the progress every queue sends.
#include "disc/member_queue.h"

#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"

namespace {

class MembersAtOnce : public MemberQueue {
public:
    int take(const Member& member) override { return convert_member(main_worker, member); }
};

}  // namespace

void MemberQueue::progress(uint32_t current, uint32_t total) {
    report_progress(current, total);
}

MemberQueue& members_at_once() {
    static MembersAtOnce queue;
    return queue;
}

void report_progress(uint32_t current, uint32_t total) {
    platform_send_message(workspace.progress_dialog, MSG_PROGRESS, (total & 0xFFFF) << 16 | (current & 0xFFFF));
}
