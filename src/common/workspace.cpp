// The workspace's start values, its fixed buffers and the output folder.
#include "common/workspace.h"

#include <cstring>

#include "common/platform.h"
#include "common/worker.h"

Workspace workspace;

namespace {

// In the order they are allocated and released.
struct FixedBuffer {
    uint8_t* Workspace::*field;
    size_t bytes;
};
constexpr FixedBuffer FIXED_BUFFERS[] = {
    {&Workspace::screen_buffer, SCREEN_BUFFER_BYTES},
    {&Workspace::screen_info, SCREEN_INFO_BYTES},
    {&Workspace::directory_buffer, DIRECTORY_BUFFER_BYTES},
};

}  // namespace

bool workspace_setup() {
    main_worker.picture_width = 640;
    workspace.screen_width = SCREEN_WIDTH;
    main_worker.picture_height = 448;
    workspace.screen_height = SCREEN_HEIGHT;
    main_worker.output_file = INVALID_FILE;
    workspace.source_file = INVALID_FILE;
    workspace.output_format = FORMAT_BMP;
    workspace.conversion_mode = MODE_PICTURES;
    workspace.background_colour = {255, 255, 255};
    workspace.show_preview = true;
    workspace.stop_requested = false;
    workspace.only_patterns.clear();
    workspace.keep_folders = false;
    workspace.write_loops = false;
    workspace.describe_members = false;

    bool all_there = true;
    for (const FixedBuffer& buffer : FIXED_BUFFERS) {
        workspace.*buffer.field = static_cast<uint8_t*>(platform_alloc_zeroed(buffer.bytes));
        all_there = all_there && workspace.*buffer.field != nullptr;
    }
    all_there = worker_setup(main_worker, BufferStart::ZERO_FILLED) && all_there;
    compute_program_directory();
    return all_there;
}

void workspace_release() {
    worker_release(main_worker);
    for (const FixedBuffer& buffer : FIXED_BUFFERS) {
        platform_free(workspace.*buffer.field);
        workspace.*buffer.field = nullptr;
    }
}

void directory_of_path(const char* path, char* directory, size_t capacity) {
    size_t end = strlen(path);
    while (end > 0 && !platform_is_separator(path[end - 1]))
        end--;
    // A directory that does not fit is no directory: outputs then go to the current folder.
    if (end >= capacity)
        end = 0;
    memcpy(directory, path, end);
    directory[end] = '\0';
}

void compute_program_directory() {
    char path[PATH_CAPACITY];
    if (!platform_executable_path(path, sizeof path)) {
        workspace.program_directory[0] = '\0';
        return;
    }
    directory_of_path(path, workspace.program_directory, sizeof workspace.program_directory);
}
