// The parallel job: workers read and convert members, the walking thread commits them in walk order.
#include "disc/parallel_job.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/job_limits.h"
#include "common/job_progress.h"
#include "common/member_facts.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "common/replaced_file.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/walk_order_commit.h"
#include "disc/disc.h"
#include "disc/member_queue.h"

namespace {

// The window of members walked but not yet committed. A member converted ahead of its turn keeps
// only its record (its events) and its temporary files on disk, no buffer, so a slow oldest member
// (a big pack, a long stream) leaves the other workers converting many members after it while the
// memory stays one member and one work buffer per worker. The walk runs ahead while the window holds
// less than each of these:
// - temporaries held for later turns: each is a name in the output folder and an entry the interrupt
//   thread removes on a stop, so a stop removes them all in a small part of a second;
constexpr uint64_t WINDOW_TEMPORARIES = 4096;
// - bytes of them: disk space beyond what the job has written, given back by a stop or a failure;
constexpr uint64_t WINDOW_BYTES = 512ull << 20;
// - member records per worker, a few kilobytes each with their events (or, when the job describes,
//   their facts, each fact counted as a file above);
constexpr size_t WINDOW_MEMBERS_PER_WORKER = 128;
// - members no worker has begun, per worker: enough for a free worker to find one at once, few
//   enough that what the workers begin stays near the limits above.
constexpr size_t WAITING_PER_WORKER = 2;
// What the workers may hold at most, twice the walk's limits: a member whose files would pass it
// (one of tens of thousands of pictures) is converted at its turn, as on one worker.
constexpr uint64_t HELD_TEMPORARIES = 2 * WINDOW_TEMPORARIES;
constexpr uint64_t HELD_BYTES = 2 * WINDOW_BYTES;

// A member from the walk to its turn.
struct MemberSlot {
    enum State { WAITING, CONVERTING, CONVERTED };
    Member member;
    // The walk's progress before this member, delivered at its turn: the bar shows the members
    // done, as on one worker.
    bool announced = false;  // whether the walk gave progress for it
    uint32_t progress_current = 0;
    uint32_t progress_total = 0;
    // The commit of the worker converting it, whose own progress the walking thread passes on while
    // it waits for the member at its turn (under the job's mutex).
    const CommitInOrder* converting_on = nullptr;
    // The member is converted again on the walking thread at its turn: it could not be read whole
    // ahead of it (past the image's end, the job's read limit, no memory, a failed read), or its
    // reports depend on what the members before it wrote.
    bool at_its_turn = false;
    State state = WAITING;  // under the job's mutex
    // What its worker left for its turn.
    int converted = 0;
    int other_mode_count = 0;
    uint64_t member_bytes = 0;  // the bytes its files hold
    uint64_t reserved_bytes = 0;  // what it holds in flight (JobInFlight)
    uint64_t reserved_files = 0;
    uint64_t member_skips = 0;  // its skips, said or counted (Worker::member_skips)
    std::vector<MemberEvent> events;
    std::string failure;  // the worker's last failure, when converted is negative
    MemberFacts facts;    // when the job describes
};

}  // namespace

class ParallelMembers : public MemberQueue {
public:
    explicit ParallelMembers(int count) : worker_count_(static_cast<size_t>(count)) {
        in_flight_.hold_at_most(HELD_TEMPORARIES, HELD_BYTES);
    }
    ~ParallelMembers() override;
    // A new job: nothing walked yet; the started workers wait for its members.
    void begin_job();
    bool start();
    bool start_worker();
    void start_worker_if_all_busy();
    void progress(uint32_t current, uint32_t total, const Member& member) override;
    int take(const Member& member) override;
    int finish(int walk_result) override;

private:
    // A started worker and where it hands over what it converts.
    struct Started {
        // Its buffers as the system gives them, its fields as their initialisers set them: nothing
        // of a worker is read before the member in hand writes it.
        explicit Started(JobInFlight& in_flight) : commit(in_flight) {}
        Worker worker;
        CommitInOrder commit;
    };
    void run(Started& started);
    void convert(Started& started, MemberSlot& slot);
    bool convert_ahead(Started& started, MemberSlot& slot, const MemberBytes& bytes);
    void pass_members_left_to_their_turn();
    bool oldest_converted();
    int commit_oldest();
    int commit(MemberSlot& slot);
    void discard(MemberSlot& slot);
    void leave_to_turn(MemberSlot& slot);
    bool make_room_for_turn(uint32_t member_size);
    void close_later(PlatformFile replaced);
    void wait_converted(MemberSlot& slot);

