// Writes the job fuzz target's seeds: small discs (a few small pictures of every kind, in packs, OOCH
// and a folder, and short streams; an AFS archive of short voices; names that collide), each cut to its
// directory (or AFS archive) and the members after it, behind the bytes that choose the size, the mode,
// the workers, no failure and the files' settings (FLAC, PNG compression, loops rendered or in parts). Small seeds keep each run of the target short.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disc_builder.h"
#include "picture_builder.h"
#include "sample_disc.h"
#include "sound_builder.h"

namespace {

constexpr uint64_t ISO_DIRECTORY_OFFSET = 47104;
constexpr uint64_t AFS_ARCHIVE_OFFSET = 49152;

// The job target's byte 0 and byte 1 (fuzz/job_fuzz.cpp).
constexpr uint8_t MODE_VIEW = 0x08, MODE_SOUNDS = 0x10, PNG = 0x20, COMMAND_LINE = 0x80;
constexpr uint8_t RAW = COMMAND_LINE, EVERYTHING = COMMAND_LINE | 0x08, DESCRIBED = COMMAND_LINE | 0x10,
                  LOOPS = COMMAND_LINE | 0x18;
constexpr uint8_t WORKERS = 0x80;
// Byte 3: FLAC, the PNG compression, the way a looping stream comes out, the FLAC level.
constexpr uint8_t FLAC = 0x01, PNG_FAST = 0x02, PNG_SMALL = 0x04, LOOP_PARTS = 0x08, LOOP_COUNT = 0x10,
                  LOOP_HALF_FADED = 0x18, LOOP_TO_END = 0x20, FLAC_FASTEST = 0x40, FLAC_SMALLEST = 0x80;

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

void write_seed(const std::string& folder, const std::string& name, uint8_t flags, const std::vector<uint8_t>& body,
                uint8_t choice, uint8_t files) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    const char head[4] = {static_cast<char>(flags), static_cast<char>(choice), 0, static_cast<char>(files)};
    out.write(head, 4);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
}

// Kind 1: every kind of picture a few pixels wide (32-, 24-, 16-bit; 8- and 4-bit with tables of
// every arrangement), a pack with a text, an OOCH pack, a folder, and an ADX and an AHX stream of a
// few frames.
DiscImage small_disc() {
    DiscImage image;
    image.size_position = 1;
    image.members.push_back({"TITLE.TM2", build_tim2({make_direct_picture(7, 5, 3, 1, true)})});
    image.members.push_back({"DATA/DIRECT.TM2", build_tim2({make_direct_picture(6, 4, 2, 2, false),
                                                            make_direct_picture(5, 3, 1, 3, false)})});
    image.members.push_back({"DATA/INDEX.TM2", build_tim2({make_indexed_picture(9, 4, 5, 0x03, 4, false),
                                                           make_indexed_picture(5, 3, 4, 0x03, 5, false),
                                                           make_indexed_picture(8, 8, 5, 0x83, 6, true),
                                                           make_indexed_picture(7, 2, 4, 0x02, 7, false)})});
    const std::string note = "not a picture";
    image.members.push_back({"DATA/MENU.PAK", build_pack({build_tim2({make_indexed_picture(6, 3, 4, 0x01, 8, false)}),
                                                          std::vector<uint8_t>(note.begin(), note.end())})});
    image.members.push_back(
        {"DATA/FONT.OCH", build_ooch(build_pack({build_tim2({make_indexed_picture(10, 6, 5, 0x81, 9, false)}),
                                                 build_tim2({make_direct_picture(3, 3, 3, 10, true)})}))});
    image.members.push_back({"BGM/SONG.ADX", encode_adx(make_music_like_signal(2, 22050, 200, 1, 0.7), 2, 22050)});
    image.members.push_back(
        {"VOICE.AHX", build_ahx_stream(make_music_like_signal(1, 22050, 1152, 2, 0.7), 22050)});
    return image;
}

