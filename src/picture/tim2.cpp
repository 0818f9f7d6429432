// The TIM2 reader: each picture of a file located, checked against the file and decoded.
#include "common/byte_order.h"
#include "common/member_facts.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/direct_pixels.h"
#include "picture/picture.h"
#include "picture/tim2_layout.h"

namespace {

// The file header: 6(2) picture count, little-endian; the first picture header follows at 16.
constexpr size_t TIM2_COUNT = 6;
constexpr size_t TIM2_FIRST_PICTURE = 16;
// A picture header whose total size is zero is read again this far on.
constexpr size_t TIM2_ZERO_SIZE_STEP = 112;

// Offsets within a picture header; the three sizes are read as 3 bytes, little-endian.
constexpr size_t TIM2_TOTAL_SIZE = 0;  // bytes to the next picture header
constexpr size_t TIM2_CLUT_SIZE = 4;   // colour table bytes at the picture's end; 0: direct colour
constexpr size_t TIM2_IMAGE_SIZE = 8;  // index bytes just before the colour table
constexpr size_t TIM2_HEADER_SIZE = 12;   // 2 bytes: the header's own, mipmap header included
constexpr size_t TIM2_COLOUR_COUNT = 14;  // 2 bytes: the entries of every colour table
constexpr size_t TIM2_LEVEL_COUNT = 17;   // mipmap levels; 0 or 1: one
constexpr size_t TIM2_CLUT_TYPE = 18;
constexpr size_t TIM2_IMAGE_TYPE = 19;
constexpr size_t TIM2_WIDTH = 20;      // 2 bytes
constexpr size_t TIM2_HEIGHT = 22;     // 2 bytes
constexpr size_t TIM2_HEADER_READ = 24;  // the header bytes read
constexpr size_t TIM2_DIRECT_PIXELS = 48;  // where a direct picture of one level starts, whatever the header size says

constexpr int TIM2_TYPE_16BIT = 1;
constexpr int TIM2_TYPE_24BIT = 2;
constexpr int TIM2_TYPE_INDEX4 = 4;

// The form of a direct picture's pixels by image type: any other type than 16- or 24-bit is 32-bit.
int tim2_direct_form(int image_type) {
    return image_type == TIM2_TYPE_24BIT   ? DIRECT_TIM2_24BIT
           : image_type == TIM2_TYPE_16BIT ? DIRECT_TIM2_16BIT
                                           : DIRECT_TIM2_32BIT;
}

int tim2_direct_pixel_bytes(int image_type) {
    return direct_form_bytes(tim2_direct_form(image_type));
}

// The picture's size, depth, colour tables and levels, for a job that describes.
void tim2_note_picture(const Worker& worker, const WrittenPicture& picture, int tables, int levels) {
    MemberFacts* facts = worker.member_facts;
    if (facts == nullptr)
        return;
    if (facts->pictures.size() < PICTURES_LISTED_A_MEMBER)
        facts->pictures.push_back({picture.width, picture.height, picture.depth, tables, levels});
    facts->picture_count++;
}

// The colour tables of an indexed picture of kind: a colour count of k whole tables states k; any
// other count, one.
int tim2_stated_tables(const uint8_t* fields, int kind) {
    const int colours = read_u16_le(fields + TIM2_COLOUR_COUNT);
    return colours >= kind && colours % kind == 0 ? colours / kind : 1;
}

bool tim2_header_inside(const uint8_t* /*data*/, size_t size, size_t header) {
    return header <= size && TIM2_HEADER_READ <= size - header;
}

// Picture j and every one after it are lost when its header lies past the file's end: there is no
// telling where they are. Named once.
int tim2_skip_rest(Worker& worker, int picture_index, int j, int count) {
    const int index = picture_index < 0 ? -1 : picture_index + j;
    if (count - j > 1)
        return report_skip(worker, index, "picture header lies past the end of the file, and so do the %d after it",
                           count - j - 1);
    return report_skip(worker, index, "picture header lies past the end of the file");
}

// Why a picture located by tim2_find_layout cannot be taken, as its skip says it.
int tim2_skip_unfit(Worker& worker, const WrittenPicture& picture, int picture_index, int fault) {
    const int width = picture.width;
    const int height = picture.height;
    switch (fault) {
    case TIM2_NO_PIXELS:
        return report_skip(worker, picture_index, "picture of %d × %d pixels has none", width, height);
    case TIM2_PARTS_LARGER:
        return report_skip(worker, picture_index, "colour table and index data are larger than the picture");
    case TIM2_TABLE_PAST_END:
        return report_skip(worker, picture_index, "colour table lies past the end of the file");
    default:
        return report_skip(worker, picture_index, "picture of %d × %d pixels does not fit its data", width, height);
    }
}

// One picture whose header lies at header: checked against the file, decoded (an indexed picture's
// colours into palette) and handed to composition. 0 when written or skipped (and named); -1 when
// its file could not be written.
int tim2_read_picture(Worker& worker, uint8_t* data, size_t size, size_t header, Palette& palette, uint8_t* pixel_buffer,
                      size_t capacity, const char* base_name, int picture_index) {
    Tim2Layout layout;
    const int fault = tim2_find_layout(data, size, header, layout);
    WrittenPicture picture;
    picture.width = layout.width;
    picture.height = layout.height;
    picture.depth = layout.depth;
    tim2_note_picture(worker, picture, layout.tables, layout.levels);
    if (fault != TIM2_FITS)
        return tim2_skip_unfit(worker, picture, picture_index, fault);

    if (layout.kind == PIXELS_DIRECT) {
        // Direct colour: converted from where the pixels lie, into pixel_buffer, or memory of their own
        // for a picture larger than that.
        if (compose_stored_picture(worker, picture, data + layout.pixels, static_cast<size_t>(layout.pixel_bytes), PIXELS_DIRECT,
                                   layout.direct_form, palette, pixel_buffer, capacity, base_name, picture_index) < 0)
            return -1;
        return tim2_write_variants(worker, data, size, layout, palette, pixel_buffer, capacity, base_name, picture_index);
    }

    const int decoded = decode_clut(data + layout.table, static_cast<size_t>(size - layout.table), palette,
                                    layout.clut_format);
    if (decoded < 0)
        return report_skip(worker, picture_index, "colour table cut short");
    // Colours the table cannot give would be another picture's.
    if (decoded == CLUT_NOT_DECODED)
        return report_skip(worker, picture_index, "colour table of type 0x%02X cannot be decoded",
                           layout.clut_format >> 8);
    if (compose_stored_picture(worker, picture, data + layout.pixels, static_cast<size_t>(size - layout.pixels), layout.kind,
                               DIRECT_RGBA, palette, pixel_buffer, capacity, base_name, picture_index) < 0)
        return -1;
    return tim2_write_variants(worker, data, size, layout, palette, pixel_buffer, capacity, base_name, picture_index);
}

}  // namespace

