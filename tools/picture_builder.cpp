// TIM2, "pack" and OOCH fixtures, built byte by byte as the formats lay them out.
#include "picture_builder.h"

#include <cstring>

// Lays out picture files, containers and compressed data in growing byte vectors. The make_
// functions draw a Tim2Picture from picture_colour, which depends only on position, size and seed,
// so equal arguments give equal bytes. The add_ functions extend such a picture with further
// colour tables and smaller levels, and build_tim2 turns the result into a file that the pack and
// OOCH builders can wrap. First and added colour tables go through the same stored_position and
// put_clut_entry, which keeps their arrangement alike.
uint32_t picture_hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

namespace {

constexpr size_t TIM2_FILE_HEADER = 16;
constexpr size_t TIM2_PICTURE_HEADER = 48;
constexpr size_t TIM2_ZERO_STEP = 112;

// b must already reach at + bytes, since indexing does not grow it. Higher bytes of v are dropped:
// 0x12345 in two bytes is stored as 45 23.
void put_le(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A colour for pixel (x, y): gradients that differ per channel, a diagonal band and a seed-placed
// disc, so a flip, a swap or a lost row shows.
void picture_colour(int x, int y, int width, int height, unsigned seed, uint8_t rgb[3]) {
    // The modulo keeps the disc's centre inside the picture. It needs a width and height of at
    // least 1, which holds because the callers' pixel loops do not run for an empty picture.
    int cx = static_cast<int>(picture_hash(seed) % static_cast<unsigned>(width));
    int cy = static_cast<int>(picture_hash(seed + 1) % static_cast<unsigned>(height));
    int radius = 1 + (width < height ? width : height) / 3;
    int dx = x - cx, dy = y - cy;
    bool disc = dx * dx + dy * dy <= radius * radius;
    bool band = ((x + 2 * y) / 8 + static_cast<int>(seed)) % 5 == 0;
    // A side of one pixel has no gradient and would divide by zero, so it takes a fixed value. At
    // width 5, x = 2 gives 255 * 2 / 4 = 127.
    rgb[0] = static_cast<uint8_t>(width > 1 ? 255 * x / (width - 1) : 200);
    rgb[1] = static_cast<uint8_t>(height > 1 ? 255 * y / (height - 1) : 100);
    rgb[2] = static_cast<uint8_t>((seed * 37 + static_cast<unsigned>(x * y)) & 0xFF);
    if (disc) {
        rgb[0] = static_cast<uint8_t>(255 - rgb[0]);
        rgb[2] = static_cast<uint8_t>(rgb[2] / 2 + 128);
    }
    if (band)
        rgb[1] = static_cast<uint8_t>(rgb[1] / 4);
}

// Bytes of one stored colour table entry by CLUT type: 24 or 32 bits, otherwise 16.
size_t clut_entry_bytes(int clut_type) {
    const int stored = clut_type & 0x0F;
    return stored == 3 ? 4 : stored == 2 ? 3 : 2;
}

std::vector<uint8_t> padded_to_16(std::vector<uint8_t> bytes) {
    bytes.resize((bytes.size() + 15) & ~static_cast<size_t>(15), 0);
    return bytes;
}

// Where entry i of a table of colours stands: CSM1 tables of 256 colours trade bits 3 and 4.
int stored_position(int i, int colours, int clut_type) {
    // Entry 8 goes to position 16 and entry 16 to position 8, while 0 to 7 and 24 to 31 stay put.
    // The trade undoes itself when applied twice. Tables of 16 colours, and types with bit 7 set,
    // keep their order.
    if (colours == 256 && (clut_type & 0x80) == 0)
        return (i & ~0x18) | (i & 0x08) << 1 | (i & 0x10) >> 1;
    return i;
}

// One colour table entry at its stored position, as the CLUT type stores it (alpha 0 to 128; a
// 16-bit entry carries none, a 24-bit one is opaque).
void put_clut_entry(uint8_t* table, int clut_type, int stored, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const size_t entry_bytes = clut_entry_bytes(clut_type);
    uint8_t* e = table + entry_bytes * static_cast<size_t>(stored);
    if (entry_bytes == 2) {
        // The top five bits of each channel are kept, red lowest: pure red gives 0x001F. Bit 15
        // stays clear here, unlike in the 16-bit pixels of make_direct_picture.
        unsigned v = (red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10;
        e[0] = static_cast<uint8_t>(v);
        e[1] = static_cast<uint8_t>(v >> 8);
        return;
    }
    e[0] = red;
    e[1] = green;
    e[2] = blue;
    if (entry_bytes == 4)
        e[3] = alpha;
}

}  // namespace

std::vector<uint8_t> build_tim2(const std::vector<Tim2Picture>& pictures) {
    std::vector<uint8_t> file(TIM2_FILE_HEADER, 0);
    memcpy(file.data(), "TIM2", 4);
    file[4] = 4;  // format version
    put_le(file, 6, static_cast<uint32_t>(pictures.size()), 2);
    for (const Tim2Picture& p : pictures) {
        if (p.after_zero_header)
            file.resize(file.size() + TIM2_ZERO_STEP, 0);
        // An offset rather than a pointer, because the file vector grows below and may move its
        // bytes.
        size_t at = file.size();
        // Levels after the first: a mipmap header of two register words and each level's size.
        const size_t levels = p.more_levels.size() + 1;
        // Three levels need 48 + 16 + 12 = 76 bytes, rounded up to 80, so the image data starts 80
        // bytes after the picture's start.
        const size_t header_size =
            levels == 1 ? TIM2_PICTURE_HEADER : (TIM2_PICTURE_HEADER + 16 + 4 * levels + 15) & ~static_cast<size_t>(15);
        std::vector<uint8_t> image = levels == 1 ? p.image : padded_to_16(p.image);
        std::vector<uint32_t> level_sizes = {static_cast<uint32_t>(image.size())};
        for (const std::vector<uint8_t>& level : p.more_levels) {
            level_sizes.push_back(static_cast<uint32_t>(level.size()));
            append(image, level);
        }
        file.resize(at + header_size, 0);
        // The total covers header, all levels and all tables, so at + total is where this picture
        // ends. Zero bytes put before the header are not counted, as at was taken after them.
        uint32_t total = static_cast<uint32_t>(header_size + image.size() + p.clut.size());
        put_le(file, at + 0, total, 4);
        put_le(file, at + 4, static_cast<uint32_t>(p.clut.size()), 4);
        put_le(file, at + 8, static_cast<uint32_t>(image.size()), 4);
        put_le(file, at + 12, static_cast<uint32_t>(header_size), 2);
        // A stated count wins; otherwise the header gives one table's worth, 16 for image type 4
        // and 256 for the others. Without a table it is 0, whatever p.colours says.
        int colours = p.clut.empty() ? 0 : p.colours != 0 ? p.colours : p.image_type == 4 ? 16 : 256;
        put_le(file, at + 14, static_cast<uint32_t>(colours), 2);
        file[at + 16] = 1;  // picture format
        file[at + 17] = static_cast<uint8_t>(levels == 1 ? 0 : levels);  // mipmap levels; 0: one
        file[at + 18] = static_cast<uint8_t>(p.clut_type);
        file[at + 19] = static_cast<uint8_t>(p.image_type);
        put_le(file, at + 20, static_cast<uint32_t>(p.width), 2);
        put_le(file, at + 22, static_cast<uint32_t>(p.height), 2);
        if (levels > 1) {
            for (size_t k = 0; k < 16; k++)
                file[at + TIM2_PICTURE_HEADER + k] = static_cast<uint8_t>(0xA0 + k);  // register words, not read
            for (size_t i = 0; i < levels; i++)
                put_le(file, at + TIM2_PICTURE_HEADER + 16 + 4 * i, level_sizes[i], 4);
        }
        append(file, image);
        append(file, p.clut);
    }
    return file;
}

Tim2Picture make_direct_picture(int width, int height, int image_type, unsigned seed, bool translucent) {
    Tim2Picture p;
    p.width = width;
    p.height = height;
    p.image_type = image_type;
    int bytes = image_type == 2 ? 3 : image_type == 1 ? 2 : 4;
    p.image.resize(static_cast<size_t>(width) * height * bytes);
    uint8_t* out = p.image.data();
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++, out += bytes) {
            uint8_t rgb[3];
            picture_colour(x, y, width, height, seed, rgb);
            if (bytes == 2) {
                // Bit 15 is set on every pixel, so translucent changes nothing for 16-bit
                // pictures; pure red becomes 0x801F.
                unsigned v = (rgb[0] >> 3) | (rgb[1] >> 3) << 5 | (rgb[2] >> 3) << 10 | 0x8000;
                out[0] = static_cast<uint8_t>(v);
                out[1] = static_cast<uint8_t>(v >> 8);
                continue;
            }
            memcpy(out, rgb, 3);
            // The largest x + y is one less than the divisor, so the ramp starts at 0 and stays
            // below 128: the last pixel of a 4 x 3 picture gets 128 * 5 / 6 = 106. Opaque pixels
            // hold 128.
            if (bytes == 4)
                out[3] = translucent ? static_cast<uint8_t>(128 * (x + y) / (width + height - 1)) : 128;
        }
    }
    return p;
}

