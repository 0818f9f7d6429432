// Fuzzes sound stream recognition and both decoders: any bytes as a member, then the decoders alone
// into outputs of exactly their given room.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bit_reader.h"
#include "common/workspace.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    workspace_setup(nullptr);
    init_ahx_tables();
    std::string folder = std::string(VESSARYN_FUZZ_SCRATCH) + "/sound/";
    std::filesystem::create_directories(folder);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MEMBER_BUFFER_BYTES)
        return 0;
    // The fuzzer's own bytes, so a read past the member is caught.
    convert_sound_stream(data, workspace.work_buffer, static_cast<uint32_t>(size), "FUZZ");

    // The decoders alone, into an output of a size the input chooses.
    if (size < 3)
        return 0;
    const size_t room = static_cast<size_t>(data[0]) * 37 + data[1];
    std::vector<uint8_t> pcm(room);
    decode_adx(data + 3, size - 3, pcm.data(), room, static_cast<int32_t>(data[2]) * 9, data[2] & 3);
    BitReader reader;
    bit_reader_init(reader, data + 2, size - 2);
    AhxFrameHeader header;
    std::vector<uint8_t> frames(room * 12);
    decode_ahx(reader, header, frames.data(), frames.size());
    return 0;
}
