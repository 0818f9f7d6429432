// OOCH decompression: literals and back-references from a bit stream, into the work buffer.
#include <bit>
#include <cstring>

#include "disc/disc.h"
#include "disc/ooch_layout.h"

namespace {

// The stream's bits, the first the most significant of its first byte, and zeros past its end: the
// bits the shared bit reader gives, seen through 64 bits at a time, so that a literal's flag and
// byte come in one look.
struct OochBits {
    const uint8_t* data;
    size_t size;
    size_t whole_below;      // bytes before this one have 8 bytes of the stream from them on
    uint64_t bit_size;       // size x 8
    uint64_t position = 0;   // bits taken
};

OochBits ooch_bits(const uint8_t* data, size_t size) {
    return {data, size, size >= 8 ? size - 7 : 0, static_cast<uint64_t>(size) * 8};
}

// The 64 bits from the byte that holds the next bit on, the next bit among the top eight.
inline uint64_t ooch_window(const OochBits& bits) {
    const size_t at = static_cast<size_t>(bits.position >> 3);
    uint64_t window = 0;
    if (at < bits.whole_below) {
        memcpy(&window, bits.data + at, 8);
        window = std::endian::native == std::endian::little ? __builtin_bswap64(window) : window;
    } else {
        for (size_t i = 0; i < 8; i++)
            window = window << 8 | (at + i < bits.size ? bits.data[at + i] : 0u);
    }
    return window << (bits.position & 7);
}

// The next n bits (0 to 32) as a number; a field of no bits is 0.
inline uint32_t ooch_read(OochBits& bits, int n) {
    if (n == 0)
        return 0;
    const uint32_t value = static_cast<uint32_t>(ooch_window(bits) >> (64 - n));
    bits.position += static_cast<uint64_t>(n);
    return value;
}

// Literals are 9 bits, a 0 flag and the byte; a whole window (57 bits or more) holds six, whose
// flags are these bits.
constexpr size_t OOCH_RUN_MOST = 6;
constexpr uint64_t OOCH_RUN_FLAGS = 1ull << 63 | 1ull << 54 | 1ull << 45 | 1ull << 36 | 1ull << 27 | 1ull << 18;

// The top n bits (0 to 32) of a window as a number; a field of no bits is 0.
inline uint32_t ooch_field(uint64_t window, int n) {
    return n == 0 ? 0 : static_cast<uint32_t>(window >> (64 - n));
}

// run bytes, from sizeof(Word) to twice that, from source to destination, which do not overlap: two
// moves from each end that meet or overlap in the middle.
template <typename Word>
inline void ooch_copy_ends(uint8_t* destination, const uint8_t* source, size_t run) {
    Word head;
    Word tail;
    memcpy(&head, source, sizeof head);
    memcpy(&tail, source + run - sizeof tail, sizeof tail);
    memcpy(destination, &head, sizeof head);
    memcpy(destination + run - sizeof tail, &tail, sizeof tail);
}

// run bytes, 1 to 16, that do not overlap, copied in place: a call to memcpy costs more than the copy.
inline void ooch_copy_short(uint8_t* destination, const uint8_t* source, size_t run) {
    if (run >= 8) {
        ooch_copy_ends<uint64_t>(destination, source, run);
    } else if (run >= 4) {
        ooch_copy_ends<uint32_t>(destination, source, run);
    } else if (run > 0) {
        destination[0] = source[0];
        destination[run / 2] = source[run / 2];
        destination[run - 1] = source[run - 1];
    }
}

// Has a bit from beyond the stream's end been taken? Those bits were zeros.
inline bool ooch_exhausted(const OochBits& bits) {
    return bits.position > bits.bit_size;
}

}  // namespace

size_t decompress_ooch(const uint8_t* ooch, size_t size, uint8_t* output, size_t capacity) {
    if (size < OOCH_HEADER_BYTES)
        return 0;
    const size_t stream = ooch[OOCH_STREAM_OFFSET] | ooch[OOCH_STREAM_OFFSET + 1] << 8;
    const size_t target = ooch[OOCH_SIZE] | ooch[OOCH_SIZE + 1] << 8 | static_cast<size_t>(ooch[OOCH_SIZE + 2]) << 16;
    const int distance_bits = ooch[OOCH_DISTANCE_BITS];
    const int length_bits = ooch[OOCH_LENGTH_BITS];
    if (stream > size || distance_bits > 32 || length_bits > 32)
        return 0;

    OochBits bits = ooch_bits(ooch + stream, size - stream);
    size_t i = 0;
    // The size is tested between items: the last back-reference is copied whole, past it if need be.
    // A full output ends the data too.
    const size_t end = target < capacity ? target : capacity;
    const int reference_bits = 1 + distance_bits + length_bits;
    while (i < end) {
        // A 0 flag and the literal byte behind it, or a 1 flag.
        uint64_t window = ooch_window(bits);
        // A window read whole holds 57 bits or more of the stream itself: what it holds is taken
        // from it, with no test for the stream's end.
        const bool whole = bits.position >> 3 < bits.whole_below;
        const int held = 64 - static_cast<int>(bits.position & 7);
        if (window >> 63 == 0) {
            if (!whole) {
                bits.position += 9;
                if (ooch_exhausted(bits))
                    break;
                output[i++] = static_cast<uint8_t>(window >> 55);
                continue;
            }
            // The literals that follow one another in the window, six at most: the flags of the next
            // items stand every 9 bits, the first 1 among them ends the run.
            size_t run = static_cast<size_t>(std::countl_zero((window & OOCH_RUN_FLAGS) | 1)) / 9;
            run = run < OOCH_RUN_MOST ? run : OOCH_RUN_MOST;
            run = run < end - i ? run : end - i;
            for (size_t n = 0; n < run; n++, window <<= 9)
                output[i + n] = static_cast<uint8_t>(window >> 55);
            i += run;
            bits.position += 9 * run;
            continue;
        }
        size_t distance = 0;
        size_t length = 0;
        if (whole && reference_bits <= held) {
            distance = ooch_field(window << 1, distance_bits);
            length = ooch_field(window << (1 + distance_bits), length_bits);
            bits.position += static_cast<uint64_t>(reference_bits);
        } else {
            bits.position += 1;
            distance = ooch_read(bits, distance_bits);
            length = ooch_read(bits, length_bits);
        }
        // A stream that runs out, or a reference to before the output's start, ends the data here.
        if (ooch_exhausted(bits) || distance == 0 || distance > i)
            break;
        const size_t room = capacity - i;
        const size_t run = length < room ? length : room;
        if (distance >= run) {
            // The source ends where the copy begins: the bytes go whole.
            if (run <= 16)
                ooch_copy_short(output + i, output + i - distance, run);
            else
                memcpy(output + i, output + i - distance, run);
            i += run;
        } else {
            // Bytes go one at a time: a distance shorter than the length repeats the last bytes.
            for (size_t n = 0; n < run; n++, i++)
                output[i] = output[i - distance];
        }
    }
    return i;
}

size_t ooch_stated_size(const uint8_t* ooch, size_t size) {
    if (size < OOCH_HEADER_BYTES)
        return 0;
    return ooch[OOCH_SIZE] | ooch[OOCH_SIZE + 1] << 8 | static_cast<size_t>(ooch[OOCH_SIZE + 2]) << 16;
}