bool tim2_settle_header(const uint8_t* data, size_t size, size_t& header) {
    if (!tim2_header_inside(data, size, header))
        return false;
    if (read_u24_le(data + header + TIM2_TOTAL_SIZE) == 0) {
        header += TIM2_ZERO_SIZE_STEP;
        return tim2_header_inside(data, size, header);
    }
    return true;
}

size_t tim2_picture_header(const uint8_t* data, size_t size, int j) {
    size_t header = TIM2_FIRST_PICTURE;
    for (int i = 0;; i++) {
        if (!tim2_settle_header(data, size, header))
            return TIM2_NO_HEADER;
        if (i == j)
            return header;
        header += read_u24_le(data + header + TIM2_TOTAL_SIZE);
    }
}

int tim2_find_layout(const uint8_t* data, size_t size, size_t header, Tim2Layout& layout) {
    const uint8_t* fields = data + header;
    const uint32_t total = read_u24_le(fields + TIM2_TOTAL_SIZE);
    const uint32_t clut_size = read_u24_le(fields + TIM2_CLUT_SIZE);
    const uint32_t image_size = read_u24_le(fields + TIM2_IMAGE_SIZE);
    const int clut_type = fields[TIM2_CLUT_TYPE];
    const int image_type = fields[TIM2_IMAGE_TYPE];
    layout = Tim2Layout{};
    layout.header = header;
    layout.end = static_cast<uint64_t>(header) + total;
    layout.width = static_cast<int>(read_u16_le(fields + TIM2_WIDTH));
    layout.height = static_cast<int>(read_u16_le(fields + TIM2_HEIGHT));
    layout.depth = clut_size != 0 ? (image_type == TIM2_TYPE_INDEX4 ? 4 : 8) : 8 * tim2_direct_pixel_bytes(image_type);
    layout.header_size = static_cast<uint64_t>(read_u16_le(fields + TIM2_HEADER_SIZE));
    layout.image_size = image_size;
    layout.levels = fields[TIM2_LEVEL_COUNT] > 1 ? fields[TIM2_LEVEL_COUNT] : 1;
    layout.kind = clut_size == 0 ? PIXELS_DIRECT : image_type == TIM2_TYPE_INDEX4 ? PIXELS_INDEX4 : PIXELS_INDEX8;
    layout.tables = clut_size == 0 ? 0 : tim2_stated_tables(fields, layout.kind);
    if (layout.width == 0 || layout.height == 0)
        return TIM2_NO_PIXELS;

    if (clut_size == 0) {
        // Direct colour: the pixels must lie in the file. Level 0 of a picture of several levels
        // stands after the mipmap header, where the header size says, as the further levels do.
        const uint64_t start = layout.levels > 1 ? layout.header_size : TIM2_DIRECT_PIXELS;
        layout.direct_form = tim2_direct_form(image_type);
        layout.pixels = header + start;
        layout.pixel_bytes = pixel_data_bytes(PIXELS_DIRECT, direct_form_bytes(layout.direct_form), layout.width,
                                              layout.height);
        layout.level_data = header + layout.header_size;
        if (start > size - header || layout.pixel_bytes > size - header - start)
            return TIM2_PIXELS_UNFIT;
        return TIM2_FITS;
    }

    // Indexed: located from the picture's end, colour table last, index data before it.
    if (static_cast<uint64_t>(clut_size) + image_size > layout.end)
        return TIM2_PARTS_LARGER;
    layout.direct_form = DIRECT_RGBA;
    layout.table = layout.end - clut_size;
    layout.pixels = layout.table - image_size;
    layout.level_data = layout.pixels;
    layout.pixel_bytes = pixel_data_bytes(layout.kind, 4, layout.width, layout.height);
    layout.clut_format = clut_type << 8 | (layout.kind == PIXELS_INDEX4 ? 4 : image_type);
    if (layout.table > size)
        return TIM2_TABLE_PAST_END;
    if (layout.pixel_bytes > size - layout.pixels)
        return TIM2_PIXELS_UNFIT;
    return TIM2_FITS;
}