    // What the workers hold ahead of their members' turn, against the job's limits.
    JobInFlight in_flight_;
    // Started one by one as members wait with every started worker busy, so a small disc starts few.
    size_t worker_count_;
    std::vector<std::unique_ptr<Started>> workers_;  // the started workers, in order
    std::vector<std::thread> threads_;              // theirs
    size_t idle_ = 0;                   // started workers waiting for work, under the mutex
    // The window: member number n of the walk in slots_[n - committed_]; its slots keep their place
    // while members are added behind and committed ahead. Changed under the mutex, by the walking thread.
    std::deque<MemberSlot> slots_;
    MemberSlot& slot(uint64_t n) { return slots_[n - committed_]; }
    bool window_full();
    uint64_t next_waiting();
    size_t waiting_limit() const { return WAITING_PER_WORKER * worker_count_; }
    void wait_for_a_worker();
    // Member numbers: the next to commit, the next the walk takes, the next a worker converts.
    uint64_t committed_ = 0;  // written under the mutex by the walking thread
    uint64_t taken_ = 0;      // written under the mutex by the walking thread
    uint64_t next_to_convert_ = 0;  // under the mutex
    bool walk_waits_ = false;       // for workers to begin waiting members; under the mutex
    uint64_t window_bytes_ = 0;     // the sizes of the members not yet committed
    // The walk's progress for the member it takes next; sent by finish when the walk stopped before
    // taking it, as one worker sends it.
    struct PendingProgress {
        uint32_t current;
        uint32_t total;
        std::string path;
    };
    std::optional<PendingProgress> pending_progress_;
    std::mutex mutex_;
    // The files that committed files replaced, held open so that a worker, not the walking thread,
    // frees them (platform_prepare_replace).
    std::vector<PlatformFile> to_close_;  // under the mutex
    std::condition_variable work_;       // a member to convert, a file to close, or quitting
    std::condition_variable converted_;  // a member was converted
    bool quitting_ = false;
    std::atomic<bool> abandoned_ = false;  // the job has ended: members not yet converted are passed over
    int ended_ = 0;  // the JobResult a committed member ended the job with
};

void ParallelMembers::begin_job() {
    window_bytes_ = 0;
    pending_progress_.reset();
    ended_ = 0;
    abandoned_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.clear();
    committed_ = 0;
    taken_ = 0;
    next_to_convert_ = 0;
}

// Each job has a worker of its own at least: the first is started for it when none is.
bool ParallelMembers::start() {
    return !workers_.empty() || start_worker();
}

// A worker whose memory or thread cannot be had is not started.
bool ParallelMembers::start_worker() {
    std::unique_ptr<Started> worker(new (std::nothrow) Started(in_flight_));
    if (worker == nullptr || !worker_setup(worker->worker, BufferStart::AS_GIVEN))
        return false;
    worker->worker.commit = &worker->commit;
    worker->worker.draws_screen = false;
    Started& started = *worker;
    try {
        threads_.reserve(worker_count_);
        workers_.reserve(worker_count_);
        threads_.emplace_back([this, &started] { run(started); });
    } catch (const std::system_error&) {
        worker_release(started.worker);
        return false;
    } catch (const std::bad_alloc&) {
        worker_release(started.worker);
        return false;
    }
    workers_.push_back(std::move(worker));  // room reserved: cannot throw
    return true;
}

// One more worker while members wait than started workers are idle. A worker whose memory or thread
// cannot be had is not started: the job goes on with those it has.
void ParallelMembers::start_worker_if_all_busy() {
    if (workers_.size() == worker_count_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (taken_ - next_to_convert_ <= idle_)
            return;
    }
    start_worker();
}

ParallelMembers::~ParallelMembers() {
    abandoned_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    // A job that ended by an exception (no memory on the walking thread) leaves no held file.
    for (uint64_t n = committed_; n < taken_; n++)
        discard(slot(n));
    for (PlatformFile file : to_close_)
        close_replaced_file(file);
    for (const std::unique_ptr<Started>& worker : workers_)
        worker_release(worker->worker);
}

