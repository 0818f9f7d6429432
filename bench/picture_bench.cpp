// The picture benchmark: a generated disc image of many pictures, converted to BMP and PNG, beside
// libpng writing the same PNG images from memory and the job reading the image without converting.
//   picture_bench make DISC            writes the disc image, prints its pictures
//   picture_bench tiny DISC            writes a disc image of one small picture (for start-up times)
//   picture_bench job DISC MODE OUTDIR  runs the job (bmp, png or read) and prints its seconds
//   picture_bench libpng PNGDIR OUTDIR  rewrites every PNG of PNGDIR with libpng, prints the seconds
//   picture_bench copy DIR OUTDIR       writes the bytes of every file of DIR from memory, prints the seconds
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc_builder.h"
#include "picture_builder.h"

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size SIZES[] = {{640, 448}, {512, 256}, {320, 224}, {256, 256}, {160, 120}, {64, 64}, {33, 17}, {640, 448}};

// Picture n of the disc: the kinds and sizes take turns, so every mix of them occurs.
Tim2Picture bench_picture(int n) {
    const Size size = SIZES[n % 8];
    switch (n % 6) {
    case 0: return make_direct_picture(size.width, size.height, 3, static_cast<unsigned>(n), true);
    case 1: return make_direct_picture(size.width, size.height, 2, static_cast<unsigned>(n), false);
    case 2: return make_indexed_picture(size.width, size.height, 5, 0x03, static_cast<unsigned>(n), false);
    case 3: return make_indexed_picture(size.width, size.height, 5, 0x83, static_cast<unsigned>(n), true);
    case 4: return make_indexed_picture(size.width, size.height, 4, 0x03, static_cast<unsigned>(n), false);
    default: return make_indexed_picture(size.width | 1, size.height, 4, 0x01, static_cast<unsigned>(n), false);
    }
}

constexpr int BENCH_PICTURES = 600;
// The disc image is 218 MB; its members stay well below that.
constexpr size_t BENCH_BYTES = 190u << 20;

int make(const char* file) {
    DiscImage image;
    image.size_position = 0;
    int pictures = 0;
    size_t bytes = 0;
    char name[64];
    for (int member = 0; pictures < BENCH_PICTURES; member++) {
        std::vector<uint8_t> data;
        int held = 0;
        // Most members are one TIM2 file; every fifth holds three pictures, every seventh is a pack
        // of two files, every eleventh an OOCH-compressed pack.
        if (member % 11 == 10) {
            data = build_ooch(
                build_pack({build_tim2({bench_picture(pictures)}), build_tim2({bench_picture(pictures + 1)})}));
            held = 2;
        } else if (member % 7 == 6) {
            data = build_pack({build_tim2({bench_picture(pictures)}), build_tim2({bench_picture(pictures + 1)})});
            held = 2;
        } else if (member % 5 == 4) {
            data = build_tim2({bench_picture(pictures), bench_picture(pictures + 1), bench_picture(pictures + 2)});
            held = 3;
        } else {
            data = build_tim2({bench_picture(pictures)});
            held = 1;
        }
        if (data.size() >= MEMBER_BUFFER_BYTES || bytes + data.size() > BENCH_BYTES)
            break;
        snprintf(name, sizeof name, "%s/P%04d.TM2", member % 2 ? "DATA" : "PICT", member);
        image.members.push_back({name, data});
        pictures += held;
        bytes += data.size();
    }
    std::string problem = write_disc_image(file, image);
    if (!problem.empty()) {
        fprintf(stderr, "picture_bench: %s\n", problem.c_str());
        return 1;
    }
    printf("%d %zu %zu\n", pictures, image.members.size(), bytes);
    return 0;
}

