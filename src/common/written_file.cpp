// The written-file reports: the file, its member and, for a picture, its facts from the workspace.
#include "common/written_file.h"

#include <cstring>

#include "common/workspace.h"

namespace {

WrittenFileReceiver written_file_receiver = nullptr;

}  // namespace

void set_written_file_receiver(WrittenFileReceiver receiver) {
    written_file_receiver = receiver;
}

void report_written_file(const char* path) {
    if (written_file_receiver == nullptr)
        return;
    // Sound files are the WAV writer's: in a job of every kind the mode does not say which a file is.
    const size_t length = strlen(path);
    if ((workspace.conversion_mode & MODE_SOUNDS) || (length >= 4 && strcmp(path + length - 4, ".WAV") == 0)) {
        written_file_receiver(path, workspace.member_path, nullptr);
        return;
    }
    const WrittenPicture picture = {workspace.picture_width, workspace.picture_height, workspace.picture_depth,
                                    workspace.picture_colours};
    written_file_receiver(path, workspace.member_path, &picture);
}
