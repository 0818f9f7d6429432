// OOCH parsing: hash-chain match finding over several windows at once, and the cheapest parse.
#include "disc/ooch_parse.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Hash tables of 2^12 to 2^20 heads, as the data grow: few collisions in the chains.
constexpr int OOCH_HASH_FEWEST_BITS = 12;
constexpr int OOCH_HASH_MOST_BITS = 20;
// The search at one position: at most this many chain steps, and it stops after comparing this many
// bytes (a match found is always measured whole).
constexpr int OOCH_CHAIN_STEPS = 64;
constexpr int64_t OOCH_SEARCH_BYTES = 2048;
// A match this long ends the search: a longer one saves little.
constexpr uint32_t OOCH_NICE_LENGTH = 128;

int ooch_hash_bits(size_t size) {
    const int bits = static_cast<int>(std::bit_width(size));
    return std::clamp(bits, OOCH_HASH_FEWEST_BITS, OOCH_HASH_MOST_BITS);
}

inline uint64_t ooch_load64(const uint8_t* at) {
    uint64_t word;
    memcpy(&word, at, 8);
    return word;
}

}  // namespace

OochMatchFinder::OochMatchFinder(const uint8_t* data, size_t size, const std::vector<int>& windows, uint32_t longest)
    : data_(data), size_(size), longest_(longest), hash_bits_(ooch_hash_bits(size)), head_(size_t{1} << hash_bits_, -1), previous_(size),
      last_byte_(256, -1), last_pair_(65536, -1), held_length_(windows.size(), 0), held_distance_(windows.size(), 0) {
    for (int bits : windows)
        window_.push_back((size_t{1} << bits) - 1);
}

// How many bytes from position match those distance bytes before, counting on from `from` (the first
// `from` are known to match), up to most.
uint32_t OochMatchFinder::extend(size_t position, size_t distance, uint32_t from, uint32_t most) const {
    const uint8_t* here = data_ + position;
    const uint8_t* there = here - distance;
    uint32_t n = from;
    while (n + 8 <= most) {
        const uint64_t differ = ooch_load64(here + n) ^ ooch_load64(there + n);
        if (differ != 0) {
            const int same = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            return n + static_cast<uint32_t>(same / 8);
        }
        n += 8;
    }
    while (n < most && here[n] == there[n])
        n++;
    return n;
}

void OochMatchFinder::insert(size_t position) {
    const int32_t at = static_cast<int32_t>(position);
    last_byte_[data_[position]] = at;
    if (position + 2 <= size_)
        last_pair_[data_[position] | data_[position + 1] << 8] = at;
    if (position + 3 <= size_) {
        const uint32_t h = hash3(data_ + position);
        previous_[position] = head_[h];
        head_[h] = at;
    }
}

void OochMatchFinder::find(size_t position, uint32_t* length, uint32_t* distance) {
    const size_t windows = window_.size();
    const size_t left = size_ - position;
    const uint32_t most = left < longest_ ? static_cast<uint32_t>(left) : longest_;
    // The match at the position before goes on here one byte shorter, at the same distance.
    for (size_t k = 0; k < windows; k++) {
        uint32_t held = held_length_[k] > 1 ? held_length_[k] - 1 : 0;
        held = held < most ? held : most;
        length[k] = held == 0 ? 0 : extend(position, held_distance_[k], held, most);
        distance[k] = held == 0 ? 0 : held_distance_[k];
    }
    // A candidate of distance d counts in every window that reaches it.
    auto offer = [&](size_t d, uint32_t n) {
        for (size_t k = 0; k < windows; k++)
            if (d <= window_[k] && n > length[k])
                length[k] = n, distance[k] = static_cast<uint32_t>(d);
    };
    // The nearest copies of this byte and of this pair: the short matches the chains do not hold.
    if (length[windows - 1] < 3) {
        const int32_t byte_at = last_byte_[data_[position]];
        if (byte_at >= 0)
            offer(position - static_cast<size_t>(byte_at), extend(position, position - static_cast<size_t>(byte_at), 1, most));
        if (most >= 2) {
            const int32_t pair_at = last_pair_[data_[position] | data_[position + 1] << 8];
            if (pair_at >= 0)
                offer(position - static_cast<size_t>(pair_at), extend(position, position - static_cast<size_t>(pair_at), 2, most));
        }
    }
    // The chain, nearest first. A window holds every match of the windows inside it: as the walk
    // passes into the next window, that window takes the match of the one before when it is longer,
    // and a candidate counts when it is longer than the match of the window it lies in.
    size_t w = 0;
    const uint32_t nice = most < OOCH_NICE_LENGTH ? most : OOCH_NICE_LENGTH;
    if (left >= 3 && length[0] < nice) {
        int32_t candidate = head_[hash3(data_ + position)];
        int64_t budget = OOCH_SEARCH_BYTES;
        for (int step = 0; candidate >= 0 && step < OOCH_CHAIN_STEPS && budget > 0; step++) {
            const size_t d = position - static_cast<size_t>(candidate);
            for (; w < windows && d > window_[w]; w++)
                if (w + 1 < windows && length[w + 1] < length[w])
                    length[w + 1] = length[w], distance[w + 1] = distance[w];
            if (w == windows)
                break;
            const uint32_t held = length[w];
            if (held >= nice)
                break;  // the windows from this one on hold a match long enough
            if (data_[candidate + held] == data_[position + held]) {
                const uint32_t n = extend(position, d, 0, most);
                budget -= n + 1;
                if (n > held)
                    length[w] = n, distance[w] = static_cast<uint32_t>(d);
            } else {
                budget -= 1;
            }
            candidate = previous_[candidate];
        }
    }
    // A wider window holds every match of a narrower one.
    for (size_t k = 1; k < windows; k++)
        if (length[k] < length[k - 1])
            length[k] = length[k - 1], distance[k] = distance[k - 1];
    for (size_t k = 0; k < windows; k++)
        held_length_[k] = length[k], held_distance_[k] = distance[k];
    insert(position);
}

OochParse::OochParse(uint32_t reference_bits, uint32_t longest, size_t size, bool choices)
    : reference_bits_(reference_bits), longest_(longest), mask_(std::bit_ceil(size_t{longest} + 1) - 1),
      ring_(mask_ + 1, Reached{0, 0}), choice_(choices ? size + 1 : 0, 0) {}

void OochParse::walk_back() {
    // From the end, each item's start: its entry is read before the link to its end is written there.
    size_t end = position_;
    uint32_t choice = choice_[end];
    while (end > 0) {
        const uint32_t start = choice & ~REFERENCE_ITEM;
        const uint32_t before = start > 0 ? choice_[start] : 0;
        choice_[start] = static_cast<uint32_t>(end) | (choice & REFERENCE_ITEM);
        end = start;
        choice = before;
    }
}
