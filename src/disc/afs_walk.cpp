// The AFS archive walk of disc kind 3 in sound mode.
#include "common/workspace.h"
#include "disc/disc.h"

// The archive walk arrives with the sound subsystem; until then the archive is not walked.
int walk_afs_archive() {
    return JOB_DONE;
}
