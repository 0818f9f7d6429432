// A job whose members are converted on several workers at once, with the output of one worker.
#pragma once

// Runs the job (run_conversion_job's) with workers workers, 1 or more. Each member is read on the
// walking thread and converted by a free worker into temporary files; at the member's turn, in walk
// order, the walking thread claims the final names, renames the files into place and reports the
// member's skips and files. The output folder, the reports, the counts and the result are those of
// one worker. At most workers members are in hand at once. -1 when the workers' memory cannot be had.
int run_parallel_job(int workers);
