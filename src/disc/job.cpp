// The body of every job: recognise the disc image by its size and signature, then walk it.
#include <cstring>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_queue.h"
#include "common/output_name.h"

namespace {

int walk_image(MemberQueue& queue) {
    DiscKind kind = 0;
    int64_t size = 0;
    switch (recognise_disc(workspace.source_file, kind, size)) {
    case DISC_IMAGE: break;
    case DISC_UNREADABLE: return JOB_READ_FAILED;
    default: return JOB_NOT_TARGET;
    }
    output_begin_job(size);
    // A job that wants neither sounds nor raw members ends here as done without reading one, so
    // its counts stay 0 and mode_hint has to go by the kind.
    if (kind == 3)
        return (workspace.conversion_mode.sounds || workspace.conversion_mode.raw) ? walk_afs_archive(queue)
                                                                                       : JOB_DONE;
    return walk_iso_directory(queue, kind);
}

}  // namespace

int run_conversion_job() {
    return run_conversion_job_on(members_at_once());
}

int run_conversion_job_on(MemberQueue& queue) {
    // The counts live in the shared workspace, so without this reset a second job in the same
    // process would add to the first one's; mode_hint reads two of them afterwards.
    workspace.members_read = 0;
    workspace.files_written = 0;
    workspace.members_skipped = 0;
    workspace.members_other_mode = 0;
    workspace.streams_looped = 0;
    workspace.pictures_tables_left = 0;
    workspace.pictures_levels_left = 0;
    workspace.folders_past_directory.clear();
    main_worker.member = Member{};
    output_names_clear();
    // finish runs whatever the walk returned, a failure included, since a queue may still hold
    // members then.
    return queue.finish(walk_image(queue));
}

int recognise_disc(PlatformFile file, DiscKind& kind, int64_t& size) {
    size = platform_file_size(file);
    if (size < 0)
        return DISC_UNREADABLE;
    kind = disc_kind_of_size(size);
    // An unknown size leaves kind at -1, which must not index a table such as DIRECTORY_LENGTHS.
    if (kind < 0)
        return DISC_SIZE_UNKNOWN;
    uint8_t signature[4];
    if (platform_seek(file, 0) < 0 || platform_read(file, signature, sizeof signature) < 0)
        return DISC_UNREADABLE;
    if (memcmp(signature, "CVMH", 4) != 0)
        return DISC_NO_SIGNATURE;
    return DISC_IMAGE;
}

DiscKind disc_kind_of_size(int64_t size) {
    // Sizes four places apart in the table share a kind: index 6 gives 6 & 3 = 2.
    for (size_t i = 0; i < DISC_SIZES.size(); i++)
        if (DISC_SIZES[i] == size)
            return static_cast<DiscKind>(i & 3);
    return -1;
}
