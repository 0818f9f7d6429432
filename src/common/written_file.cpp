// The written-file reports: the file, its member and, for a picture, its facts from its worker.
#include "common/written_file.h"

#include <cstring>

#include "common/worker.h"
#include "common/workspace.h"

namespace {

WrittenFileReceiver written_file_receiver = nullptr;

}  // namespace

void set_written_file_receiver(WrittenFileReceiver receiver) {
    written_file_receiver = receiver;
}

WrittenPicture written_picture_of(const Worker& worker) {
    return {worker.picture_width, worker.picture_height, worker.picture_depth, worker.picture_colours,
            worker.picture_palette, worker.picture_level};
}

void deliver_written_file(const char* path, const char* member_path, const WrittenPicture* picture) {
    if (written_file_receiver == nullptr)
        return;
    // Sound files are the WAV and FLAC writers': in a job of every kind the mode does not say which a file is.
    const size_t length = strlen(path);
    if (workspace.conversion_mode == MODE_SOUNDS || (length >= 4 && strcmp(path + length - 4, ".WAV") == 0) ||
        (length >= 5 && strcmp(path + length - 5, ".FLAC") == 0)) {
        written_file_receiver(path, member_path, nullptr);
        return;
    }
    written_file_receiver(path, member_path, picture);
}
