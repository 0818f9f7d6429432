// Arbitrary member bytes through the picture path (TIM2, pack, OOCH), files written to a scratch folder.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/workspace.h"
#include "disc/disc.h"

namespace {

std::filesystem::path output_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (!workspace_setup(nullptr))
        return 1;
    output_folder = std::filesystem::path(VESSARYN_FUZZ_SCRATCH) / "picture";
    std::filesystem::create_directories(output_folder);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s/", output_folder.string().c_str());
    return 0;
}

// The first byte chooses how the member is taken: bit 0 only shows it, bit 1 writes PNG rather than
// BMP, the rest picks a background. The other bytes are the member.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 >= MEMBER_BUFFER_BYTES)
        return 0;
    const uint8_t flags = data[0];
    workspace.conversion_mode = (flags & 1) ? MODE_VIEW : MODE_PICTURES;
    workspace.output_format = (flags & 2) ? FORMAT_PNG : FORMAT_BMP;
    workspace.background_colour = {flags & 0xF0, (flags & 0x0C) << 4, 255 - (flags & 0xF0)};
    workspace.files_written = 0;
    memcpy(workspace.member_buffer, data + 1, size - 1);
    convert_picture_member(workspace.member_buffer, MEMBER_BUFFER_BYTES, static_cast<uint32_t>(size - 1), "FUZZ");
    // Files written are cleared away so that a long run does not fill the disc.
    if (workspace.files_written > 0) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(output_folder, error))
            std::filesystem::remove(entry.path(), error);
    }
    return 0;
}