// A worker's thread: the oldest member not yet converted, again and again; a replaced file to close
// first.
void ParallelMembers::run(Started& started) {
    platform_lower_thread_priority();
    for (;;) {
        MemberSlot* slot = nullptr;
        PlatformFile replaced = INVALID_FILE;
        bool wake_walk = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            idle_++;
            work_.wait(lock, [&] { return quitting_ || next_to_convert_ < taken_ || !to_close_.empty(); });
            idle_--;
            if (!to_close_.empty()) {
                replaced = to_close_.back();
                to_close_.pop_back();
            } else if (next_to_convert_ == taken_) {
                return;
            } else {
                slot = &this->slot(next_to_convert_++);
                slot->state = MemberSlot::CONVERTING;
                slot->converting_on = &started.commit;
                pass_members_left_to_their_turn();
                wake_walk = walk_waits_ && taken_ - next_to_convert_ <= waiting_limit() / 2;
            }
        }
        if (wake_walk)
            converted_.notify_one();
        if (replaced != INVALID_FILE) {
            close_replaced_file(replaced);
            continue;
        }
        convert(started, *slot);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot->state = MemberSlot::CONVERTED;
        }
        converted_.notify_one();
    }
}

// Reads the member (read_member) and converts it as one worker does, keeping what it did for its turn.
// What does not fit in flight, or finds no memory, goes at once and is left to the member's turn.
void ParallelMembers::convert(Started& started, MemberSlot& slot) {
    if (abandoned_ || workspace.stop_requested)
        return;
    if (!in_flight_.has_room()) {
        slot.at_its_turn = true;
        return;
    }
    Worker& worker = started.worker;
    MemberBytes bytes;
    // What goes wrong here is said at the member's turn, as one worker says it.
    if (read_member(worker, slot.member, bytes) != MemberRead::READ) {
        slot.at_its_turn = true;
        release_member(bytes);
        return;
    }
    bool ahead = false;
    try {
        ahead = convert_ahead(started, slot, bytes);
    } catch (const std::bad_alloc&) {
        output_abandon(worker);
        worker.member_facts = nullptr;
    }
    if (!ahead) {
        discard_member_events(started.commit.events, [this](PlatformFile replaced) { close_later(replaced); });
        in_flight_.release(started.commit.reserved_bytes, started.commit.reserved_files);
        slot.facts = MemberFacts{};
        slot.at_its_turn = true;
    }
    release_member(bytes);
}

// True when the member was converted within what the job let it hold in flight.
bool ParallelMembers::convert_ahead(Started& started, MemberSlot& slot, const MemberBytes& bytes) {
    Worker& worker = started.worker;
    worker.member = slot.member;
    started.commit.begin();
    worker.member_skips = 0;
    worker.member_facts = workspace.describe_members ? &slot.facts : nullptr;
    output_begin_member(worker, slot.member.size);
    bool read_failed = false;
    const int converted = convert_read_member(worker, bytes, &read_failed);
    const int ended = read_failed ? converted : output_end_member(worker, converted);
    worker.member_facts = nullptr;
    // A piece of a long stream that could not be read leaves the member to its turn.
    if (started.commit.refused || read_failed)
        return false;
    slot.converted = ended;
    slot.events.swap(started.commit.events);
    slot.other_mode_count = started.commit.other_mode_count;
    slot.member_skips = worker.member_skips;
    slot.member_bytes = worker.output.member_bytes;
    slot.reserved_bytes = started.commit.reserved_bytes;
    slot.reserved_files = started.commit.reserved_files;
    if (slot.converted < 0)
        slot.failure = worker.output.failure;
    return true;
}

void ParallelMembers::progress(uint32_t current, uint32_t total, const Member& member) {
    pending_progress_ = PendingProgress{current, total, member.path};
}

int ParallelMembers::take(const Member& taken) {
    if (!member_chosen(taken))
        return 0;
    if (taken_ == 0)
        in_flight_.settle(0, 0);  // the job's limits, set as the walk began
    MemberSlot member;
    member.member = taken;
    if (pending_progress_) {
        member.announced = true;
        member.progress_current = pending_progress_->current;
        member.progress_total = pending_progress_->total;
        pending_progress_.reset();
    }
    // The members whose turn has come are committed first, and the oldest while the window is full;
    // with enough members waiting, the walk waits for a worker to begin one.
    while (committed_ < taken_) {
        if (oldest_converted() || window_full()) {
            if (int ended = commit_oldest())
                return ended;
        } else if (taken_ - next_waiting() >= waiting_limit()) {
            wait_for_a_worker();
        } else {
            break;
        }
    }
    const uint32_t size = member.member.size;
    if (workspace.describe_members) {
        member.facts.path = member.member.path;
        member.facts.size = size;
        member.facts.kind = "other";
    }
    // What lies past the image's end, and what the job may not read (the members not yet committed
    // count as read), is left to the member's turn.
    const int64_t image_size = platform_file_size(workspace.source_file);
    member.at_its_turn = !member_within_image(member.member, image_size) || !job_may_read(window_bytes_ + size);
    if (member.at_its_turn)
        member.state = MemberSlot::CONVERTED;
    window_bytes_ += size;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.push_back(std::move(member));
        taken_++;
        pass_members_left_to_their_turn();
    }
    work_.notify_one();
    start_worker_if_all_busy();
    return 0;
}

