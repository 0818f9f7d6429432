// What the gallery says of a sound, read back from its WAV file: rate, channels, length, loop.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/utf8_path.h"
#include "gallery/gallery.h"

namespace {

uint32_t wav_u32(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int wav_u16(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8;
}

// smpl: 28(4) the loop count; the first loop from 36: 8(4) its first sample, 12(4) its last.
constexpr size_t SMPL_LOOP_COUNT = 28;
constexpr size_t SMPL_FIRST_LOOP = 36;
constexpr size_t SMPL_LOOP_BYTES = 24;

}  // namespace

bool gallery_read_wav(const std::string& path, GallerySound& sound) {
    std::ifstream in(utf8_path(path), std::ios::binary);
    uint8_t riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    int block_align = 0;
    uint32_t data_bytes = 0;
    bool have_data = false;
    // Chunks in any order, each padded to an even size; the data chunk's bytes are stepped over.
    uint8_t chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        const uint32_t size = wav_u32(chunk + 4);
        const std::streamoff next = static_cast<std::streamoff>(in.tellg()) + size + (size & 1);
        if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            uint8_t format[16];
            if (!in.read(reinterpret_cast<char*>(format), sizeof format) || wav_u16(format) != 1)
                return false;
            sound.channels = wav_u16(format + 2);
            sound.rate = static_cast<int>(wav_u32(format + 4));
            block_align = wav_u16(format + 12);
        } else if (memcmp(chunk, "data", 4) == 0) {
            data_bytes = size;
            have_data = true;
        } else if (memcmp(chunk, "smpl", 4) == 0 && size >= SMPL_FIRST_LOOP + SMPL_LOOP_BYTES) {
            uint8_t smpl[SMPL_FIRST_LOOP + SMPL_LOOP_BYTES];
            if (!in.read(reinterpret_cast<char*>(smpl), sizeof smpl))
                return false;
            sound.looped = wav_u32(smpl + SMPL_LOOP_COUNT) > 0;
            sound.loop_start = wav_u32(smpl + SMPL_FIRST_LOOP + 8);
            sound.loop_end = wav_u32(smpl + SMPL_FIRST_LOOP + 12);
        }
        in.seekg(next);
    }
    if (block_align <= 0 || sound.rate <= 0 || !have_data)
        return false;
    sound.frames = data_bytes / static_cast<uint32_t>(block_align);
    return true;
}
