// Committing in walk order: a worker's hand-overs kept as events, replayed at the member's turn.
#include "disc/walk_order_commit.h"

#include <algorithm>
#include <utility>

#include "common/job_limits.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/replaced_file.h"
#include "common/worker.h"
#include "common/output_name.h"

// Workers convert members ahead of their turn, and two kinds of state carry the result to the
// walking thread. A worker's CommitInOrder turns each name claim, finished file and report into a
// MemberEvent, in the order they happen, and reserves bytes and files in the JobInFlight shared
// under one lock. At the member's turn commit_member_events replays the list through
// commit_at_once, or discard_member_events drops it with its temporaries. A refused reservation or
// report makes the caller drop the conversion and leave the member to its turn.
void JobInFlight::settle(uint64_t released_bytes, uint64_t released_files) {
    const JobLedger& ledger = job_ledger();
    std::lock_guard<std::mutex> guard(lock_);
    byte_limit_ = ledger.byte_limit;
    file_limit_ = ledger.file_limit;
    job_bytes_ = ledger.bytes;
    job_files_ = ledger.files;
    spent_ = ledger.spent;
    // The ledger's new counts and the end of the hold change under one lock, so no worker sees the
    // member counted twice or not at all. Clamping keeps the unsigned count from wrapping.
    held_bytes_ -= std::min(released_bytes, held_bytes_);
    held_files_ -= std::min(released_files, held_files_);
}

void JobInFlight::release(uint64_t bytes, uint64_t files) {
    std::lock_guard<std::mutex> guard(lock_);
    held_bytes_ -= std::min(bytes, held_bytes_);
    held_files_ -= std::min(files, held_files_);
}

bool JobInFlight::reserve_bytes(uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    const uint64_t taken = job_bytes_ + held_bytes_;
    // Written as subtractions so that a huge request cannot overflow: with a limit of 100, 60 in
    // the job and 30 held, 10 more bytes pass and 11 are refused.
    if (spent_ || closed_ || taken > byte_limit_ || bytes > byte_limit_ - taken || held_bytes_ > most_bytes_ ||
        bytes > most_bytes_ - held_bytes_)
        return false;
    held_bytes_ += bytes;
    return true;
}

bool JobInFlight::reserve_file() {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_ || job_files_ + held_files_ >= file_limit_ || held_files_ >= most_files_)
        return false;
    held_files_++;
    return true;
}

bool JobInFlight::has_room() {
    std::lock_guard<std::mutex> guard(lock_);
    // A check before the member is read; it reserves nothing, so a later reservation can still be
    // refused.
    return !spent_ && !closed_ && job_bytes_ + held_bytes_ < byte_limit_ && job_files_ + held_files_ < file_limit_;
}

bool JobInFlight::holds_less(uint64_t files, uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    return held_files_ < files && held_bytes_ < bytes;
}

bool JobInFlight::crowds(uint64_t member_bytes, uint64_t member_files) {
    std::lock_guard<std::mutex> guard(lock_);
    // With nothing held there is nothing to clear away, so the answer is no. With a limit of 100,
    // 50 written and 20 held, a member allowed 40 crowds, since 110 passes 100.
    const bool bytes = held_bytes_ > 0 && job_bytes_ + held_bytes_ + std::min(member_bytes, byte_limit_) > byte_limit_;
    const bool files = held_files_ > 0 && job_files_ + held_files_ + std::min(member_files, file_limit_) > file_limit_;
    return bytes || files;
}

void JobInFlight::close() {
    std::lock_guard<std::mutex> guard(lock_);
    // Stops new reservations only; what is already held stays counted until release or settle.
    closed_ = true;
}

void JobInFlight::hold_at_most(uint64_t files, uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    most_files_ = files;
    most_bytes_ = bytes;
}

void JobInFlight::open() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = false;
}

void CommitInOrder::begin() {
    events.clear();
    other_mode_count = 0;
    // Only the counters are reset, nothing is given back: by now convert has released the last
    // member's reservations or passed them to its slot.
    reserved_bytes = 0;
    reserved_files = 0;
    refused = false;
    part_whole = 0;
    part_done = 0;
}

void CommitInOrder::member_part(Worker& /*worker*/, uint64_t done, uint64_t whole, PartUnit unit) {
    part_unit = unit;
    part_done = done;
    // The whole is written last, and wait_converted reads it first.
    part_whole = whole;
}

// The temporary goes beside the name; the name itself is claimed at the member's turn.
int CommitInOrder::claim_name(Worker& worker, const OutputName& name, char* path, size_t capacity) {
    if (output_name_path(name, 0, path, capacity) < 0)
        return -1;
    MemberEvent claim;
    claim.kind = MemberEvent::CLAIM;
    claim.name = name;
    // What the member had used before this name. If the replay ends here, the job takes back the
    // rest: of 900 bytes and 3 files, a claim at 300 and 1 gives back 600 and 2.
    claim.bytes_before = worker.output.member_bytes;
    claim.files_before = reserved_files;
    events.push_back(std::move(claim));
    return 0;
}

bool CommitInOrder::begin_member(Worker& /*worker*/, uint64_t /*member_size*/) {
    // Nothing is decided here: ParallelMembers::commit checks the job's room at the member's turn.
    return true;
}

bool CommitInOrder::reserve_bytes(Worker& /*worker*/, uint64_t bytes) {
    if (!in_flight_.reserve_bytes(bytes)) {
        // Stays set until begin, so convert_ahead fails the member even if the converter carries
        // on.
        refused = true;
        return false;
    }
    reserved_bytes += bytes;
    return true;
}