// No worker takes a member left to its turn: the next to convert is never one (under the mutex).
void ParallelMembers::pass_members_left_to_their_turn() {
    while (next_to_convert_ < taken_ && slot(next_to_convert_).at_its_turn)
        next_to_convert_++;
}

uint64_t ParallelMembers::next_waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_to_convert_;
}

// Full when the window holds as many temporaries, bytes or members as it may.
bool ParallelMembers::window_full() {
    return taken_ - committed_ >= WINDOW_MEMBERS_PER_WORKER * worker_count_ ||
           !in_flight_.holds_less(WINDOW_TEMPORARIES, WINDOW_BYTES);
}

// Until the workers have begun half the waiting members, or the oldest is converted: the walk then
// takes members in a run, not one at each wake-up.
void ParallelMembers::wait_for_a_worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    walk_waits_ = true;
    converted_.wait(lock, [&] {
        return taken_ - next_to_convert_ <= waiting_limit() / 2 || slot(committed_).state == MemberSlot::CONVERTED;
    });
    walk_waits_ = false;
}

bool ParallelMembers::oldest_converted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slot(committed_).state == MemberSlot::CONVERTED;
}

// The member at its turn is announced before it is waited for, and while it converts, its worker's
// own progress is passed on: the one member whose progress shows is the one at its turn, as on one
// worker, and every report comes from the walking thread.
void ParallelMembers::wait_converted(MemberSlot& slot) {
    constexpr std::chrono::milliseconds PART_INTERVAL{100};
    std::unique_lock<std::mutex> lock(mutex_);
    while (!converted_.wait_for(lock, PART_INTERVAL, [&] { return slot.state == MemberSlot::CONVERTED; })) {
        if (ended_ != 0 || slot.state != MemberSlot::CONVERTING || slot.converting_on == nullptr)
            continue;
        const CommitInOrder& commit = *slot.converting_on;
        const uint64_t whole = commit.part_whole;
        const uint64_t done = commit.part_done;
        const PartUnit unit = commit.part_unit;
        lock.unlock();
        report_member_part(done, whole, unit);
        lock.lock();
    }
}

int ParallelMembers::commit_oldest() {
    MemberSlot& slot = this->slot(committed_);
    if (ended_ == 0 && slot.announced)
        report_progress(slot.progress_current, slot.progress_total, slot.member);
    wait_converted(slot);
    const int result = ended_ != 0 || workspace.stop_requested ? (discard(slot), 0) : commit(slot);
    in_flight_.settle(slot.reserved_bytes, slot.reserved_files);
    window_bytes_ -= slot.member.size;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.pop_front();
        committed_++;
    }
    if (ended_ == 0 && result != 0)
        ended_ = result;
    if (ended_ == 0 && workspace.stop_requested)
        ended_ = JOB_STOPPED;
    if (ended_ != 0)
        abandoned_ = true;
    return ended_;
}

void ParallelMembers::discard(MemberSlot& slot) {
    discard_member_events(slot.events, [this](PlatformFile replaced) { close_later(replaced); });
}

// What the member's worker left goes, with what it held in flight: the member is converted at its turn.
void ParallelMembers::leave_to_turn(MemberSlot& slot) {
    discard(slot);
    in_flight_.release(slot.reserved_bytes, slot.reserved_files);
    slot.reserved_bytes = 0;
    slot.reserved_files = 0;
    slot.facts = MemberFacts{};
    slot.at_its_turn = true;
}