Tim2Picture make_indexed_picture(int width, int height, int image_type, int clut_type, unsigned seed,
                                 bool translucent) {
    Tim2Picture p;
    p.width = width;
    p.height = height;
    p.image_type = image_type;
    p.clut_type = clut_type;
    const int colours = image_type == 4 ? 16 : 256;
    // Colours along a ramp that differs per channel, each entry at its stored position.
    p.clut.assign(static_cast<size_t>(colours) * clut_entry_bytes(clut_type), 0);
    for (int i = 0; i < colours; i++) {
        const int stored = stored_position(i, colours, clut_type);
        uint8_t red = static_cast<uint8_t>(i * 255 / (colours - 1));
        uint8_t green = static_cast<uint8_t>((i * 97 + seed * 13) & 0xFF);
        uint8_t blue = static_cast<uint8_t>(255 - red / 2);
        // Entries 1, 4, 7 and so on get an alpha equal to their number modulo 128, so entry 130
        // gets 2. put_clut_entry drops the value for 16-bit and 24-bit tables, where translucent
        // has no effect.
        const uint8_t alpha = translucent && i % 3 == 1 ? static_cast<uint8_t>(i % 128) : 128;
        put_clut_entry(p.clut.data(), clut_type, stored, red, green, blue, alpha);
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    // Rows are not padded: k runs on across them, so in a 5 x 3 4-bit picture the second row
    // starts in the high nibble of byte 2, and 15 pixels take 8 bytes. The zero fill matters
    // because nibbles are merged in with an OR.
    p.image.assign(image_type == 4 ? (pixels + 1) / 2 : pixels, 0);
    size_t k = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++, k++) {
            uint8_t rgb[3];
            picture_colour(x, y, width, height, seed, rgb);
            // The weights add up to 9, so the mean is at most 255 and the index stays below
            // colours: 255 * 16 / 256 = 15. It is the entry's logical number, not its stored
            // position.
            int index = (rgb[0] * 3 + rgb[1] * 5 + rgb[2]) / 9 * colours / 256;
            if (image_type == 4)
                p.image[k / 2] |= static_cast<uint8_t>(k % 2 == 0 ? index : index << 4);
            else
                p.image[k] = static_cast<uint8_t>(index);
        }
    }
    return p;
}

