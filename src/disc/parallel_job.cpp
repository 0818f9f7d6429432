// The parallel job: workers convert members, the walking thread commits them in walk order.
#include "disc/parallel_job.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/output_file.h"
#include "common/path_pattern.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "common/written_file.h"
#include "disc/disc.h"
#include "picture/output_path.h"

namespace {

// A member from the walk to its turn.
struct MemberSlot {
    uint64_t start = 0;
    uint32_t size = 0;
    char base_name[MEMBER_NAME_BYTES] = {};
    uint8_t* own_bytes = nullptr;  // a member larger than member_buffer
    // The member is converted again on the walking thread at its turn: it could not be read here, or
    // its reports depend on what the members before it wrote.
    bool at_its_turn = false;
    int converted = 0;
};

struct PoolWorker {
    Worker worker;
    MemberSlot slot;     // the walking thread's until converting is set, then the worker's until it is clear
    bool converting = false;  // under the pool's mutex
    std::thread thread;
};

class ParallelMembers : public MemberQueue {
public:
    explicit ParallelMembers(int count) : pool_(static_cast<size_t>(count)) {}
    ~ParallelMembers() override;
    bool start();
    int take(Worker& walker, uint64_t start, uint32_t size, const char* base_name) override;
    int finish(int walk_result) override;

private:
    void run(PoolWorker& member_worker);
    int commit_oldest();
    int commit(PoolWorker& member_worker);
    void discard(PoolWorker& member_worker);
    void wait_until_converted(PoolWorker& member_worker);

    std::vector<PoolWorker> pool_;
    std::vector<size_t> in_walk_order_;  // the workers in hand, oldest member first
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quitting_ = false;
    int ended_ = 0;  // the JobResult a committed member ended the job with
};

bool ParallelMembers::start() {
    for (PoolWorker& member_worker : pool_) {
        if (!worker_setup(member_worker.worker))
            return false;
        member_worker.worker.commit_in_order = true;
    }
    for (PoolWorker& member_worker : pool_)
        member_worker.thread = std::thread([this, &member_worker] { run(member_worker); });
    return true;
}

ParallelMembers::~ParallelMembers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    for (PoolWorker& member_worker : pool_) {
        if (member_worker.thread.joinable())
            member_worker.thread.join();
        worker_release(member_worker.worker);
    }
}

// A worker's thread: each member it is given, converted as one worker converts it.
void ParallelMembers::run(PoolWorker& member_worker) {
    Worker& worker = member_worker.worker;
    MemberSlot& slot = member_worker.slot;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return quitting_ || member_worker.converting; });
            if (!member_worker.converting)
                return;
        }
        uint8_t* bytes = slot.own_bytes != nullptr ? slot.own_bytes : worker.member_buffer;
        const size_t capacity = slot.own_bytes != nullptr ? slot.size : MEMBER_BUFFER_BYTES;
        output_begin_member(worker, slot.size);
        slot.converted = output_end_member(worker, convert_member_bytes(worker, bytes, capacity, slot.size, slot.base_name));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            member_worker.converting = false;
        }
        changed_.notify_all();
    }
}

void ParallelMembers::wait_until_converted(PoolWorker& member_worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !member_worker.converting; });
}

int ParallelMembers::take(Worker& walker, uint64_t start, uint32_t size, const char* base_name) {
    // Kept first: a member converted again at its turn names itself in the walker.
    char member_path[PATH_CAPACITY];
    memcpy(member_path, walker.member_path, sizeof member_path);
    if (!path_chosen(workspace.only_patterns, member_path))
        return 0;
    // A worker is free once the oldest member's turn has come and gone.
    if (in_walk_order_.size() == pool_.size())
        if (int ended = commit_oldest())
            return ended;
    size_t free = 0;
    while (std::find(in_walk_order_.begin(), in_walk_order_.end(), free) != in_walk_order_.end())
        free++;
    PoolWorker& member_worker = pool_[free];
    Worker& worker = member_worker.worker;
    MemberSlot& slot = member_worker.slot;
    memcpy(worker.member_path, member_path, sizeof worker.member_path);
    worker.member_events.clear();
    worker.members_other_mode = 0;
    slot = MemberSlot{};
    slot.start = start;
    slot.size = size;
    snprintf(slot.base_name, sizeof slot.base_name, "%s", base_name);
    in_walk_order_.push_back(free);

    // What is not read whole here is left to the member's turn, which says why as one worker does.
    const int64_t image_size = platform_file_size(workspace.source_file);
    // Nor what the job may not read: the members in hand count as read already.
    uint64_t in_hand = size;
    for (size_t held : in_walk_order_)
        in_hand += pool_[held].slot.size;
    if (image_size < 0 || start > static_cast<uint64_t>(image_size) || size > static_cast<uint64_t>(image_size) - start ||
        !output_may_read(in_hand)) {
        slot.at_its_turn = true;
        return 0;
    }
    uint8_t* bytes = worker.member_buffer;
    if (size > MEMBER_BUFFER_BYTES) {
        slot.own_bytes = static_cast<uint8_t*>(platform_alloc(size));
        bytes = slot.own_bytes;
    }
    if (bytes == nullptr || platform_seek(workspace.source_file, start) < 0 ||
        platform_read(workspace.source_file, bytes, size) < 0) {
        slot.at_its_turn = true;
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        member_worker.converting = true;
    }
    changed_.notify_all();
    return 0;
}

