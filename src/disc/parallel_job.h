// A job whose members are converted on several workers at once, with the output of one worker.
#pragma once

#include <memory>

// Runs the job (run_conversion_job's) with up to workers workers, 1 or more: one more is started
// while members wait with every started one busy, so a small disc starts few. The walking thread only walks
// and commits: a free worker reads the oldest member not yet converted and converts it into
// temporary files; at the member's turn, in walk order, the walking thread sends the progress before
// it, claims the final names, renames the files into place, reports the member's skips and files and
// hands over its facts when the job describes. The output folder, the reports, the listing, the
// progress, the counts and the result are those of one worker. The walk runs ahead of the members'
// turns by as many members as the temporaries and bytes they hold allow, only workers of them in
// memory; what a worker writes ahead of a turn is reserved against the job's limits (JobInFlight),
// and a member that does not fit waits for its turn.
// A worker whose memory or thread cannot be had is not started, and the job goes on with fewer: with
// none of its own, on the walking thread's worker, as run_conversion_job.
int run_parallel_job(int workers);

class ParallelMembers;

// The workers of a run over several images: started as the jobs need them (as run_parallel_job
// starts them) and kept, with their buffers, from one image's job to the next; ended with the pool.
// The jobs run one at a time, each with its own progress, skips and summary.
class WorkerPool {
public:
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Runs the job of the image set up now, as run_parallel_job (run_conversion_job on one worker).
    // A job that ends by an exception ends the pool's workers with it; the next job starts its own.
    int run_job();

private:
    int workers_;
    std::unique_ptr<ParallelMembers> members_;
};
