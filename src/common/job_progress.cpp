// The job's progress to the front end's receiver.
#include "common/job_progress.h"

#include <string>

#include "common/workspace.h"

namespace {

ProgressReceiver receiver = nullptr;
// The member in hand, as last reported (the committing side's alone).
JobProgress in_hand;
std::string in_hand_path;
uint64_t part_thousandths = 0;

}  // namespace

void set_progress_receiver(ProgressReceiver progress_receiver) {
    receiver = progress_receiver;
}

void report_members_done(uint32_t done, uint32_t total, const char* member_path) {
    in_hand_path = member_path;
    in_hand = JobProgress{done, total, in_hand_path.c_str()};
    part_thousandths = 0;
    if (receiver != nullptr && !workspace.stop_requested)
        receiver(in_hand);
}

void report_member_part(uint64_t done, uint64_t whole, PartUnit unit) {
    if (receiver == nullptr || whole == 0 || done > whole || workspace.stop_requested)
        return;
    const uint64_t thousandths = done * 1000 / whole;  // wholes are pictures or a member's bytes (twice at most)
    if (thousandths == part_thousandths && in_hand.part_whole != 0)
        return;
    part_thousandths = thousandths;
    in_hand.part_done = done;
    in_hand.part_whole = whole;
    in_hand.unit = unit;
    receiver(in_hand);
}
