// The edited-picture reader on files ImageMagick and PIL write (and hand edits of them), each held
// against ImageMagick's decoding of its pixels and PIL's indices (edited_picture_peers.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "picture/edited_picture_reader.h"
#include "picture/picture_fixture.h"

namespace {

struct PeerFile {
    const char* file;
    bool indexed;
    bool has_alpha;
};
constexpr PeerFile PEER_FILES[] = {
    // ImageMagick's BMP: OS/2 (BMP2), 40-byte (BMP3) and V5 (BMP) headers.
    {"bmp2-24.bmp", false, false},
    {"bmp2-8.bmp", true, false},
    {"bmp3-24.bmp", false, false},
    {"bmp3-32.bmp", false, false},  // the fourth byte is alpha to ImageMagick, nothing to a BMP here
    {"bmp3-8.bmp", true, false},
    {"bmp3-8-grey.bmp", true, false},
    {"bmp3-4.bmp", true, false},
    {"bmp3-1.bmp", true, false},
    {"bmp3-rle8.bmp", true, false},
    {"bmp5-32.bmp", false, false},
    {"bmp5-24.bmp", false, false},
    {"bmp5-8.bmp", true, false},
    {"bmp5-565.bmp", false, false},
    {"bmp5-555.bmp", false, false},
    {"bmp5-1555.bmp", false, false},
    // Hand edits of those: the other row order, a V4 header, masks after a 40-byte header, colour
    // tables cut to the entries used, RLE4, a last row without its padding.
    {"top-down-24.bmp", false, false},
    {"top-down-8.bmp", true, false},
    {"top-down-4.bmp", true, false},
    {"top-down-32.bmp", false, false},
    {"v4-32.bmp", false, false},
    {"v4-565.bmp", false, false},
    {"info-masks-565.bmp", false, false},
    {"info-masks-32.bmp", false, false},
    {"short-table-counted.bmp", true, false},
    {"short-table-uncounted.bmp", true, false},
    {"rle4.bmp", true, false},
    {"last-row-unpadded.bmp", false, false},
    // ImageMagick's PNG.
    {"png-palette.png", true, true},
    {"png-palette-interlaced.png", true, true},
    {"png-rgb.png", false, false},
    {"png-rgba.png", false, true},
    {"png-rgb16.png", false, false},
    {"png-rgba16.png", false, true},
    {"png-rgba-interlaced.png", false, true},
    {"png-rgba16-interlaced.png", false, true},
    {"png-grey2.png", false, false},
    {"png-grey-alpha.png", false, true},
    // PIL's BMP and PNG.
    {"pil-8.bmp", true, false},
    {"pil-1.bmp", true, false},
    {"pil-grey.bmp", true, false},
    {"pil-32.bmp", false, false},
    {"pil-palette.png", true, false},
    {"pil-palette2.png", true, false},
    {"pil-palette-trns.png", true, true},
    {"pil-grey.png", false, false},
    {"pil-grey-trns.png", false, true},
    {"pil-grey1.png", false, false},
    {"pil-grey16.png", false, false},
    {"pil-grey-alpha.png", false, true},
    {"pil-rgb-trns.png", false, true},
};

// Debian's own Python, where python3-pil is installed; another python3 may lack PIL.
std::string python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

}  // namespace

TEST(EditedPicturePeers, FilesReadAsThePeersDecodeThem) {
    if (!imagemagick_available())
        GTEST_SKIP() << "ImageMagick makes and decodes the files and cannot be run here";
    const std::string folder = picture_setup("edited-peers");
    const std::string command = python() + " '" + VESSARYN_SOURCE_ROOT + "/tests/picture/edited_picture_peers.py' '" +
                                folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const bool pil_absent = std::filesystem::exists(folder + "pil-absent");
    for (const PeerFile& c : PEER_FILES) {
        SCOPED_TRACE(c.file);
        if (pil_absent && std::string(c.file).starts_with("pil-"))
            continue;
        const std::string path = folder + c.file;
        const std::string stem = path.substr(0, path.size() - 4);
        const std::vector<uint8_t> bytes = file_bytes(path);
        EditedPicture p;
        std::string reason;
        ASSERT_EQ(read_edited_picture(bytes.data(), bytes.size(), 1 << 20, p, reason), 0) << reason;

        // "W H\n", then ImageMagick's red, green, blue, alpha.
        const std::vector<uint8_t> decoded = file_bytes(stem + ".rgba");
        int width = 0, height = 0, read = 0;
        ASSERT_EQ(sscanf(reinterpret_cast<const char*>(decoded.data()), "%d %d\n%n", &width, &height, &read), 2);
        const std::vector<uint8_t> rgba(decoded.begin() + read, decoded.end());
        const bool bmp = path.ends_with(".bmp");
        EXPECT_EQ(p.kind, bmp ? EditedFileKind::BMP : EditedFileKind::PNG);
        ASSERT_EQ(p.width, width);
        ASSERT_EQ(p.height, height);
        ASSERT_EQ(p.rgba.size(), rgba.size());
        EXPECT_EQ(p.indexed, c.indexed);
        EXPECT_EQ(p.has_alpha, c.has_alpha);
        // 16-bit samples as ImageMagick reads them, rounded to 8 bits.
        std::vector<uint8_t> want_rgba = rgba;
        if (std::filesystem::exists(stem + ".rgba16")) {
            const std::vector<uint8_t> samples = file_bytes(stem + ".rgba16");
            ASSERT_EQ(samples.size(), 2 * rgba.size());
            for (size_t i = 0; i < rgba.size(); i++)
                want_rgba[i] = static_cast<uint8_t>(((samples[2 * i] << 8 | samples[2 * i + 1]) * 255 + 32767) / 65535);
        }
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // A BMP says no alpha: ImageMagick's reading of a fourth byte or an alpha mask is not compared.
            const uint8_t* w = &want_rgba[i];
            const std::vector<uint8_t> want = {w[0], w[1], w[2], bmp ? uint8_t{255} : w[3]};
            ASSERT_EQ(std::vector<uint8_t>(&p.rgba[i], &p.rgba[i + 4]), want) << "pixel " << i / 4;
        }
        if (c.indexed) {
            ASSERT_EQ(p.indices.size(), rgba.size() / 4);
            for (size_t i = 0; i < p.indices.size(); i++)
                ASSERT_EQ(0, memcmp(&p.rgba[4 * i], &p.palette_rgba[4 * p.indices[i]], 4)) << "pixel " << i;
            if (std::filesystem::exists(stem + ".indices")) {
                EXPECT_EQ(p.indices, file_bytes(stem + ".indices"));
            }
        }
    }
}
