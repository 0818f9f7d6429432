// Writes the AFS fuzz target's seeds: archives of sound streams, other entries and odd names.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "disc_builder.h"
#include "sound_builder.h"

namespace {

// Binary mode keeps newline bytes in an archive unchanged on each platform; the folder has to
// exist already, as ofstream creates only the file.
void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: afs_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    // 100 samples at 32 per ADX frame take four frames, the last holding just 4; the 1,152 of the
    // AHX line fill one frame exactly.
    std::vector<uint8_t> adx = encode_adx(make_music_like_signal(1, 22050, 100, 1, 0.7), 1, 22050);
    std::vector<uint8_t> ahx = build_ahx_stream(make_music_like_signal(1, 22050, 1152, 2, 0.7), 22050);
    const std::string text = "not a sound";
    write_seed(folder, "three-entries",
               build_afs_archive({{"bgm_01.adx", adx}, {"v.ahx", ahx}, {"notes.txt", {text.begin(), text.end()}}}));
    // A leading dot, 32 characters with no extension, and an entry of zero bytes; the first two
    // carry a real stream, so only their names are unusual.
    write_seed(folder, "odd-names",
               build_afs_archive({{".hidden", adx}, {"abcdefghijklmnopqrstuvwxyz012345", adx}, {"e", {}}}));
    write_seed(folder, "empty", build_afs_archive({}));
    return 0;
}
