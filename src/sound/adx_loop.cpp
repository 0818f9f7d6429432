// The loop an ADX stream's header marks, read apart from the decoding fields.
#include "sound/sound.h"

namespace {

// Header fields, big-endian: 2(2) the offset T of the "(c)CRI" text, which ends the header; 18(1)
// the version. Version 3 keeps the loop flag, start and end at 0x18, 0x1C and 0x24 (32 bits each),
// version 4 12 bytes later.
constexpr uint32_t ADX_TEXT_OFFSET = 2;
constexpr uint32_t ADX_VERSION = 0x12;
struct AdxLoopFields {
    int version;
    uint32_t flag;
    uint32_t start;
    uint32_t end;
};
constexpr AdxLoopFields ADX_LOOP_FIELDS[] = {{3, 0x18, 0x1C, 0x24}, {4, 0x24, 0x28, 0x30}};

uint32_t read_u32_be(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

AdxLoop adx_loop_points(const uint8_t* stream, uint32_t size) {
    if (size <= ADX_VERSION)
        return {};
    // The fields count only when they lie in the header, before the "(c)CRI" text at T - 2.
    const uint32_t text = static_cast<uint32_t>(stream[ADX_TEXT_OFFSET]) << 8 | stream[ADX_TEXT_OFFSET + 1];
    const uint32_t header_end = text >= 2 && text - 2 <= size ? text - 2 : 0;
    for (const AdxLoopFields& fields : ADX_LOOP_FIELDS) {
        if (stream[ADX_VERSION] != fields.version || fields.end + 4 > header_end)
            continue;
        if (read_u32_be(stream + fields.flag) == 0)
            return {};
        return {true, read_u32_be(stream + fields.start), read_u32_be(stream + fields.end)};
    }
    return {};
}

WavLoop wav_loop_within(const AdxLoop& loop, uint64_t samples) {
    if (!loop.present || samples == 0 || loop.start >= samples)
        return {};
    const uint64_t end = loop.end < samples ? loop.end : samples - 1;
    if (end < loop.start)
        return {};
    return {true, loop.start, static_cast<uint32_t>(end)};
}