bool CommitInOrder::reserve_file(Worker& /*worker*/) {
    if (!in_flight_.reserve_file()) {
        refused = true;
        return false;
    }
    reserved_files++;
    return true;
}

// The rename at the member's turn then has nothing to write, nor to free.
PlatformFile CommitInOrder::hold_replaced(Worker& worker) {
    return hold_replaced_file(worker.output_file, worker.output.final_path);
}

int CommitInOrder::file_made_whole(Worker& /*worker*/, HeldFile file) {
    MemberEvent held;
    held.kind = MemberEvent::FILE;
    held.file = std::move(file);
    try {
        // If growing the list finds no memory, held has not been moved from, so the handler can
        // still clean up its file.
        events.push_back(std::move(held));
    } catch (const std::bad_alloc&) {
        // Not kept, so it goes now: no temporary outlives the job.
        platform_remove_file(held.file.temporary.c_str());
        platform_forget_on_interrupt(held.file.interrupt_slot);
        close_replaced_file(held.file.replaced);
        throw;
    }
    return 0;
}

bool CommitInOrder::report_kept() {
    // The limit counts all events, claims and files too, but only reports are refused by it.
    if (events.size() < REPORTS_AHEAD)
        return true;
    refused = true;
    return false;
}

void CommitInOrder::skip(Worker& /*worker*/, int picture_number, const char* reason) {
    if (!report_kept())
        return;
    MemberEvent skip;
    // The kind keeps its initial value, on which the replay's SKIP branch relies.
    skip.reason = reason;
    skip.number = picture_number;
    events.push_back(std::move(skip));
}

void CommitInOrder::other_mode(Worker& /*worker*/) {
    // A count is enough, as these reports carry no data; the replay sends them before all events.
    other_mode_count++;
}

void CommitInOrder::looped_stream(Worker& /*worker*/) {
    if (!report_kept())
        return;
    MemberEvent looped;
    looped.kind = MemberEvent::LOOPED;
    events.push_back(std::move(looped));
}

void CommitInOrder::variants_left(Worker& /*worker*/, bool tables, bool levels) {
    if (!report_kept())
        return;
    MemberEvent left;
    left.kind = MemberEvent::VARIANTS_LEFT;
    // Bit 0 is tables and bit 1 levels, so both give 3; the replay tests the same bits.
    left.number = (tables ? 1 : 0) | (levels ? 2 : 0);
    events.push_back(std::move(left));
}

namespace {

void discard_held(const HeldFile& held) {
    // Removed before it is forgotten, so a stop in between still finds it listed. The replaced
    // file is left to the caller.
    platform_remove_file(held.temporary.c_str());
    platform_forget_on_interrupt(held.interrupt_slot);
}

}  // namespace

bool commit_member_events(std::vector<MemberEvent>& events, int other_mode_count, Worker& committer,
                          const std::function<void(PlatformFile)>& close_later, std::optional<Reservation>& ended_at) {
    JobCommit& at_once = commit_at_once();
    const MemberEvent* first_unreached = nullptr;  // the claim the member ended at, or the next after
    for (int i = 0; i < other_mode_count; i++)
        at_once.other_mode(committer);
    // Holds the latest claimed name for the files that follow, so a claim must stay ahead of its
    // file in the list.
    char claimed[PATH_CAPACITY] = {};
    bool failed = false;
    for (MemberEvent& event : events) {
        // After a failure the loop runs on, because later files still have temporaries to remove.
        if (failed && event.kind == MemberEvent::FILE) {
            discard_held(event.file);
        } else if (failed) {
            if (event.kind == MemberEvent::CLAIM && first_unreached == nullptr)
                first_unreached = &event;
            continue;
        } else if (event.kind == MemberEvent::SKIP) {
            at_once.skip(committer, event.number, event.reason.c_str());
        } else if (event.kind == MemberEvent::LOOPED) {
            at_once.looped_stream(committer);
        } else if (event.kind == MemberEvent::VARIANTS_LEFT) {
            at_once.variants_left(committer, (event.number & 1) != 0, (event.number & 2) != 0);
        } else if (event.kind == MemberEvent::CLAIM) {
            failed = at_once.claim_name(committer, event.name, claimed, sizeof claimed) < 0;
            if (failed) {
                output_refuse_path(committer);
                first_unreached = &event;
            }
        } else {
            // A copy, so the event keeps its replaced handle for close_later below.
            HeldFile named = event.file;
            named.final_path = claimed;
            named.replaced = INVALID_FILE;  // closed later, off this thread
            failed = at_once.file_made_whole(committer, std::move(named)) < 0;
        }
        close_later(event.file.replaced);  // after its rename: the walking thread goes on at once
    }
    ended_at.reset();
    // When a rename failed, this is the next claim, so the failed file stays counted; with no
    // later claim nothing is given back.
    if (first_unreached != nullptr)
        ended_at = Reservation{first_unreached->bytes_before, first_unreached->files_before};
    events.clear();
    return !failed;
}

void discard_member_events(std::vector<MemberEvent>& events, const std::function<void(PlatformFile)>& close_later) {
    for (const MemberEvent& event : events) {
        if (event.kind == MemberEvent::FILE) {
            discard_held(event.file);
            close_later(event.file.replaced);
        }
    }
    // Emptied so that a second discard of the same slot finds nothing to remove or close.
    events.clear();
}
