// The picture tests' workspace and readers: libpng's own reader for PNG, ImageMagick for BMP.
#include "picture/picture_fixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/output_name.h"
#include "picture/screen.h"

namespace {

int shown = 0;
std::vector<std::string> skips;

// A picture number above 0 is put in front, so 2 gives "picture 2: " and the reason; 0 or less
// keeps the reason alone.
void record_skip(const char* /*member_path*/, int picture_number, const char* reason) {
    skips.push_back(picture_number > 0 ? "picture " + std::to_string(picture_number) + ": " + reason : reason);
}

void count_screens() {
    shown++;
}

}  // namespace

// Four bytes per entry: blue, green, red, alpha. picture_setup leaves it as it is, so a test fills
// in the entries it relies on.
Palette palette_in_hand = {};

std::string picture_setup(const std::string& folder, ConversionMode mode, int format) {
    // A null member buffer marks a workspace not yet set up; later calls reuse the one that exists
    // and reset only the fields below.
    if (main_worker.member_buffer == nullptr) {
        EXPECT_TRUE(workspace_setup());
    }
    std::filesystem::path path = std::filesystem::path(VESSARYN_TEST_ROOT) / "picture" / folder;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    // The closing separator lets tests append a file name directly, as in folder + "H.PNG".
    std::string text = path.string() + static_cast<char>(std::filesystem::path::preferred_separator);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", text.c_str());
    workspace.conversion_mode = mode;
    workspace.output_format = format;
    workspace.background_colour = {255, 255, 255};
    workspace.show_preview = true;
    workspace.stop_requested = false;
    output_names_clear();  // a fresh folder, as for a new job
    workspace.files_written = 0;
    shown = 0;
    // This replaces the receiver set before, so a test with a receiver of its own must install it
    // after this call.
    set_picture_shown_receiver(count_screens);
    skips.clear();
    set_skip_receiver(record_skip);
    return text;
}

std::vector<std::string> picture_skips() {
    return skips;
}

int screens_shown() {
    return shown;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened before its shift, since as an int a value of 128 or more would reach
    // the sign bit. Bytes 8A 02 00 00 give 650.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

PngFile read_png(const std::string& path) {
    PngFile result;
    std::vector<uint8_t> bytes = file_bytes(path);
    // The chunk names, walked by hand past the 8-byte signature.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length =
            static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        result.chunks.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // The stored length counts the data alone; length, name and checksum add 4 bytes each. A
        // 13-byte IHDR at 8 puts the next chunk at 33.
        at += 12 + static_cast<size_t>(length);
    }

    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return result;
    // Everything with a destructor exists before setjmp; an error returns a file marked unread.
    std::vector<png_bytep> pointers;
    // With no error handlers given, libpng reports an error by jumping to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        result.read = false;
        return result;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    result.bit_depth = png_get_bit_depth(png, info);
    result.colour_type = png_get_color_type(png, info);
    result.transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
        for (int i = 0; i < entries; i++)
            result.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    // No transformations are requested, so rows keep the file's packing: 700 pixels of 4 bits take
    // 350 bytes, the left pixel in the high nibble.
    size_t row_bytes = png_get_rowbytes(png, info);
    result.rows.assign(static_cast<size_t>(result.height), std::vector<uint8_t>(row_bytes));
    for (auto& row : result.rows)
        pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    // Reading on to the end chunk lets an error after the pixel data reach the error branch too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    result.read = true;
    return result;
}

// Palette and transparency are expanded to 8-bit RGBA, whatever the file stores. A failed read
// gives an empty vector and a size of 0 x 0.
std::vector<uint8_t> png_rgba(const std::string& path, int& width, int& height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    width = height = 0;
    std::vector<uint8_t> bytes = file_bytes(path);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

bool imagemagick_available() {
#ifdef _WIN32
    return false;
#else
    return std::filesystem::exists("/usr/bin/convert") && std::filesystem::exists("/usr/bin/identify");
#endif
}

bool imagemagick_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    if (!imagemagick_available())
        return false;
    std::string size_file = path + ".size";
    std::string rgb_file = path + ".rgb";
    // The rgb output is bare bytes without a header, so identify has to supply the size. The
    // "bmp:" prefix fixes the reader whatever the file's extension.
    std::string command = "/usr/bin/identify -format '%w %h' 'bmp:" + path + "' > '" + size_file +
                          "' && /usr/bin/convert 'bmp:" + path + "' -depth 8 'rgb:" + rgb_file + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream sizes(size_file);
    sizes >> width >> height;
    rgb = file_bytes(rgb_file);
    std::filesystem::remove(size_file);
    std::filesystem::remove(rgb_file);
    // Three bytes per pixel: a 3 x 2 picture must give exactly 18.
    return rgb.size() == static_cast<size_t>(width) * height * 3;
}

// Shared by the tests and not reset by picture_setup: a size set by one test stays until another
// sets its own.
WrittenPicture picture_in_hand = {640, 448, 0};

void set_size(int width, int height) {
    picture_in_hand.width = width;
    picture_in_hand.height = height;
}

// Gives 1, 8, 15 and so on, wrapping from 253 to 4. As 7 is odd, 256 successive bytes all differ,
// so misplaced data show.
std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Coordinates are not checked: x stays below SCREEN_WIDTH and y below SCREEN_HEIGHT. Pixel (2, 1)
// starts 6 bytes into the second row.
std::vector<uint8_t> screen_pixel(int x, int y) {
    const uint8_t* at = screen_buffer + y * SCREEN_ROW_BYTES + 3 * x;
    return {at[0], at[1], at[2]};
}

// Alpha is left out, so the result compares directly with screen_pixel.
std::vector<uint8_t> palette_bgr(int i) {
    return {palette_in_hand[4 * i], palette_in_hand[4 * i + 1], palette_in_hand[4 * i + 2]};
}
