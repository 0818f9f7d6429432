// Sound stream recognition: the header that ADX and AHX streams share, the ADX fields, the loop.
#include <cstring>

#include "common/byte_order.h"
#include "sound/sound.h"

namespace {

// The stream header fields that are read; multi-byte values big-endian. A field is read only when
// it lies inside the member.
constexpr size_t STREAM_TEXT_OFFSET = 2;    // 2: T; "(c)CRI" stands at T - 2, data begin at T + 4
constexpr size_t STREAM_CHANNELS = 7;       // 1: channel count (ADX)
constexpr size_t STREAM_RATE = 8;           // 4: sample rate in Hz
constexpr size_t STREAM_TOTAL_SAMPLES = 12; // 4: samples per channel (ADX)
constexpr size_t STREAM_HIGHPASS = 16;      // 2: the encoder's high-pass frequency in Hz (ADX), 0: none given
constexpr size_t STREAM_VERSION = 0x12;     // 1: the header's version (ADX)
// Bytes a stream needs before anything else is read: up to the end of the rate; ADX up to the end
// of the total sample count.
constexpr size_t STREAM_AHX_HEADER_BYTES = STREAM_RATE + 4;
constexpr size_t STREAM_ADX_HEADER_BYTES = STREAM_TOTAL_SAMPLES + 4;
constexpr char STREAM_TEXT[] = "(c)CRI";
constexpr size_t STREAM_TEXT_BYTES = 6;
// "AHXE" is looked for among the last bytes of a stream.
constexpr uint32_t AHX_MARK_SPAN = STREAM_TAIL_BYTES;
// The encoder's high-pass frequency when the header gives none.
constexpr uint32_t ADX_DEFAULT_HIGHPASS = 500;

// Version 3 keeps the loop flag, start and end at 0x18, 0x1C and 0x24 (32 bits each), version 4
// 12 bytes later.
struct AdxLoopFields {
    int version;
    uint32_t flag;
    uint32_t start;
    uint32_t end;
};
constexpr AdxLoopFields ADX_LOOP_FIELDS[] = {{3, 0x18, 0x1C, 0x24}, {4, 0x24, 0x28, 0x30}};

// "AHXE" beginning in the last 2,048 bytes and at least 5 bytes before the end; tail holds those
// bytes, the stream's last min(size, 2,048).
bool has_ahx_mark(const uint8_t* tail, uint32_t size) {
    if (size < 5)
        return false;
    const uint32_t span = size > AHX_MARK_SPAN ? AHX_MARK_SPAN : size;
    for (uint32_t i = 0; i < span - 4; i++) {
        if (memcmp(tail + i, "AHXE", 4) == 0)
            return true;
    }
    return false;
}

// The high-pass frequency, when the field lies in the header (before the data at data_offset).
uint32_t adx_highpass(const uint8_t* stream, size_t data_offset) {
    const uint32_t highpass = data_offset >= STREAM_HIGHPASS + 2 ? read_u16_be(stream + STREAM_HIGHPASS) : 0;
    return highpass == 0 ? ADX_DEFAULT_HIGHPASS : highpass;
}

}  // namespace

StreamHeader read_stream_header(const uint8_t* stream, uint32_t size) {
    const uint32_t tail = size > AHX_MARK_SPAN ? size - AHX_MARK_SPAN : 0;
    return read_stream_header_parts(stream, stream + tail, size);
}

StreamHeader read_stream_header_parts(const uint8_t* stream, const uint8_t* tail, uint32_t size) {
    StreamHeader header;
    if (size < STREAM_AHX_HEADER_BYTES || stream[0] != 0x80)
        return header;
    const uint32_t text_offset = read_u16_be(stream + STREAM_TEXT_OFFSET);
    // The text and the start of the data must lie within the member; otherwise it is no stream.
    if (text_offset < STREAM_TEXT_OFFSET || text_offset + 4 > size)
        return header;
    if (memcmp(stream + text_offset - 2, STREAM_TEXT, STREAM_TEXT_BYTES) != 0)
        return header;
    // The whole 32-bit rate; the WAV header holds the same 32 bits.
    header.rate = read_u32_be(stream + STREAM_RATE);
    header.data_offset = text_offset + 4;
    // The AHX decoder makes one channel whatever the header says, and the file says so too.
    if (has_ahx_mark(tail, size)) {
        header.kind = StreamKind::AHX;
        return header;
    }
    if (size < STREAM_ADX_HEADER_BYTES)
        return header;  // an ADX stream's total sample count lies past the member
    header.kind = StreamKind::ADX;
    header.channel_count = stream[STREAM_CHANNELS];
    header.total_samples = static_cast<int32_t>(read_u32_be(stream + STREAM_TOTAL_SAMPLES));
    header.highpass = adx_highpass(stream, header.data_offset);
    header.loop = adx_loop_points(stream, size);
    return header;
}

AdxLoop adx_loop_points(const uint8_t* stream, uint32_t size) {
    if (size <= STREAM_VERSION)
        return {};
    // The fields count only when they lie in the header, before the "(c)CRI" text at T - 2.
    const uint32_t text = read_u16_be(stream + STREAM_TEXT_OFFSET);
    const uint32_t header_end = text >= 2 && text - 2 <= size ? text - 2 : 0;
    for (const AdxLoopFields& fields : ADX_LOOP_FIELDS) {
        if (stream[STREAM_VERSION] != fields.version || fields.end + 4 > header_end)
            continue;
        if (read_u32_be(stream + fields.flag) == 0)
            return {};
        return {true, read_u32_be(stream + fields.start), read_u32_be(stream + fields.end)};
    }
    return {};
}