// A member converted at its turn writes by the job's own counts, as on one worker. When that beside
// what the workers hold could pass the job's limits, the workers reserve nothing more, those at work
// end their member, and what they hold for the members after it goes (those members are converted
// at their turn too): the member then writes alone. True when it does (in_flight_.open() after it).
bool ParallelMembers::make_room_for_turn(uint32_t member_size) {
    if (!in_flight_.crowds(job_member_byte_limit(member_size), job_ledger().limits.member_files))
        return false;
    in_flight_.close();
    std::unique_lock<std::mutex> lock(mutex_);
    for (uint64_t n = committed_ + 1; n < taken_; n++) {
        MemberSlot& later = slot(n);
        converted_.wait(lock, [&] { return later.state != MemberSlot::CONVERTING; });
        if (later.state == MemberSlot::CONVERTED && !later.at_its_turn) {
            lock.unlock();
            leave_to_turn(later);
            lock.lock();
        }
    }
    return true;
}

void ParallelMembers::close_later(PlatformFile replaced) {
    if (replaced == INVALID_FILE)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        to_close_.push_back(replaced);
    }
    work_.notify_one();
}

// The member's turn: what it wrote, claimed and skipped takes effect as if it were converted now, on
// the walking thread's worker.
int ParallelMembers::commit(MemberSlot& slot) {
    Worker& committer = main_worker;
    committer.member = slot.member;
    const uint32_t size = slot.member.size;
    if (slot.at_its_turn || job_room(size, slot.member_bytes, slot.reserved_files) != JobRoom::FITS) {
        leave_to_turn(slot);
        const bool alone = make_room_for_turn(size);
        const int result = convert_member(committer, slot.member);
        if (alone)
            in_flight_.open();
        return result;
    }
    workspace.members_read++;
    job_count_member(size, slot.member_bytes, slot.reserved_files);
    committer.member_facts = workspace.describe_members ? &slot.facts : nullptr;
    committer.output.limit_reached = LimitReached::NONE;
    committer.member_skips = slot.member_skips;
    std::optional<Reservation> ended_at;
    bool committed = commit_member_events(slot.events, slot.other_mode_count, committer,
                                          [this](PlatformFile replaced) { close_later(replaced); }, ended_at);
    if (ended_at)  // the files after it were never given: on one worker they are never reserved
        job_uncount_member(slot.member_bytes - std::min(ended_at->bytes, slot.member_bytes),
                           slot.reserved_files - std::min(ended_at->files, slot.reserved_files));
    // A name of the member's own that could not be had ends the member, named as skipped, as on one worker.
    if (!committed && committer.output.limit_reached == LimitReached::NAME) {
        output_end_member(committer, -1);
        committed = true;
        slot.converted = 0;
    }
    report_unsaid_skips(committer);
    committer.member_facts = nullptr;
    if (workspace.describe_members)
        hand_over_facts(slot.facts);
    if (!committed || slot.converted < 0) {
        if (committed)
            job_adopt_failure(slot.failure.c_str());
        return JOB_CONVERT_FAILED;
    }
    return 0;
}

int ParallelMembers::finish(int walk_result) {
    while (committed_ < taken_)
        commit_oldest();
    if (ended_ == 0 && pending_progress_)
        report_members_done(pending_progress_->current, pending_progress_->total, pending_progress_->path.c_str());
    if (ended_ != 0 && walk_result == JOB_DONE)
        return ended_;
    return walk_result == JOB_DONE && workspace.stop_requested ? JOB_STOPPED : walk_result;
}

namespace {

// The job on the members' workers, started now when none are; a job that ends by an exception ends
// them with it (its members' held files go with them).
int run_on(std::unique_ptr<ParallelMembers>& members, int workers) {
    if (members == nullptr) {
        try {
            members = std::make_unique<ParallelMembers>(workers < 1 ? 1 : workers);
        } catch (const std::bad_alloc&) {
        }
    }
    // Not one worker of its own can be had: the job runs on the walking thread's, as on one worker.
    if (members == nullptr || !members->start())
        return run_conversion_job_on(members_at_once());
    members->begin_job();
    try {
        return run_conversion_job_on(*members);
    } catch (...) {
        members.reset();
        throw;
    }
}

}  // namespace

int run_parallel_job(int workers) {
    std::unique_ptr<ParallelMembers> members;
    return run_on(members, workers);
}

WorkerPool::WorkerPool(int workers) : workers_(workers < 1 ? 1 : workers) {}

WorkerPool::~WorkerPool() = default;

int WorkerPool::run_job() {
    return workers_ == 1 ? run_conversion_job() : run_on(members_, workers_);
}
