// OOCH compression: the field widths chosen from the cost of every pair, the cheapest parse of the
// chosen pair written as a bit stream, and the fit into a member's bytes.
#include "disc/ooch_encoder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "disc/disc.h"
#include "disc/ooch_layout.h"
#include "disc/ooch_parse.h"

namespace {

// Narrowest distance field tried (windows of 15 bytes and more).
constexpr int OOCH_NARROWEST_DISTANCE = 4;
constexpr int OOCH_NARROWEST_LENGTH = 2;

struct OochWidths {
    int distance_bits;
    int length_bits;
};

uint32_t ooch_longest(int length_bits) {
    return (uint32_t{1} << length_bits) - 1;
}

// The widths worth trying for size bytes: distances up to the data's start, lengths up to its end.
OochWidths ooch_widest(size_t size) {
    const int reach = size > 1 ? static_cast<int>(std::bit_width(size - 1)) : 1;
    return {reach < OOCH_WIDEST_DISTANCE ? reach : OOCH_WIDEST_DISTANCE,
            reach < OOCH_WIDEST_LENGTH ? reach : OOCH_WIDEST_LENGTH};
}

// The bits of the cheapest parse for each distance width of windows (in increasing order) with each
// length width of lengths: one pass of the match finder over all the windows, each position's
// matches stepped into the parse of every pair. Entry [w * lengths.size() + l].
std::vector<uint64_t> ooch_parse_bits(const uint8_t* data, size_t size, const std::vector<int>& windows,
                                      const std::vector<int>& lengths) {
    std::vector<OochParse> parses;
    for (int d : windows)
        for (int l : lengths)
            parses.emplace_back(static_cast<uint32_t>(1 + d + l), ooch_longest(l), size, false);
    OochMatchFinder finder(data, size, windows, ooch_longest(lengths.back()));
    std::vector<uint32_t> length(windows.size());
    std::vector<uint32_t> distance(windows.size());
    for (size_t i = 0; i < size; i++) {
        finder.find(i, length.data(), distance.data());
        for (size_t w = 0, p = 0; w < windows.size(); w++)
            for (size_t l = 0; l < lengths.size(); l++, p++)
                parses[p].step(length[w]);
    }
    std::vector<uint64_t> bits;
    for (const OochParse& parse : parses)
        bits.push_back(parse.bits());
    return bits;
}

// The pair of widths whose cheapest parse is shortest. The cost falls and then rises with the
// length width, but not so with the distance width: a first look takes every distance width with
// every OOCH_LENGTH_STEP-th length width; a second the best few distance widths with the length
// widths around their best. The first of equals wins.
constexpr int OOCH_LENGTH_STEP = 4;
constexpr size_t OOCH_CLOSER_WINDOWS = 3;

OochWidths ooch_choose_widths(const uint8_t* data, size_t size) {
    const OochWidths widest = ooch_widest(size);
    const int narrowest_distance = std::min(widest.distance_bits, OOCH_NARROWEST_DISTANCE);
    const int narrowest_length = std::min(widest.length_bits, OOCH_NARROWEST_LENGTH);
    std::vector<int> windows;
    for (int d = narrowest_distance; d <= widest.distance_bits; d++)
        windows.push_back(d);
    std::vector<int> lengths;
    for (int l = narrowest_length; l < widest.length_bits; l += OOCH_LENGTH_STEP)
        lengths.push_back(l);
    lengths.push_back(widest.length_bits);
    const std::vector<uint64_t> first = ooch_parse_bits(data, size, windows, lengths);

    struct Tried {
        uint64_t bits;
        OochWidths widths;
    };
    std::vector<Tried> best_of_window;  // each distance width's best length width
    for (size_t w = 0; w < windows.size(); w++) {
        size_t best = 0;
        for (size_t l = 1; l < lengths.size(); l++)
            if (first[w * lengths.size() + l] < first[w * lengths.size() + best])
                best = l;
        best_of_window.push_back({first[w * lengths.size() + best], {windows[w], lengths[best]}});
    }
    std::stable_sort(best_of_window.begin(), best_of_window.end(),
                     [](const Tried& a, const Tried& b) { return a.bits < b.bits; });
    best_of_window.resize(std::min(best_of_window.size(), OOCH_CLOSER_WINDOWS));

    std::vector<int> closer_windows;
    int low = widest.length_bits, high = narrowest_length;
    for (const Tried& t : best_of_window) {
        closer_windows.push_back(t.widths.distance_bits);
        low = std::min(low, std::max(narrowest_length, t.widths.length_bits - OOCH_LENGTH_STEP + 1));
        high = std::max(high, std::min(widest.length_bits, t.widths.length_bits + OOCH_LENGTH_STEP - 1));
    }
    std::sort(closer_windows.begin(), closer_windows.end());
    std::vector<int> closer_lengths;
    for (int l = low; l <= high; l++)
        closer_lengths.push_back(l);
    const std::vector<uint64_t> second = ooch_parse_bits(data, size, closer_windows, closer_lengths);
    Tried chosen = best_of_window[0];
    for (size_t w = 0; w < closer_windows.size(); w++)
        for (size_t l = 0; l < closer_lengths.size(); l++)
            if (second[w * closer_lengths.size() + l] < chosen.bits)
                chosen = {second[w * closer_lengths.size() + l], {closer_windows[w], closer_lengths[l]}};
    return chosen.widths;
}

// Bits written most significant first into whole bytes.
class OochBitWriter {
public:
    explicit OochBitWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void put(uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; b--) {
            if (used_ == 0)
                bytes_.push_back(0);
            if ((value >> b) & 1)
                bytes_.back() |= static_cast<uint8_t>(0x80u >> used_);
            used_ = (used_ + 1) & 7;
        }
    }

private:
    std::vector<uint8_t>& bytes_;
    int used_ = 0;  // bits taken in the last byte
};