// Kind 3: an AFS archive of two short voices and a text.
DiscImage small_voice_disc() {
    DiscImage image;
    image.size_position = 3;
    const std::string text = "not a sound";
    image.afs_entries = {
        {"v_0001.ahx", build_ahx_stream(make_music_like_signal(1, 22050, 1152, 4, 0.6), 22050)},
        {"V_0002.ADX", encode_adx(make_music_like_signal(1, 22050, 300, 5, 0.6), 1, 22050)},
        {"README.TXT", std::vector<uint8_t>(text.begin(), text.end())},
    };
    return image;
}

// Kind 1: two looping ADX streams of a few frames (one from its first sample, one with an intro).
DiscImage small_loop_disc() {
    DiscImage image;
    image.size_position = 1;
    const std::vector<uint8_t> stereo = encode_adx(make_music_like_signal(2, 22050, 600, 6, 0.7), 2, 22050);
    const std::vector<uint8_t> mono = encode_adx(make_music_like_signal(1, 22050, 600, 7, 0.7), 1, 22050);
    image.members.push_back({"BGM/INTRO.ADX", with_adx_loop(stereo, 4, 200, 500)});
    image.members.push_back({"BGM/WHOLE.ADX", with_adx_loop(mono, 3, 0, 599)});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: job_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    const std::string scratch = folder + "/.image";
    const std::vector<uint8_t> pictures = body_of(small_disc(), scratch, ISO_DIRECTORY_OFFSET);
    const std::vector<uint8_t> voice = body_of(small_voice_disc(), scratch, AFS_ARCHIVE_OFFSET);
    // Names that collide, in folders, on a disc of kind 0 (its long directory).
    const std::vector<uint8_t> names = body_of(make_sample_names_disc(), scratch, ISO_DIRECTORY_OFFSET);
    const std::vector<uint8_t> loops = body_of(small_loop_disc(), scratch, ISO_DIRECTORY_OFFSET);
    struct Seed {
        const char* name;
        uint8_t flags;  // byte 0: the size position in bits 0-2, then the mode
        const std::vector<uint8_t>& body;
        uint8_t files = 0;  // byte 3
    };
    const Seed seeds[] = {
        {"pictures-bmp", 1, pictures},
        {"pictures-png", 1 | PNG, pictures},
        {"pictures-view", 1 | MODE_VIEW, pictures},
        {"sounds", 1 | MODE_SOUNDS, pictures},
        {"voice", 3 | MODE_SOUNDS, voice},
        {"raw-folders", 1 | RAW, pictures},
        {"everything-folders", 1 | EVERYTHING | PNG, pictures},
        {"list", 1 | DESCRIBED, pictures},
        {"sounds-loops", 1 | LOOPS, pictures},
        {"voice-raw", 3 | RAW, voice},
        {"voice-list", 3 | DESCRIBED, voice},
        {"names-folders", 0 | EVERYTHING, names},
        {"names-raw", 0 | RAW, names},
        {"pictures-png-fast", 1 | PNG, pictures, PNG_FAST},
        {"everything-png-small", 1 | EVERYTHING | PNG, pictures, PNG_SMALL},
        {"sounds-flac", 1 | MODE_SOUNDS, pictures, FLAC},
        {"voice-flac", 3 | MODE_SOUNDS, voice, FLAC | FLAC_FASTEST},
        {"loop-parts", 1 | LOOPS, loops, LOOP_PARTS},
        {"loop-count-flac", 1 | MODE_SOUNDS, loops, LOOP_COUNT | FLAC | FLAC_SMALLEST},
        {"loop-half-faded", 1 | LOOPS, loops, LOOP_HALF_FADED},
        {"loop-to-end", 1 | MODE_SOUNDS, loops, LOOP_TO_END},
        {"loop-list", 1 | DESCRIBED, loops, LOOP_PARTS | FLAC},
    };
    // Each on one worker and on three; the long directory of kind 0 on one only (its thousands of
    // records cost three workers the time of many runs).
    for (const Seed& seed : seeds) {
        write_seed(folder, seed.name, seed.flags, seed.body, 0, seed.files);
        if (&seed.body != &names)
            write_seed(folder, std::string(seed.name) + "-workers", seed.flags, seed.body, WORKERS, seed.files);
    }
    std::remove(scratch.c_str());
    return 0;
}
