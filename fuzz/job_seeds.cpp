// Writes the job fuzz target's seeds: the sample discs, each cut to its directory (or AFS archive)
// and the members after it, behind the bytes that choose the size, the mode and no failure.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disc_builder.h"
#include "sample_disc.h"

namespace {

constexpr uint64_t ISO_DIRECTORY_OFFSET = 47104;
constexpr uint64_t AFS_ARCHIVE_OFFSET = 49152;

// The image's bytes from `from` to its last byte that is not zero.
std::vector<uint8_t> body_of(const DiscImage& image, const std::string& file, uint64_t from) {
    if (!write_disc_image(file, image).empty())
        return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = bytes.size();
    while (end > from && bytes[end - 1] == 0)
        end--;
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// choice 0x80: the job on three workers.
void write_seed(const std::string& folder, const std::string& name, uint8_t flags, const std::vector<uint8_t>& body,
                uint8_t choice = 0) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    const char head[3] = {static_cast<char>(flags), static_cast<char>(choice), 0};
    out.write(head, 3);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: job_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    const std::string scratch = folder + "/.image";
    // Size position 1 (kind 1), pictures as BMP and as PNG, and in view; sounds; the AFS archive.
    const std::vector<uint8_t> pictures = body_of(make_sample_picture_disc(), scratch, ISO_DIRECTORY_OFFSET);
    write_seed(folder, "pictures-bmp", 1, pictures);
    write_seed(folder, "pictures-png", 1 | 0x20, pictures);
    write_seed(folder, "pictures-view", 1 | 0x08, pictures);
    write_seed(folder, "sounds", 1 | 0x10, body_of(make_sample_sound_disc(), scratch, ISO_DIRECTORY_OFFSET));
    const std::vector<uint8_t> voice = body_of(make_sample_voice_disc(), scratch, AFS_ARCHIVE_OFFSET);
    write_seed(folder, "voice", 3 | 0x10, voice);
    // The same on three workers, and described and kept in folders by the command line's jobs.
    write_seed(folder, "pictures-bmp-workers", 1, pictures, 0x80);
    write_seed(folder, "pictures-described-workers", 1 | 0x80 | 0x10, pictures, 0x80);
    write_seed(folder, "voice-workers", 3 | 0x10, voice, 0x80);
    std::remove(scratch.c_str());
    return 0;
}
