// Fuzzes the AFS archive walk: the fuzzed bytes are the archive of a small disc image file (its
// size is the archive's end), walked in sound mode with every entry converted.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_queue.h"
#include "fuzz_support.h"
#include "sound/sound.h"

namespace {

std::string output_folder;
std::string image_path;
std::vector<uint8_t> image;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    workspace_setup();
    init_ahx_tables();
    output_folder = fuzz_worker_folder("afs");
    image_path = output_folder.substr(0, output_folder.size() - 1) + "-image.cvm";
    workspace.conversion_mode = MODE_SOUNDS;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    image.assign(AFS_ARCHIVE_OFFSET, 0);
    image.insert(image.end(), data, data + size);
    {
        std::ofstream out(image_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    workspace.source_file = platform_open_source(image_path.c_str());
    if (workspace.source_file == INVALID_FILE)
        return 0;
    fuzz_small_limits();
    walk_afs_archive(members_at_once());
    fuzz_clear_folder(output_folder);
    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    return 0;
}
