// The written-file reports: the file, its member and what it holds, to the front end's receiver.
#include "common/written_file.h"

namespace {

WrittenFileReceiver written_file_receiver = nullptr;

}  // namespace

void set_written_file_receiver(WrittenFileReceiver receiver) {
    written_file_receiver = receiver;
}

void deliver_written_file(const char* path, const char* member_path, const WrittenFacts& facts) {
    if (written_file_receiver != nullptr)
        written_file_receiver(path, member_path, facts);
}