int tiny(const char* file) {
    DiscImage image;
    image.size_position = 0;
    image.members.push_back({"PICT/TINY.TM2", build_tim2({make_direct_picture(16, 16, 3, 1, false)})});
    std::string problem = write_disc_image(file, image);
    if (!problem.empty()) {
        fprintf(stderr, "picture_bench: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int job(const char* file, const std::string& mode, const std::string& folder) {
    if (!workspace_setup())
        return 1;
    std::filesystem::create_directories(folder);
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s/", folder.c_str());
    // Reading: the job in sound mode walks and reads every member and converts none of them.
    workspace.conversion_mode = mode == "read" ? MODE_SOUNDS : MODE_PICTURES;
    workspace.output_format = mode == "png" ? FORMAT_PNG : FORMAT_BMP;
    workspace.show_preview = false;  // as the command line runs it: no window
    workspace.source_file = platform_open_source(file);
    if (workspace.source_file == INVALID_FILE)
        return 1;
    auto start = std::chrono::steady_clock::now();
    int result = run_conversion_job();
    double elapsed = seconds_since(start);
    printf("%.6f %" PRIu64 " %" PRIu64 "\n", elapsed, workspace.files_written, workspace.members_read);
    platform_close_file(workspace.source_file);
    workspace_release();
    return result;
}

// One PNG image in memory as libpng reads it back: its header fields, palette and raw rows.
struct PngImage {
    std::string name;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
    size_t row_bytes = 0;
};

bool load_png(const std::filesystem::path& path, PngImage& image) {
    FILE* file = fopen(path.string().c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.bit_depth = png_get_bit_depth(png, info);
    image.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
        image.palette.assign(palette, palette + entries);
    image.row_bytes = png_get_rowbytes(png, info);
    image.pixels.resize(image.row_bytes * image.height);
    for (png_uint_32 r = 0; r < image.height; r++)
        rows.push_back(image.pixels.data() + r * image.row_bytes);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return true;
}

// libpng at its defaults, as plainly as it can be called.
bool store_png(const PngImage& image, const std::string& path, std::vector<png_bytep>& rows) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    rows.clear();
    for (png_uint_32 r = 0; r < image.height; r++)
        rows.push_back(const_cast<png_bytep>(image.pixels.data() + r * image.row_bytes));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

int libpng_alone(const std::string& source, const std::string& folder) {
    std::vector<PngImage> images;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.path().extension() == ".PNG")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        PngImage image;
        image.name = path.filename().string();
        if (!load_png(path, image))
            return 1;
        images.push_back(std::move(image));
    }
    std::filesystem::create_directories(folder);
    std::vector<png_bytep> rows;
    auto start = std::chrono::steady_clock::now();
    for (const PngImage& image : images)
        if (!store_png(image, folder + "/" + image.name, rows))
            return 1;
    double elapsed = seconds_since(start);
    printf("%.6f %zu\n", elapsed, images.size());
    return 0;
}

// The files of a folder held in memory, then written out plainly: what writing the BMP files costs
// by itself.
int copy_files(const std::string& source, const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<char>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        FILE* in = fopen(entry.path().string().c_str(), "rb");
        if (in == nullptr)
            return 1;
        std::vector<char> bytes(static_cast<size_t>(std::filesystem::file_size(entry.path())));
        size_t got = fread(bytes.data(), 1, bytes.size(), in);
        fclose(in);
        if (got != bytes.size())
            return 1;
        files.emplace_back(entry.path().filename().string(), std::move(bytes));
    }
    std::filesystem::create_directories(folder);
    auto start = std::chrono::steady_clock::now();
    for (const auto& [name, bytes] : files) {
        FILE* out = fopen((folder + "/" + name).c_str(), "wb");
        if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0)
            return 1;
    }
    double elapsed = seconds_since(start);
    printf("%.6f %zu\n", elapsed, files.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 3)
        return make(argv[2]);
    if (command == "tiny" && argc == 3)
        return tiny(argv[2]);
    if (command == "job" && argc == 5)
        return job(argv[2], argv[3], argv[4]);
    if (command == "libpng" && argc == 4)
        return libpng_alone(argv[2], argv[3]);
    if (command == "copy" && argc == 4)
        return copy_files(argv[2], argv[3]);
    fprintf(stderr, "usage: picture_bench make DISC | tiny DISC | job DISC bmp|png|read OUTDIR | libpng PNGDIR OUTDIR |"
                    " copy DIR OUTDIR\n");
    return 1;
}
