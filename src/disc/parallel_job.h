// A job whose members are converted on several workers at once, with the output of one worker.
#pragma once

// Runs the job (run_conversion_job's) with up to workers workers, 1 or more: one more is started
// while members wait with every started one busy, so a small disc starts few. The walking thread only walks
// and commits: a free worker reads the oldest member not yet converted and converts it into
// temporary files; at the member's turn, in walk order, the walking thread sends the progress before
// it, claims the final names, renames the files into place, reports the member's skips and files and
// hands over its facts when the job describes. The output folder, the reports, the listing, the
// progress, the counts and the result are those of one worker. Up to 4 members per worker are
// walked ahead of their turn, only workers of them in memory; what a worker writes ahead of a turn is
// reserved against the job's limits (JobInFlight), and a member that does not fit waits for its turn.
// A worker whose memory or thread cannot be had is not started, and the job goes on with fewer: with
// none of its own, on the walking thread's worker, as run_conversion_job.
int run_parallel_job(int workers);
