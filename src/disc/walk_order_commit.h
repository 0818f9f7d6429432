// Committing in walk order: how a worker of the parallel job hands over what it converts ahead of
// the member's turn. What it hands over is kept, in order, as the member's events; at the member's
// turn the walking thread replays them onto committing at once (common/job_commit.h), so the names,
// files, reports and counts are those of one worker, and the job's shared state is touched by the
// walking thread alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/job_commit.h"
#include "common/job_progress.h"

// One thing a worker handed over for its member.
struct MemberEvent {
    enum Kind { SKIP, CLAIM, FILE, LOOPED, VARIANTS_LEFT } kind = SKIP;
    std::string reason;  // SKIP
    int number = 0;      // SKIP: the picture number (0: the whole member); VARIANTS_LEFT: 1 further
                         // colour tables, 2 levels, or both
    OutputName name;     // CLAIM: the name, as the worker built it
    // CLAIM: what the member had reserved before this name, its bytes and files; what it reserved
    // from here on is given back when the member ends at or before this name at its turn.
    uint64_t bytes_before = 0;
    uint64_t files_before = 0;
    HeldFile file = {};  // FILE: the file, whole under its temporary name, its final name not yet its own
};

// What the workers of a parallel job hold ahead of their members' turn (files and the bytes they
// hold, on disk or in facts), against the job's limits: a worker reserves before it writes, so the
// job's files and temporaries together never pass them. The walking thread settles it after each turn
// with the job's own counts (job_limits.h); the workers reserve and release from their threads.
class JobInFlight {
public:
    // After a member's turn (and before the first): the job's limits and counts now, and what the
    // member's worker had reserved, now counted by the job or gone.
    void settle(uint64_t released_bytes, uint64_t released_files);
    // A worker's member whose files went before its turn.
    void release(uint64_t bytes, uint64_t files);
    // Whether bytes more, or one file more, fit beside what the job has and the workers hold; they
    // are then held. A refusal changes nothing: the member is converted at its turn.
    bool reserve_bytes(uint64_t bytes);
    bool reserve_file();
    // Whether anything more fits at all.
    bool has_room();
    // Whether the workers hold fewer files and fewer bytes than these.
    bool holds_less(uint64_t files, uint64_t bytes);
    // Whether a member of that many bytes and files at most, converted at its turn by the job's own
    // counts, could pass the job's limits beside what the workers hold.
    bool crowds(uint64_t member_bytes, uint64_t member_files);
    // While closed, nothing is reserved (a member converted at its turn writes alone).
    void close();
    void open();
    // The most the workers may hold at once, whatever room the job's limits leave.
    void hold_at_most(uint64_t files, uint64_t bytes);

private:
    std::mutex lock_;
    uint64_t byte_limit_ = 0;
    uint64_t file_limit_ = 0;
    uint64_t job_bytes_ = 0;  // the job's, at the last turn
    uint64_t job_files_ = 0;
    bool spent_ = true;
    bool closed_ = false;
    uint64_t held_bytes_ = 0;  // reserved by workers, not yet settled
    uint64_t held_files_ = 0;
    uint64_t most_bytes_ = UINT64_MAX;
    uint64_t most_files_ = UINT64_MAX;
};

// The reports a member converted ahead of its turn keeps (skips, loops, variants left; its names and
// files are bounded by what the workers may hold): a member with more is refused, and converted at
// its turn, where its reports go out as they come, so a member of many thousand skipped pictures
// holds no memory for them while it waits.
constexpr size_t REPORTS_AHEAD = 8192;

// What one worker of a parallel job hands over for the member in hand; each worker has its own.
class CommitInOrder : public JobCommit {
public:
    explicit CommitInOrder(JobInFlight& in_flight) : in_flight_(in_flight) {}
    // A new member in hand: nothing handed over yet.
    void begin();
    // What the member in hand handed over, in order; taken away by the parallel job for its turn.
    std::vector<MemberEvent> events;
    // How often the member looked like what the other mode converts.
    int other_mode_count = 0;
    // How far the member in hand has come with its own pictures or bytes, for the walking thread to
    // show while the member is at its turn.
    std::atomic<uint64_t> part_done = 0;
    std::atomic<uint64_t> part_whole = 0;
    std::atomic<PartUnit> part_unit = PartUnit::PICTURES;
    // What it reserved in flight; whether a reservation was refused (the member then waits for its
    // turn, where it is converted again as on one worker).
    uint64_t reserved_bytes = 0;
    uint64_t reserved_files = 0;
    bool refused = false;

    int claim_name(Worker& worker, const OutputName& name, char* path, size_t capacity) override;
    // The job's limits are weighed at the member's turn (job_room): ahead of it, everything may begin,
    // and what it writes is reserved in flight.
    bool begin_member(Worker& worker, uint64_t member_size) override;
    bool reserve_bytes(Worker& worker, uint64_t bytes) override;
    bool reserve_file(Worker& worker) override;
    PlatformFile hold_replaced(Worker& worker) override;
    int file_made_whole(Worker& worker, HeldFile file) override;
    // A cut file has no name of its own yet: it goes.
    bool keeps_cut_files() override { return false; }
    // The worker's failure becomes the job's at the member's turn.
    void note_failure(Worker& /*worker*/) override {}
    void skip(Worker& worker, int picture_number, const char* reason) override;
    // A member's skips past its limit are counted on its worker and taken at its turn
    // (the parallel job hands the count to the committer): nothing is kept for them here.
    void end_skips(Worker& /*worker*/, uint64_t /*unsaid*/) override {}
    void other_mode(Worker& worker) override;
    void looped_stream(Worker& worker) override;
    void variants_left(Worker& worker, bool tables, bool levels) override;
    void member_part(Worker& worker, uint64_t done, uint64_t whole, PartUnit unit) override;

private:
    // Whether one report more is kept; when not, the member is refused.
    bool report_kept();
    JobInFlight& in_flight_;
};

// The member's turn: its events handed to commit_at_once on the committer (the walking thread's
// worker, its member the one in hand), each held file given its claimed name, each file it replaced
// handed to close_later. A name that does not fit or a rename that fails ends the member there, as it
// does on one worker; the files held after it go. True when every event took effect; when not, the
// committer's output.limit_reached is LimitReached::NAME when the member's own name was at fault, and
// ended_at says what the member had reserved before the first name its turn did not reach: what it
// reserved from there on is for files it never gives, which one worker would not have reserved.
struct Reservation {
    uint64_t bytes = 0;
    uint64_t files = 0;
};
bool commit_member_events(std::vector<MemberEvent>& events, int other_mode_count, Worker& committer,
                          const std::function<void(PlatformFile)>& close_later, std::optional<Reservation>& ended_at);
// The events of a member whose turn brings nothing: its held files go.
void discard_member_events(std::vector<MemberEvent>& events, const std::function<void(PlatformFile)>& close_later);