// The bit stream of the cheapest parse with these widths; throws std::bad_alloc.
std::vector<uint8_t> ooch_stream(const uint8_t* data, size_t size, OochWidths widths) {
    const uint32_t longest = ooch_longest(widths.length_bits);
    OochMatchFinder finder(data, size, {widths.distance_bits}, longest);
    OochParse parse(static_cast<uint32_t>(1 + widths.distance_bits + widths.length_bits), longest, size, true);
    std::vector<uint32_t> distances(size);
    for (size_t i = 0; i < size; i++) {
        uint32_t length = 0;
        finder.find(i, &length, &distances[i]);
        parse.step(length);
    }
    std::vector<uint8_t> stream;
    stream.reserve(static_cast<size_t>((parse.bits() + 7) / 8));
    parse.walk_back();
    OochBitWriter bits(stream);
    for (size_t start = 0; start < size;) {
        bool reference = false;
        const size_t end = parse.item_end(start, reference);
        if (reference) {
            // A reference from start copies at the distance of the match found there, for as many
            // bytes as the parse takes of it.
            bits.put(1, 1);
            bits.put(distances[start], widths.distance_bits);
            bits.put(static_cast<uint32_t>(end - start), widths.length_bits);
        } else {
            bits.put(data[start], 9);  // a 0 flag, then the byte
        }
        start = end;
    }
    return stream;
}

void ooch_put_le(uint8_t* at, size_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The fields the decoder reads, for a stream at stream_at.
void ooch_put_header(uint8_t* ooch, size_t stream_at, size_t size, OochWidths widths) {
    memcpy(ooch, "OOCH", 4);
    ooch_put_le(ooch + OOCH_STREAM_OFFSET, stream_at, 2);
    ooch_put_le(ooch + OOCH_SIZE, size, 3);
    ooch[OOCH_DISTANCE_BITS] = static_cast<uint8_t>(widths.distance_bits);
    ooch[OOCH_LENGTH_BITS] = static_cast<uint8_t>(widths.length_bits);
}

// The compressed stream of data; false when the memory cannot be had.
bool ooch_compress_stream(const uint8_t* data, size_t size, OochWidths& widths, std::vector<uint8_t>& stream) {
    try {
        widths = ooch_choose_widths(data, size);
        stream = ooch_stream(data, size, widths);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::string ooch_text(const char* format, size_t a, size_t b = 0) {
    char text[160];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

size_t compress_ooch(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) {
    if (size > OOCH_LARGEST_DATA)
        return 0;
    OochWidths widths{};
    std::vector<uint8_t> stream;
    if (!ooch_compress_stream(data, size, widths, stream))
        return 0;
    const size_t words = (stream.size() + 3) & ~size_t{3};
    if (OOCH_STREAM_START + words > capacity)
        return 0;
    memset(out, 0, OOCH_STREAM_START + words);
    ooch_put_header(out, OOCH_STREAM_START, size, widths);
    if (!stream.empty())
        memcpy(out + OOCH_STREAM_START, stream.data(), stream.size());
    return OOCH_STREAM_START + words;
}

int ooch_fill_member(const uint8_t* data, size_t size, uint8_t* member, size_t member_size, std::string& reason) {
    if (member_size < OOCH_HEADER_BYTES || member_size > INT_MAX || memcmp(member, "OOCH", 4) != 0) {
        reason = "the member is not OOCH data";
        return -1;
    }
    if (size > OOCH_LARGEST_DATA) {
        reason = ooch_text("%zu bytes are more than OOCH data can hold (%zu)", size, OOCH_LARGEST_DATA);
        return -1;
    }
    // The stream stays where the member has it, unless that offset lies in the header or past the end.
    const size_t offset = member[OOCH_STREAM_OFFSET] | member[OOCH_STREAM_OFFSET + 1] << 8;
    const size_t stream_at = offset >= OOCH_HEADER_BYTES && offset <= member_size ? offset : OOCH_STREAM_START;
    OochWidths widths{};
    std::vector<uint8_t> stream;
    if (!ooch_compress_stream(data, size, widths, stream)) {
        reason = ooch_text("not enough memory to compress %zu bytes", size);
        return -1;
    }
    const size_t used = stream_at + stream.size();
    if (used > member_size) {
        reason = ooch_text("compressed, the data take %zu bytes; the member holds %zu", used, member_size);
        return -1;
    }
    std::vector<uint8_t> filled;
    std::vector<uint8_t> check;
    try {
        filled.assign(member_size, 0);
        check.assign(size + ooch_longest(widths.length_bits) + 1, 0);
    } catch (const std::bad_alloc&) {
        reason = ooch_text("not enough memory to check %zu bytes", size);
        return -1;
    }
    memcpy(filled.data(), member, stream_at < member_size ? stream_at : member_size);
    ooch_put_header(filled.data(), stream_at, size, widths);
    if (!stream.empty())
        memcpy(filled.data() + stream_at, stream.data(), stream.size());
    // Decompressed with room past the stated size, so that a last reference running on would show.
    const size_t written = decompress_ooch(filled.data(), filled.size(), check.data(), check.size());
    if (written != size || (size > 0 && memcmp(check.data(), data, size) != 0)) {
        reason = "the compressed data do not decompress to the data (an encoder fault)";
        return -1;
    }
    memcpy(member, filled.data(), member_size);
    return static_cast<int>(used);
}
