// The AHX frame decoder: single-channel Layer II frames packed at byte boundaries, to 16-bit PCM.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/ahx_tables.h"
#include "sound/sound.h"

float ahx_class_factors[AHX_CLASSES];
float ahx_scale_factors[64];

namespace {

bool ahx_tables_ready = false;

// Bits per sample code of each class, and what is taken from a plain code to centre it; the
// grouped classes 1, 2 and 4 read one code for three samples.
constexpr std::array<int, AHX_CLASSES> AHX_CODE_BITS = {0, 5, 7, 3, 10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<int, AHX_CLASSES> AHX_CODE_CENTRE = {0,   0,   0,    3,    0,    7,     15,    31,   63,
                                                          127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767};

constexpr uint32_t AHX_SYNC_MASK = 0xFFE00000;
constexpr int AHX_PARTS = 3;
constexpr int AHX_GRANULES = 4;
constexpr int AHX_SCFSI_NONE = 4;

// One frame's scratch, rewritten by every frame before it is read.
struct AhxFrameScratch {
    float ahx_subband_factors[AHX_SUBBANDS];
    int ahx_scfsi[AHX_SUBBANDS];
    float ahx_part_factors[AHX_PARTS][64];
};

// One entry of a frame's class list: a subband alone, or a pair that shares its codes.
struct AhxClassEntry {
    int subband;
    int klass;
    bool pair;
};

bool ahx_sync(uint32_t word) {
    return (word & AHX_SYNC_MASK) == AHX_SYNC_MASK;
}

void ahx_read_header(uint32_t word, AhxFrameHeader& header) {
    header.id = (word >> 19) & 1;
    header.layer = 4 - static_cast<int>((word >> 17) & 3);
    header.crc_present = ((word >> 16) & 1) == 0 ? 1 : 0;
    header.bitrate_index = (word >> 12) & 15;
    header.sampling_frequency = (word >> 10) & 3;
    header.pad_bit = (word >> 9) & 1;
    header.private_bit = (word >> 8) & 1;
    header.mode_index = (word >> 4) & 15;
    header.rights_bit = (word >> 3) & 1;
    header.copy_status = (word >> 2) & 1;
    header.emphasis = word & 3;
}

// The allocation codes: the class list and each subband's plain class. Returns the entries written.
int ahx_read_allocation(AhxFrameScratch& frame, BitReader& reader, int mode_index, AhxClassEntry* entries, int* plain_class) {
    int countdown = AHX_JOINT_BOUND[mode_index];
    int i = 0;
    int count = 0;
    for (int g = 0; g < AHX_GROUPS; g++) {
        for (int n = 0; n < AHX_GROUP_SIZE[g];) {
            int code = static_cast<int>(bit_reader_read(reader, AHX_GROUP_BITS[g]));
            int klass = AHX_GROUP_CLASSES[g][code];
            frame.ahx_subband_factors[i] = ahx_class_factors[klass];
            countdown--;
            if (countdown >= 0) {
                plain_class[i] = klass;
                entries[count++] = {i, klass, false};
                i += 1;
                n += 1;
            } else {
                // A pair past the last group's end reaches subband 31 at most.
                frame.ahx_subband_factors[i + 1] = ahx_class_factors[klass];
                plain_class[i] = klass;
                plain_class[i + 1] = klass;
                entries[count++] = {i, klass, true};
                i += 2;
                n += 2;
            }
        }
    }
    return count;
}

void ahx_read_scale_factors(AhxFrameScratch& frame, BitReader& reader, const int* plain_class) {
    for (int j = 0; j < AHX_ALLOCATED_SUBBANDS; j++)
        frame.ahx_scfsi[j] = plain_class[j] != 0 ? static_cast<int>(bit_reader_read(reader, 2)) : AHX_SCFSI_NONE;
    for (int j = 0; j < AHX_ALLOCATED_SUBBANDS; j++) {
        const double factor = frame.ahx_subband_factors[j];
        auto f = [&](uint32_t index) { return static_cast<float>(ahx_scale_factors[index] * factor); };
        float parts[AHX_PARTS] = {0.0f, 0.0f, 0.0f};
        switch (frame.ahx_scfsi[j]) {
        case 0: {
            parts[0] = f(bit_reader_read(reader, 6));
            parts[1] = f(bit_reader_read(reader, 6));
            parts[2] = f(bit_reader_read(reader, 6));
            break;
        }
        case 1: {
            parts[0] = parts[1] = f(bit_reader_read(reader, 6));
            parts[2] = f(bit_reader_read(reader, 6));
            break;
        }
        case 2:
            parts[0] = parts[1] = parts[2] = f(bit_reader_read(reader, 6));
            break;
        case 3: {
            parts[0] = f(bit_reader_read(reader, 6));
            parts[1] = parts[2] = f(bit_reader_read(reader, 6));
            break;
        }
        default:
            break;
        }
        for (int p = 0; p < AHX_PARTS; p++)
            frame.ahx_part_factors[p][j] = parts[p];
    }
    // A pair that runs past subband 29 has no scale factors of this frame: it is silent.
    for (int p = 0; p < AHX_PARTS; p++)
        frame.ahx_part_factors[p][30] = frame.ahx_part_factors[p][31] = 0.0f;
}

// Three sample values of one entry, earliest first.
void ahx_read_values(BitReader& reader, int klass, int* values) {
    switch (klass) {
    case 0:
        values[0] = values[1] = values[2] = 0;
        return;
    case 1: {
        const auto& row = AHX_DEGROUP3[bit_reader_read(reader, 5)];
        values[0] = row[0], values[1] = row[1], values[2] = row[2];
        return;
    }
    case 2: {
        const auto& row = AHX_DEGROUP5[bit_reader_read(reader, 7)];
        values[0] = row[0], values[1] = row[1], values[2] = row[2];
        return;
    }
    case 4: {
        const auto& row = AHX_DEGROUP9[bit_reader_read(reader, 10)];
        values[0] = row[0], values[1] = row[1], values[2] = row[2];
        return;
    }
    default: {
        const int bits = AHX_CODE_BITS[klass];
        const int centre = AHX_CODE_CENTRE[klass];
        for (int k = 0; k < 3; k++)
            values[k] = static_cast<int>(bit_reader_read(reader, bits)) - centre;
        return;
    }
    }
}

// value x factor in double precision, rounded once: the product of a 17-bit integer and a
// single-precision value is exact in double, so this is the correctly rounded single-precision
// product, which a float multiplication gives.
inline float ahx_dequantise(int value, float factor) {
    return static_cast<float>(value) * factor;
}

void ahx_read_samples(AhxFrameSamples& samples, const AhxFrameScratch& frame, BitReader& reader,
                      const AhxClassEntry* entries, int count) {
    // The subbands past the allocated ones are silent: 0, unless a pair that runs past them writes its
    // (silent) values there.
    for (float* row : samples)
        std::fill(row + AHX_ALLOCATED_SUBBANDS, row + AHX_SUBBANDS, 0.0f);
    for (int p = 0; p < AHX_PARTS; p++) {
        for (int g = 0; g < AHX_GRANULES; g++) {
            float* rows[3] = {samples[12 * p + 3 * g], samples[12 * p + 3 * g + 1], samples[12 * p + 3 * g + 2]};
            for (int e = 0; e < count; e++) {
                const AhxClassEntry& entry = entries[e];
                int values[3];
                ahx_read_values(reader, entry.klass, values);
                const int i = entry.subband;
                for (int k = 0; k < 3; k++)
                    rows[k][i] = ahx_dequantise(values[k], frame.ahx_part_factors[p][i]);
                if (entry.pair) {
                    for (int k = 0; k < 3; k++)
                        rows[k][i + 1] = ahx_dequantise(values[k], frame.ahx_part_factors[p][i + 1]);
                }
            }
        }
    }
}

// The next frame starts at the next byte boundary counted from the first byte of the stream.
void ahx_align_to_byte(BitReader& reader) {
    int used = reader.bits_used;
    if (used % 8 != 0)
        bit_reader_read(reader, (used + 7) / 8 * 8 - used);
}

}  // namespace

void init_ahx_tables() {
    ahx_init_dct_factors();
    ahx_class_factors[0] = 0.0f;
    for (int q = 1; q < AHX_CLASSES; q++)
        ahx_class_factors[q] = static_cast<float>(2.0 / AHX_LEVELS[q - 1]);
    for (int k = 0; k < 64; k++)
        ahx_scale_factors[k] = static_cast<float>(pow(2.0, -k * (1.0 / 3.0)) * 65536.0);
    ahx_tables_ready = true;
}

void ahx_read_frame(BitReader& reader, uint32_t word, AhxFrameHeader& header, AhxFrameSamples& samples) {
    AhxFrameScratch frame;
    AhxClassEntry entries[AHX_SUBBANDS];
    int plain_class[AHX_SUBBANDS] = {};
    ahx_read_header(word, header);
    if (header.crc_present)
        bit_reader_read(reader, 16);
    const int count = ahx_read_allocation(frame, reader, header.mode_index, entries, plain_class);
    ahx_read_scale_factors(frame, reader, plain_class);
    ahx_read_samples(samples, frame, reader, entries, count);
    ahx_align_to_byte(reader);
}

int decode_ahx(BitReader& reader, AhxFrameHeader& header, uint8_t* pcm, size_t pcm_bytes) {
    AhxDecoder decoder;
    return decode_ahx_piece(reader, decoder, header, pcm, pcm_bytes);
}

int decode_ahx_piece(BitReader& reader, AhxDecoder& decoder, AhxFrameHeader& header, uint8_t* pcm, size_t pcm_bytes) {
    if (!ahx_tables_ready)
        init_ahx_tables();
    if (!decoder.started) {
        decoder.started = true;
        memset(decoder.history, 0, sizeof decoder.history);
        decoder.position = 0;
        decoder.word = bit_reader_read(reader, 32);
        decoder.ended = !ahx_sync(decoder.word) || bit_reader_exhausted(reader);
    }
    if (decoder.ended)
        return 0;
    int position = decoder.position;
    uint32_t word = decoder.word;
    int samples = 0;
    uint8_t* out = pcm;
    size_t room = pcm_bytes;

    constexpr size_t frame_bytes = 2 * AHX_FRAME_SAMPLES;
    // A frame that does not fit the output ends the stream with the frames before it.
    // One frame's samples, on the stack: each frame writes the 32 subbands of every row the synthesis
    // reads, so nothing is cleared for it.
    alignas(32) AhxFrameSamples frame_samples;
    while (room >= frame_bytes) {
        ahx_read_frame(reader, word, header, frame_samples);
        // A frame cut short by the end of the stream's bytes is not heard; the frames before it are.
        if (bit_reader_exhausted(reader)) {
            decoder.ended = true;
            break;
        }

        for (int r = 0; r < AHX_ROWS; r++) {
            ahx_dct32(frame_samples[r], decoder.history, position);
            ahx_window_pcm(decoder.history, position, out + 64 * r);
            position = (position - 32) & (AHX_HISTORY_SIZE - 1);
        }
        samples += AHX_FRAME_SAMPLES;
        out += frame_bytes;
        room -= frame_bytes;

        word = bit_reader_read(reader, 32);
        if (!ahx_sync(word)) {
            decoder.ended = true;
            break;
        }
    }
    decoder.position = position;
    decoder.word = word;
    return samples;
}
