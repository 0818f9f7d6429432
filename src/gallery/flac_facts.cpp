// What the gallery says of a FLAC file, read back from its metadata: STREAMINFO's rate, channels and
// length, and the loop its Vorbis comments LOOPSTART and LOOPLENGTH mark.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "gallery/gallery.h"

namespace {

// Block header: 1 bit last, 7 bits type, 24 bits length (big-endian).
constexpr int FLAC_STREAMINFO = 0;
constexpr int FLAC_VORBIS_COMMENT = 4;
constexpr size_t STREAMINFO_BYTES = 34;
// Comments are read when they are this short or shorter; ours are a few hundred bytes.
constexpr uint32_t COMMENT_BLOCK_MOST = 1 << 20;

uint32_t le32(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A comment's value when its name is name (in any case): "LOOPSTART=1000".
bool comment_number(const std::string& comment, const char* name, uint64_t& value) {
    const size_t length = strlen(name);
    if (comment.size() <= length + 1 || comment[length] != '=')
        return false;
    for (size_t i = 0; i < length; i++)
        if ((comment[i] & ~0x20) != name[i])
            return false;
    value = 0;
    for (size_t i = length + 1; i < comment.size(); i++) {
        if (comment[i] < '0' || comment[i] > '9' || value > UINT32_MAX)
            return false;
        value = value * 10 + static_cast<uint64_t>(comment[i] - '0');
    }
    return true;
}

// The loop of the comments in block (vendor string, count, then each comment with its length).
void read_loop(const std::vector<uint8_t>& block, GallerySound& sound) {
    size_t at = 0;
    auto next_text = [&](std::string& text) {
        if (block.size() - at < 4 || block.size() - at - 4 < le32(block.data() + at))
            return false;
        const uint32_t length = le32(block.data() + at);
        text.assign(reinterpret_cast<const char*>(block.data() + at + 4), length);
        at += 4 + length;
        return true;
    };
    std::string text;
    if (!next_text(text) || block.size() - at < 4)
        return;
    const uint32_t count = le32(block.data() + at);
    at += 4;
    uint64_t start = 0, length = 0;
    bool have_start = false, have_length = false;
    for (uint32_t i = 0; i < count && next_text(text); i++) {
        have_start = comment_number(text, "LOOPSTART", start) || have_start;
        have_length = comment_number(text, "LOOPLENGTH", length) || have_length;
    }
    if (have_start && have_length && length > 0 && start + length - 1 <= UINT32_MAX) {
        sound.looped = true;
        sound.loop_start = static_cast<uint32_t>(start);
        sound.loop_end = static_cast<uint32_t>(start + length - 1);
    }
}

}  // namespace

bool gallery_read_flac(const std::string& path, GallerySound& sound) {
    std::ifstream in(utf8_path(path), std::ios::binary);
    char mark[4];
    if (!in.read(mark, sizeof mark) || memcmp(mark, "fLaC", 4) != 0)
        return false;
    bool have_info = false;
    for (bool last = false; !last;) {
        uint8_t header[4];
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            return false;
        last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const uint32_t length = static_cast<uint32_t>(header[1]) << 16 | header[2] << 8 | header[3];
        if (type == FLAC_STREAMINFO && length >= STREAMINFO_BYTES) {
            uint8_t info[STREAMINFO_BYTES];
            if (!in.read(reinterpret_cast<char*>(info), sizeof info))
                return false;
            // From byte 10: 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits samples.
            sound.rate = static_cast<int>(info[10] << 12 | info[11] << 4 | info[12] >> 4);
            sound.channels = ((info[12] >> 1) & 7) + 1;
            const uint64_t samples = static_cast<uint64_t>(info[13] & 0x0F) << 32 |
                                     static_cast<uint64_t>(info[14]) << 24 | info[15] << 16 | info[16] << 8 | info[17];
            sound.frames = samples > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(samples);
            have_info = true;
            in.seekg(length - STREAMINFO_BYTES, std::ios::cur);
        } else if (type == FLAC_VORBIS_COMMENT && length <= COMMENT_BLOCK_MOST) {
            std::vector<uint8_t> block(length);
            if (!in.read(reinterpret_cast<char*>(block.data()), length))
                return false;
            read_loop(block, sound);
        } else {
            in.seekg(length, std::ios::cur);
        }
    }
    return have_info && sound.rate > 0;
}

bool gallery_read_sound(const std::string& path, GallerySound& sound) {
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.compare(dot, std::string::npos, ".FLAC") == 0)
        return gallery_read_flac(path, sound);
    return gallery_read_wav(path, sound);
}
