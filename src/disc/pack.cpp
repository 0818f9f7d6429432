// The "pack" container: its TIM2 entries handed to the TIM2 reader with a running picture index.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>

#include "common/member_facts.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/member_kind.h"
#include "picture/picture.h"

namespace {

// 4(1): the number of groups G; 8(G): entries per group; the entry table follows 4 x G bytes
// after the count bytes rounded up to a multiple of 4.
constexpr size_t PACK_GROUPS = 4;
constexpr size_t PACK_GROUP_COUNTS = 8;
// The first byte of a TIM2 file's picture count; an entry without it is passed over.
constexpr size_t PACK_TIM2_COUNT = 6;

struct PackTable {
    size_t position;  // of the entry table
    size_t entries;   // N, the sum of the group counts
};

// Only the parts of the tables inside the pack count: count bytes past its end add no entries.
PackTable pack_table(const uint8_t* pack, size_t size) {
    size_t groups = size > PACK_GROUPS ? pack[PACK_GROUPS] : 0;
    size_t entries = 0;
    for (size_t g = 0; g < groups && PACK_GROUP_COUNTS + g < size; g++)
        entries += pack[PACK_GROUP_COUNTS + g];
    size_t counts_end = (PACK_GROUP_COUNTS + groups + 3) & ~static_cast<size_t>(3);
    return {counts_end + 4 * groups, entries};
}

// Where entry e's data begin, or PACK_OUTSIDE: the entry lies outside the table or points past the
// pack, or too near its end for a picture count. The offset is the low three bytes of a
// little-endian word.
constexpr size_t PACK_OUTSIDE = SIZE_MAX;
size_t pack_entry_offset(const uint8_t* pack, size_t size, const PackTable& table, size_t e) {
    size_t at = table.position + 4 * e;
    if (at > size || size - at < 3)
        return PACK_OUTSIDE;
    size_t offset = pack[at] | pack[at + 1] << 8 | static_cast<size_t>(pack[at + 2]) << 16;
    if (offset > size || size - offset <= PACK_TIM2_COUNT)
        return PACK_OUTSIDE;
    return offset;
}

// The TIM2 file that entry e points to, or nullptr: the entry is outside, or does not begin "TIM2".
const uint8_t* pack_tim2_entry(const uint8_t* pack, size_t size, const PackTable& table, size_t e) {
    size_t offset = pack_entry_offset(pack, size, table, e);
    if (offset == PACK_OUTSIDE || member_kind(pack + offset, size - offset) != MemberKind::TIM2)
        return nullptr;
    return pack + offset;
}

}  // namespace

size_t pack_picture_entry(const uint8_t* pack, size_t size, int picture_number, int& first) {
    const PackTable table = pack_table(pack, size);
    int64_t total = 0;
    for (size_t e = 0; e < table.entries; e++)
        if (const uint8_t* tim2 = pack_tim2_entry(pack, size, table, e))
            total += tim2_picture_count(tim2, size - static_cast<size_t>(tim2 - pack));
    // Numbered as the walk numbers them: the one picture of a pack of one, by -1 (or 0), carries none.
    if (total == 1 && picture_number == 0)
        picture_number = -1;
    int64_t index = total == 1 ? -1 : 0;
    for (size_t e = 0; e < table.entries; e++) {
        const uint8_t* tim2 = pack_tim2_entry(pack, size, table, e);
        if (tim2 == nullptr)
            continue;
        const int count = tim2_picture_count(tim2, size - static_cast<size_t>(tim2 - pack));
        if (picture_number >= index && picture_number < index + count) {
            first = static_cast<int>(index);
            return static_cast<size_t>(tim2 - pack);
        }
        index += count;
    }
    return PACK_NO_PICTURE;
}

int walk_pack(Worker& worker, uint8_t* pack, size_t size, uint8_t* pixel_buffer, size_t capacity, const char* base_name) {
    const PackTable table = pack_table(pack, size);
    if (worker.member_facts != nullptr)
        worker.member_facts->pack_entries = static_cast<int>(table.entries);
    // 65,535 entries of 65,535 pictures each pass what an int counts: the sum is taken wide and held
    // at INT_MAX, far past where the member's file limit ends it.
    int64_t total = 0;
    for (size_t e = 0; e < table.entries; e++)
        if (const uint8_t* tim2 = pack_tim2_entry(pack, size, table, e))
            total += tim2_picture_count(tim2, size - static_cast<size_t>(tim2 - pack));
    worker.member_pictures = static_cast<int>(std::min<int64_t>(total, INT_MAX));

    // One picture in all carries no index in its name; otherwise they are numbered across entries.
    int picture_index = total == 1 ? -1 : 0;
    for (size_t e = 0; e < table.entries; e++) {
        const uint8_t* tim2 = pack_tim2_entry(pack, size, table, e);
        if (tim2 == nullptr) {
            // An entry inside the pack that is no TIM2 file holds other data, and nothing is lost.
            if (pack_entry_offset(pack, size, table, e) == PACK_OUTSIDE)
                report_skip(worker, -1, "pack entry %zu lies outside the pack", e);
            continue;
        }
        size_t offset = static_cast<size_t>(tim2 - pack);
        const int count = tim2_picture_count(tim2, size - offset);
        if (picture_index > INT_MAX - count) {
            // No picture number is left to name the rest by (the file limit ends a member of files
            // long before): they are one skip, as the pictures past a file's end are.
            report_skip(worker, -1, "the %" PRId64 " pictures after picture %d: no number is left to name them by",
                        total - picture_index, picture_index - 1);
            break;
        }
        if (read_tim2(worker, pack + offset, size - offset, pixel_buffer, capacity, base_name, picture_index) < 0)
            return -1;
        picture_index += count;
    }
    return 0;
}
