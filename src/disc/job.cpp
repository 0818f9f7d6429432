// The body of every job: recognise the disc image by its size and signature, then walk it.
#include <cstring>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "picture/output_path.h"

int run_conversion_job(uint8_t* /*member_buffer*/, uint8_t* /*work_buffer*/, uint8_t* directory_buffer) {
    workspace.members_read = 0;
    workspace.files_written = 0;
    workspace.members_skipped = 0;
    workspace.member_path[0] = '\0';
    output_names_clear();

    int64_t size = platform_file_size(workspace.source_file);
    if (size < 0)
        return JOB_READ_FAILED;
    DiscKind kind = disc_kind_of_size(size);
    if (kind < 0)
        return JOB_NOT_TARGET;

    if (platform_seek(workspace.source_file, 0) < 0 || platform_read(workspace.source_file, directory_buffer, 4) < 0)
        return JOB_READ_FAILED;
    if (memcmp(directory_buffer, "CVMH", 4) != 0)
        return JOB_NOT_TARGET;

    output_begin_job(size);
    if (kind == 3)
        return (workspace.conversion_mode & MODE_SOUNDS) ? walk_afs_archive() : JOB_DONE;
    return walk_iso_directory(kind);
}

DiscKind disc_kind_of_size(int64_t size) {
    for (size_t i = 0; i < DISC_SIZES.size(); i++)
        if (DISC_SIZES[i] == size)
            return static_cast<DiscKind>(i & 3);
    return -1;
}

void report_progress(uint32_t current, uint32_t total) {
    platform_send_message(workspace.progress_dialog, MSG_PROGRESS, (total & 0xFFFF) << 16 | (current & 0xFFFF));
}