std::vector<uint8_t> build_pack(const std::vector<std::vector<uint8_t>>& entries, const std::vector<int>& groups) {
    std::vector<int> counts = groups;
    if (counts.empty())
        counts.push_back(static_cast<int>(entries.size()));
    size_t g = counts.size();
    // The count bytes from 8 on are rounded up to a multiple of 4, then four bytes per group
    // follow, left zero. One group puts the table at 12 + 4 = 16, five groups at 16 + 20 = 36.
    size_t table = ((8 + g + 3) & ~static_cast<size_t>(3)) + 4 * g;
    size_t n = 0;
    for (int c : counts)
        n += static_cast<size_t>(c);
    std::vector<uint8_t> pack(table + 4 * n, 0);
    memcpy(pack.data(), "pack", 4);
    pack[4] = static_cast<uint8_t>(g);
    for (size_t i = 0; i < g; i++)
        pack[8 + i] = static_cast<uint8_t>(counts[i]);
    // The groups fix the table's size. If they promise more entries than are given, the remaining
    // offsets stay 0; entries beyond their sum are left out.
    for (size_t e = 0; e < n && e < entries.size(); e++) {
        pack.resize((pack.size() + 15) & ~static_cast<size_t>(15), 0);  // entries on 16-byte boundaries
        put_le(pack, table + 4 * e, static_cast<uint32_t>(pack.size()), 4);
        append(pack, entries[e]);
    }
    return pack;
}