int tim2_picture_count(const uint8_t* data, size_t size) {
    if (size <= TIM2_COUNT)
        return 0;
    // A file that ends after the low byte has no high byte to add.
    return data[TIM2_COUNT] | (size > TIM2_COUNT + 1 ? data[TIM2_COUNT + 1] << 8 : 0);
}

int read_tim2(Worker& worker, uint8_t* data, size_t size, uint8_t* pixel_buffer, size_t capacity, const char* base_name,
              int picture_index) {
    if (size <= TIM2_COUNT)
        return report_skip(worker, -1, "too short for a TIM2 header (%zu bytes)", size);
    int count = tim2_picture_count(data, size);
    size_t header = TIM2_FIRST_PICTURE;
    // The colours of the picture in hand, decoded from its colour table before it is composed.
    Palette palette = {};
    for (int j = 0; j < count; j++) {
        // A stop is honoured between pictures too: a pack can hold thousands of them.
        if (workspace.stop_requested)
            return -1;
        if (!tim2_settle_header(data, size, header))
            return tim2_skip_rest(worker, picture_index, j, count);
        const uint32_t total = read_u24_le(data + header + TIM2_TOTAL_SIZE);
        // A picture that cannot be taken is skipped; the next one is found by its total size.
        if (tim2_read_picture(worker, data, size, header, palette, pixel_buffer, capacity, base_name, picture_index + j) < 0)
            return -1;
        header += total;
        // The member's own progress: the pictures of the member done, when it has more than one.
        if (picture_index >= 0)
            worker.commit->member_part(worker, static_cast<uint64_t>(picture_index + j + 1),
                                       static_cast<uint64_t>(worker.member_pictures), PartUnit::PICTURES);
    }
    return 0;
}
