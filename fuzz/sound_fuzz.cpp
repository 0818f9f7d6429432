// Fuzzes sound stream recognition and both decoders: any bytes as a member (as WAV, as FLAC with its
// loop rendered, as loop parts), then the decoders alone into outputs of exactly their given room.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/bit_reader.h"
#include "common/workspace.h"
#include "fuzz_support.h"
#include "sound/sound.h"

namespace {

std::string output_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    workspace_setup();
    init_ahx_tables();
    output_folder = fuzz_worker_folder("sound");
    return 0;
}

// The input ends with its member's name and what to fail: ... NAME, the calls before the failure,
// and a byte of the name's length (low 5 bits) and the failure (high 3 bits, see fuzz_arm_fault).
// Everything before is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t last = data[size - 1];
    const size_t name_length = last & 31;
    if (size < 2 + name_length)
        return 0;
    const size_t stream_size = size - 2 - name_length;
    const std::string name(reinterpret_cast<const char*>(data + stream_size), name_length);
    snprintf(main_worker.member.path, sizeof main_worker.member.path, "FUZZ/%s", name.c_str());
    fuzz_small_limits();
    output_begin_member(main_worker, stream_size);
    fuzz_arm_fault(last >> 5, data[size - 2]);
    // The fuzzer's own bytes, so a read past the member is caught.
    convert_sound_stream(main_worker, data, main_worker.work_buffer, static_cast<uint32_t>(stream_size), name.c_str());
    platform_clear_faults();
    fuzz_clear_folder(output_folder);
    // The same stream as FLAC with its loop rendered (a pass and a half, a short fade), and as WAV
    // loop parts; the job's settings as they were afterwards.
    const LoopSettings settings = workspace.loop_settings;
    workspace.audio_format = AUDIO_FLAC;
    workspace.loop_settings = {true, 1500000, 10000, 5000, false, false};
    output_begin_member(main_worker, stream_size);
    convert_sound_stream(main_worker, data, main_worker.work_buffer, static_cast<uint32_t>(stream_size), name.c_str());
    workspace.audio_format = AUDIO_WAV;
    workspace.loop_settings = {false, 0, 0, 0, false, true};
    output_begin_member(main_worker, stream_size);
    convert_sound_stream(main_worker, data, main_worker.work_buffer, static_cast<uint32_t>(stream_size), name.c_str());
    workspace.loop_settings = settings;
    fuzz_clear_folder(output_folder);

    // The decoders alone, into an output of a size the input chooses.
    if (stream_size < 3)
        return 0;
    const size_t room = static_cast<size_t>(data[0]) * 37 + data[1];
    std::vector<uint8_t> pcm(room);
    decode_adx(data + 3, stream_size - 3, pcm.data(), room, static_cast<int32_t>(data[2]) * 9, data[2] & 3);
    BitReader reader;
    bit_reader_init(reader, data + 2, stream_size - 2);
    AhxFrameHeader header;
    std::vector<uint8_t> frames(room * 12);
    decode_ahx(reader, header, frames.data(), frames.size());
    return 0;
}
