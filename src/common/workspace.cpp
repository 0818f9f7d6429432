// The workspace's start values, the buffers of the worker of one and the output folder.
#include "common/workspace.h"

#include <cstring>

#include "common/platform.h"
#include "common/worker.h"

Workspace workspace;

bool workspace_setup() {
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

    const bool all_there = worker_setup(main_worker, BufferStart::ZERO_FILLED);
    compute_program_directory();
    return all_there;
}

void workspace_release() {
    worker_release(main_worker);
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