int ParallelMembers::commit_oldest() {
    const size_t oldest = in_walk_order_.front();
    in_walk_order_.erase(in_walk_order_.begin());
    PoolWorker& member_worker = pool_[oldest];
    wait_until_converted(member_worker);
    const int result = ended_ != 0 || workspace.stop_requested ? (discard(member_worker), 0) : commit(member_worker);
    platform_free(member_worker.slot.own_bytes);
    member_worker.slot.own_bytes = nullptr;
    if (ended_ == 0 && result != 0)
        ended_ = result;
    if (ended_ == 0 && workspace.stop_requested)
        ended_ = JOB_STOPPED;
    return ended_;
}

void ParallelMembers::discard(PoolWorker& member_worker) {
    for (const MemberEvent& event : member_worker.worker.member_events)
        if (event.kind == MemberEvent::FILE)
            output_discard_held(event);
    member_worker.worker.member_events.clear();
}

// The member's turn: what it wrote and skipped takes effect as if it were converted now.
int ParallelMembers::commit(PoolWorker& member_worker) {
    Worker& worker = member_worker.worker;
    const MemberSlot& slot = member_worker.slot;
    if (slot.at_its_turn || output_job_room(slot.size, worker.output.member_bytes) != JobRoom::FITS) {
        discard(member_worker);
        memcpy(main_worker.member_path, worker.member_path, sizeof main_worker.member_path);
        return convert_member(main_worker, slot.start, slot.size, slot.base_name);
    }
    workspace.members_read++;
    workspace.members_other_mode += worker.members_other_mode;
    output_count_member(slot.size, worker.output.member_bytes);
    char claimed[PATH_CAPACITY] = {};
    // A name that does not fit or a rename that fails ends the member there, and the job, as it does
    // on one worker; the files held after it go.
    bool failed = false;
    for (const MemberEvent& event : worker.member_events) {
        if (failed && event.kind == MemberEvent::FILE) {
            output_discard_held(event);
        } else if (failed) {
            continue;
        } else if (event.kind == MemberEvent::SKIP) {
            deliver_skip(worker.member_path, event.number, event.text.c_str());
        } else if (event.kind == MemberEvent::CLAIM) {
            failed = claim_output_path(event.text.c_str(), event.number, event.extension, claimed, sizeof claimed) < 0;
        } else if (output_commit_held(event, claimed) < 0) {
            failed = true;
        } else {
            workspace.files_written++;
            deliver_written_file(claimed, worker.member_path, &event.picture);
        }
    }
    worker.member_events.clear();
    if (failed || slot.converted < 0) {
        if (!failed)
            output_adopt_failure(worker);
        return JOB_CONVERT_FAILED;
    }
    return 0;
}

int ParallelMembers::finish(int walk_result) {
    while (!in_walk_order_.empty())
        commit_oldest();
    if (ended_ != 0 && walk_result == JOB_DONE)
        return ended_;
    return walk_result == JOB_DONE && workspace.stop_requested ? JOB_STOPPED : walk_result;
}

}  // namespace

int run_parallel_job(int workers) {
    auto queue = std::make_unique<ParallelMembers>(workers < 1 ? 1 : workers);
    if (!queue->start())
        return -1;
    return run_conversion_job_on(*queue);
}