std::vector<uint8_t> encode_ooch(const std::vector<OochItem>& items, uint32_t size, int distance_bits,
                                 int length_bits) {
    constexpr size_t STREAM = 40;
    std::vector<uint8_t> ooch(STREAM, 0);
    memcpy(ooch.data(), "OOCH", 4);
    put_le(ooch, 6, STREAM, 2);
    put_le(ooch, 12, size, 3);
    ooch[32] = static_cast<uint8_t>(distance_bits);
    ooch[36] = static_cast<uint8_t>(length_bits);
    uint64_t bit_count = 0;
    // Writes the highest bit first and opens a new zero byte whenever eight bits are full. A
    // literal 0x41 at the start is a 0 flag and then 01000001, giving the bytes 20 80. Bits of
    // value above the given width are lost, so distances and lengths must fit their fields.
    auto put_bits = [&](uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; i--, bit_count++) {
            if (bit_count % 8 == 0)
                ooch.push_back(0);
            if ((value >> i) & 1)
                ooch.back() |= static_cast<uint8_t>(0x80 >> (bit_count % 8));
        }
    };
    for (const OochItem& item : items) {
        put_bits(item.reference ? 1 : 0, 1);
        if (item.reference) {
            put_bits(item.distance, distance_bits);
            put_bits(item.length, length_bits);
        } else {
            put_bits(item.literal, 8);
        }
    }
    ooch.resize((ooch.size() + 3) & ~static_cast<size_t>(3), 0);  // the stream is read in whole words
    return ooch;
}

std::vector<uint8_t> build_ooch(const std::vector<uint8_t>& data, int distance_bits, int length_bits) {
    // The largest values the two fields can hold: 13 and 8 bits give a distance of up to 8191 and
    // a length of up to 255.
    const size_t window = (size_t{1} << distance_bits) - 1;
    const size_t longest = (size_t{1} << length_bits) - 1;
    // Hash chains over 3-byte prefixes, a bounded search per position.
    constexpr size_t HASH_SIZE = 1 << 16;
    constexpr int CHAIN_STEPS = 32;
    std::vector<int64_t> head(HASH_SIZE, -1);
    std::vector<int64_t> previous(data.size(), -1);
    auto hash_at = [&](size_t i) {
        return (static_cast<size_t>(data[i]) * 506832829u ^ data[i + 1] * 2654435761u ^ data[i + 2]) & (HASH_SIZE - 1);
    };
    // Puts i at the front of its chain, so previous leads from newer to older positions. The last
    // two bytes of the data start no 3-byte prefix and are skipped, which also keeps hash_at
    // inside the data.
    auto insert = [&](size_t i) {
        if (i + 3 <= data.size()) {
            size_t h = hash_at(i);
            previous[i] = head[h];
            head[h] = static_cast<int64_t>(i);
        }
    };
    std::vector<OochItem> items;
    size_t i = 0;
    while (i < data.size()) {
        size_t best_length = 0, best_distance = 0;
        if (i + 3 <= data.size()) {
            int64_t candidate = head[hash_at(i)];
            // Distances only grow along a chain, so the first one outside the window ends the
            // search. Different prefixes may share a hash; the byte comparison below sorts them
            // out. Only a longer match replaces the best, so ties keep the nearer one.
            for (int step = 0; step < CHAIN_STEPS && candidate >= 0; step++, candidate = previous[candidate]) {
                size_t distance = i - static_cast<size_t>(candidate);
                if (distance > window)
                    break;
                size_t length = 0;
                // A match may run past i into the bytes it describes: in "aaaa" the second byte
                // finds distance 1 and length 3. The reader must therefore copy byte by byte.
                while (length < longest && i + length < data.size() &&
                       data[static_cast<size_t>(candidate) + length] == data[i + length])
                    length++;
                if (length > best_length) {
                    best_length = length;
                    best_distance = distance;
                }
            }
        }
        // A reference costs 1 + D + L bits; a literal 9.
        if (best_length >= 2 && best_length * 9 > static_cast<size_t>(1 + distance_bits + length_bits)) {
            items.push_back({true, 0, static_cast<uint32_t>(best_distance), static_cast<uint32_t>(best_length)});
            // Every position covered is entered, so later matches can begin inside this one.
            // Entering comes after the search, or a position would find itself at distance 0.
            for (size_t k = 0; k < best_length; k++)
                insert(i + k);
            i += best_length;
        } else {
            items.push_back({false, data[i], 0, 0});
            insert(i);
            i++;
        }
    }
    return encode_ooch(items, static_cast<uint32_t>(data.size()), distance_bits, length_bits);
}

