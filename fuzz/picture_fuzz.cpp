// Arbitrary member bytes through the picture path (TIM2, pack, OOCH), files written to a scratch folder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "fuzz_support.h"

namespace {

std::string output_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (!workspace_setup())
        return 1;
    output_folder = fuzz_worker_folder("picture");
    return 0;
}

// Byte 0 chooses how the member is taken: bit 0 only shows it, bit 1 writes PNG rather than BMP, bit
// 2 every colour table of a picture, bit 3 every mipmap level; bits 2 to 7 pick a background. Byte 1: the name's length (low 5 bits) and a failure to inject (high 3
// bits, see fuzz_arm_fault), byte 2 the calls before it fails; then the name, then the member.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const size_t name_length = data[1] & 31;
    if (size < 3 + name_length)
        return 0;
    const std::string name(reinterpret_cast<const char*>(data + 3), name_length);
    const uint8_t* member = data + 3 + name_length;
    const size_t member_size = size - 3 - name_length;
    workspace.conversion_mode = (flags & 1) ? MODE_VIEW : MODE_PICTURES;
    workspace.output_format = (flags & 2) ? FORMAT_PNG : FORMAT_BMP;
    workspace.background_colour = {flags & 0xF0, (flags & 0x0C) << 4, 255 - (flags & 0xF0)};
    workspace.write_palettes = (flags & 4) != 0;
    workspace.write_mipmaps = (flags & 8) != 0;
    workspace.files_written = 0;
    snprintf(main_worker.member.path, sizeof main_worker.member.path, "FUZZ/%s", name.c_str());
    // A member larger than member_buffer has memory of its own size, as in a walk.
    std::vector<uint8_t> large;
    uint8_t* bytes = main_worker.member_buffer;
    size_t capacity = MEMBER_BUFFER_BYTES;
    if (member_size > MEMBER_BUFFER_BYTES) {
        large.resize(member_size);
        bytes = large.data();
        capacity = member_size;
    }
    memcpy(bytes, member, member_size);
    // Small limits, but room for every level of the widest picture (17: 65,535 down to 1).
    output_set_limits({40, 8, uint64_t{2} << 20, 2, uint64_t{8} << 20});
    output_begin_member(main_worker, member_size);
    fuzz_arm_fault(data[1] >> 5, data[2]);
    convert_picture_member(main_worker, bytes, capacity, static_cast<uint32_t>(member_size), name.c_str());
    platform_clear_faults();
    fuzz_clear_folder(output_folder);
    return 0;
}
