// OOCH parsing, shared by the encoder's choice of field widths and its final pass: the longest
// matches at each position for several windows, and the cheapest parse of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Widest distance field worth stating: the data an OOCH header can state are below 2^24 bytes.
constexpr int OOCH_WIDEST_DISTANCE = 24;
// Widest length field tried: references of up to 65,535 bytes.
constexpr int OOCH_WIDEST_LENGTH = 16;
// Bits of one literal item: a 0 flag and the byte.
constexpr uint32_t OOCH_LITERAL_BITS = 9;

// The longest earlier match at each position of the data, for windows of 2^D - 1 bytes for each D of
// a list, found through hash chains over 3-byte prefixes (and the last places of each byte and each
// pair, for the shortest). The search at one position is bounded in steps and in bytes compared,
// and a match found at the position before, one byte shorter, is always known: a run of one byte
// costs a few steps a byte, and any data cost at most a fixed amount of work a byte.
class OochMatchFinder {
public:
    // windows: distance widths in increasing order, at most OOCH_WIDEST_DISTANCE; longest: the
    // longest match sought. Throws std::bad_alloc when the chains cannot be had.
    OochMatchFinder(const uint8_t* data, size_t size, const std::vector<int>& windows, uint32_t longest);
    // The matches at position (called for 0, 1, 2, ... in turn): length[k] and distance[k] for the
    // window of windows[k], a length of 0 when there is none.
    void find(size_t position, uint32_t* length, uint32_t* distance);

private:
    uint32_t extend(size_t position, size_t distance, uint32_t from, uint32_t most) const;
    void insert(size_t position);
    uint32_t hash3(const uint8_t* at) const {
        const uint32_t three = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16;
        return (three * 2654435761u) >> (32 - hash_bits_);
    }

    const uint8_t* data_;
    size_t size_;
    std::vector<size_t> window_;       // the largest distance of each window
    uint32_t longest_;
    int hash_bits_;
    std::vector<int32_t> head_;        // last position of each 3-byte hash
    std::vector<int32_t> previous_;    // the position before it with the same hash
    std::vector<int32_t> last_byte_;   // last position of each byte value
    std::vector<int32_t> last_pair_;   // last position of each 2-byte pair
    std::vector<uint32_t> held_length_;    // the match at the position before, per window
    std::vector<uint32_t> held_distance_;
};

// The cheapest parse into literals and references of a fixed cost, found while the positions go by:
// the cost to reach a position never falls as the position grows (the last item can always be made
// one byte shorter at no cost), so the cheapest reference to reach j starts at the first position
// whose match reaches j. Each position costs a constant amount of work.
class OochParse {
public:
    // reference_bits: 1 + D + L; longest: 2^L - 1. With choices, each position's choice is kept for
    // walk_back (4 bytes a position). Throws std::bad_alloc.
    OochParse(uint32_t reference_bits, uint32_t longest, size_t size, bool choices);
    // The match at the next position (0, 1, 2, ...): length bytes there can be copied (0: none).
    void step(uint32_t length) {
        const size_t i = position_;
        // Positions whose match ends before i + 1 cannot start the reference that reaches it; the
        // ring still holds them, as i's own slot is written only after this.
        while (first_reaching_ < i && first_reaching_ + ring_[first_reaching_ & mask_].length <= i)
            first_reaching_++;
        length = length < longest_ ? length : longest_;
        ring_[i & mask_] = {length, static_cast<uint32_t>(cost_)};  // costs stay below 9 x 2^24
        if (first_reaching_ == i && length == 0)
            first_reaching_ = i + 1;
        uint64_t next = cost_ + OOCH_LITERAL_BITS;
        uint32_t choice = static_cast<uint32_t>(i);
        if (first_reaching_ <= i) {
            const uint64_t by_reference = uint64_t{ring_[first_reaching_ & mask_].cost} + reference_bits_;
            if (by_reference < next) {
                next = by_reference;
                choice = static_cast<uint32_t>(first_reaching_) | REFERENCE_ITEM;
            }
        }
        if (!choice_.empty())
            choice_[i + 1] = choice;
        cost_ = next;
        position_ = i + 1;
    }
    // Bits of the cheapest parse of the positions stepped so far.
    uint64_t bits() const { return cost_; }
    // Once all size positions have been stepped, turns the choices around, in place: afterwards
    // item_end(s) gives, for each item start s (0 first, then each item's end), where it ends.
    void walk_back();
    size_t item_end(size_t start, bool& reference) const {
        reference = (choice_[start] & REFERENCE_ITEM) != 0;
        return choice_[start] & ~REFERENCE_ITEM;
    }

private:
    static constexpr uint32_t REFERENCE_ITEM = 0x80000000u;  // positions are below 2^24
    uint32_t reference_bits_;
    uint32_t longest_;
    size_t mask_;
    struct Reached {
        uint32_t length;  // the match length at a position
        uint32_t cost;    // the cost to reach it
    };
    std::vector<Reached> ring_;          // the last 2^L positions
    std::vector<uint32_t> choice_;       // for each end position: the item's start and flag;
                                         // after walk_back, for each start: the item's end and flag
    size_t position_ = 0;
    size_t first_reaching_ = 0;  // the first position whose match may still reach the next ones
    uint64_t cost_ = 0;
};