std::vector<uint8_t> build_pack_repeating(const std::vector<uint8_t>& entry, int times) {
    // One group: its count at 8, rounded up to 12, then 4 bytes, so the table begins at 16.
    const size_t table = 16;
    // Two entries end the table at 24, so the shared bytes start at 32, and both offsets say 32.
    const size_t at = (table + 4 * static_cast<size_t>(times) + 15) & ~static_cast<size_t>(15);
    std::vector<uint8_t> pack(at, 0);
    memcpy(pack.data(), "pack", 4);
    pack[4] = 1;
    pack[8] = static_cast<uint8_t>(times);
    for (int e = 0; e < times; e++)
        put_le(pack, table + 4 * static_cast<size_t>(e), static_cast<uint32_t>(at), 4);
    append(pack, entry);
    return pack;
}

// Expects clut to hold exactly the first table, since the total set at the end is counted from
// one. A count of 1 adds no table but still sets that total.
void add_colour_tables(Tim2Picture& picture, int count, unsigned seed) {
    const int colours = picture.image_type == 4 ? 16 : 256;
    const size_t table_bytes = static_cast<size_t>(colours) * clut_entry_bytes(picture.clut_type);
    // Each further table: the channels turned round by the table's number, some inverted, a seeded
    // shift of the first, so that no two tables give the same picture.
    for (int t = 1; t < count; t++) {
        std::vector<uint8_t> table(table_bytes, 0);
        for (int i = 0; i < colours; i++) {
            const uint32_t h = picture_hash(seed * 131u + static_cast<unsigned>(t) * 7919u + static_cast<unsigned>(i));
            uint8_t c[3] = {static_cast<uint8_t>(i * 255 / (colours - 1)), static_cast<uint8_t>(h & 0xFF),
                            static_cast<uint8_t>(255 - i * 255 / (colours - 1) / 2)};
            const uint8_t alpha = i % 4 == t % 4 ? static_cast<uint8_t>((h >> 8) % 129) : 128;
            // Table 1 takes red from c[1], green from c[2] and blue from 255 - c[0]; table 2 takes
            // c[2], c[0] and c[1] as they are.
            put_clut_entry(table.data(), picture.clut_type, stored_position(i, colours, picture.clut_type),
                           c[t % 3], c[(t + 1) % 3], static_cast<uint8_t>(t % 2 ? 255 - c[(t + 2) % 3] : c[(t + 2) % 3]),
                           alpha);
        }
        append(picture.clut, table);
    }
    picture.colours = colours * count;
}

void add_mipmap_levels(Tim2Picture& picture, int count, unsigned seed, bool translucent) {
    const bool indexed = !picture.clut.empty();
    for (int i = 1; i < count; i++) {
        // Stated levels past 1 x 1 are 1 x 1 again (no side shifted by 32 or more).
        const int width = i < 31 && picture.width >> i > 0 ? picture.width >> i : 1;
        const int height = i < 31 && picture.height >> i > 0 ? picture.height >> i : 1;
        const Tim2Picture level = indexed ? make_indexed_picture(width, height, picture.image_type, picture.clut_type, seed, false)
                                          : make_direct_picture(width, height, picture.image_type, seed, translucent);
        picture.more_levels.push_back(padded_to_16(level.image));
    }
}
