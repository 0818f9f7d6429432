// game_bench: the four disc images of the whole-game benchmark, at the game's exact sizes.
//   game_bench make DIR     writes DIR/ROOT.CVM (1,900 members, 2,493 pictures, some in packs and
//                           OOCH-compressed packs, some members no picture), DIR/TEX.CVM (70 textures),
//                           DIR/BGM.CVM (30 stereo ADX tracks of 2,110 s in all) and DIR/VOICE.CVM (an
//                           AFS archive of 3,000 AHX voice lines); prints a line about each
//   game_bench art DIR      writes DIR/FLAT.CVM, DITHER.CVM, TEXT.CVM and PHOTO.CVM: 400 pictures of
//                           one style each, of the sizes and kinds the ROOT image has
#include <cstdio>
#include <string>
#include <vector>

#include "disc_builder.h"
#include "game_art.h"
#include "picture_builder.h"
#include "sound_builder.h"

namespace {

struct PictureKind {
    int width;
    int height;
    int image_type;
    ArtStyle style;
    bool translucent;
};
// The ROOT image's pictures take these in turn: mostly 8-bit and 4-bit indexed art, some direct colour.
constexpr PictureKind ROOT_KINDS[] = {
    {640, 448, 5, ArtStyle::PHOTO, false}, {256, 256, 5, ArtStyle::FLAT, false},
    {128, 128, 4, ArtStyle::FLAT, false},  {256, 64, 5, ArtStyle::TEXT, false},
    {512, 256, 5, ArtStyle::DITHER, false}, {64, 64, 3, ArtStyle::FLAT, true},
    {256, 256, 3, ArtStyle::PHOTO, false}, {320, 240, 2, ArtStyle::PHOTO, false},
    {256, 128, 4, ArtStyle::TEXT, false},  {32, 32, 5, ArtStyle::FLAT, false},
    {256, 256, 4, ArtStyle::DITHER, false}, {128, 64, 1, ArtStyle::FLAT, false},
};
constexpr int ROOT_KIND_COUNT = sizeof ROOT_KINDS / sizeof ROOT_KINDS[0];
constexpr PictureKind TEX_KINDS[] = {
    {256, 256, 5, ArtStyle::PHOTO, false}, {128, 128, 4, ArtStyle::FLAT, false},
    {256, 128, 5, ArtStyle::DITHER, false}, {64, 64, 3, ArtStyle::PHOTO, true},
};

constexpr int ROOT_MEMBERS = 1900;
constexpr int ROOT_PICTURES = 2493;
constexpr int TEX_MEMBERS = 70;
constexpr int BGM_TRACKS = 30;
constexpr int BGM_SECONDS = 2110;
constexpr int VOICE_ENTRIES = 3000;
constexpr int VOICE_CLIPS = 32;  // distinct lines; entries repeat them (decoding costs the same)

Tim2Picture picture_of(const PictureKind& k, unsigned seed) {
    return make_art_picture(k.style, k.width, k.height, k.image_type, seed, k.translucent);
}

bool write(const std::string& file, const DiscImage& image) {
    const std::string problem = write_disc_image(file, image);
    if (!problem.empty())
        fprintf(stderr, "game_bench: %s\n", problem.c_str());
    return problem.empty();
}

size_t member_bytes(const DiscImage& image) {
    size_t bytes = 0;
    for (const DiscMember& m : image.members)
        bytes += m.bytes.size();
    for (const AfsEntry& e : image.afs_entries)
        bytes += e.bytes.size();
    return bytes;
}

// Names are short, as the game's are: the directories must fit the bytes the walk reads for each kind.
// Members in turn: every tenth an OOCH-compressed pack of three TIM2 files, every tenth (offset by
// five) a pack of two, every 25th data that is no picture, the rest TIM2 files of one picture or,
// spread evenly until the count is reached, of two.
bool make_root(const std::string& file) {
    enum Shape { OOCH_PACK, PACK, DATA, SINGLE };
    std::vector<Shape> shapes(ROOT_MEMBERS);
    std::vector<int> held(ROOT_MEMBERS);
    int pictures = 0, singles = 0;
    for (int m = 0; m < ROOT_MEMBERS; m++) {
        shapes[m] = m % 10 == 9 ? OOCH_PACK : m % 10 == 4 ? PACK : m % 25 == 7 ? DATA : SINGLE;
        held[m] = shapes[m] == OOCH_PACK ? 3 : shapes[m] == PACK ? 2 : shapes[m] == DATA ? 0 : 1;
        pictures += held[m];
        singles += shapes[m] == SINGLE;
    }
    const int doubles = ROOT_PICTURES - pictures;
    for (int m = 0, seen = 0, given = 0; m < ROOT_MEMBERS && given < doubles; m++)
        if (shapes[m] == SINGLE && seen++ * doubles >= given * singles)
            held[m] = 2, given++;
    DiscImage image;
    image.size_position = 0;
    int n = 0;
    char name[32];
    static constexpr const char* FOLDERS[] = {"MAP", "CHR", "SYS", "EVT"};
    for (int m = 0; m < ROOT_MEMBERS; m++) {
        std::vector<std::vector<uint8_t>> files;
        for (int i = 0; i < held[m]; i++, n++)
            files.push_back(build_tim2({picture_of(ROOT_KINDS[n % ROOT_KIND_COUNT], static_cast<unsigned>(n))}));
        std::vector<uint8_t> bytes;
        const char* extension = "TM2";
        if (shapes[m] == OOCH_PACK) {
            bytes = build_ooch(build_pack(files)), extension = "PKZ";
        } else if (shapes[m] == PACK) {
            bytes = build_pack(files), extension = "PAK";
        } else if (shapes[m] == DATA) {
            bytes.resize(4096 + 512 * (m % 64));
            for (size_t i = 0; i < bytes.size(); i++)
                bytes[i] = static_cast<uint8_t>(i * 7 + m);
            extension = "BIN";
        } else if (held[m] == 2) {
            const PictureKind& k = ROOT_KINDS[(n - 2) % ROOT_KIND_COUNT];
            const PictureKind& l = ROOT_KINDS[(n - 1) % ROOT_KIND_COUNT];
            bytes = build_tim2({picture_of(k, static_cast<unsigned>(n - 2)), picture_of(l, static_cast<unsigned>(n - 1))});
        } else {
            bytes = files[0];
        }
        snprintf(name, sizeof name, "%s/%03X.%s", FOLDERS[m % 4], m, extension);
        image.members.push_back({name, std::move(bytes)});
    }
    if (!write(file, image))
        return false;
    printf("ROOT: %zu members, %d pictures, %zu MiB of member data\n", image.members.size(), n,
           member_bytes(image) >> 20);
    return true;
}

bool make_tex(const std::string& file) {
    DiscImage image;
    image.size_position = 1;
    char name[32];
    for (int m = 0; m < TEX_MEMBERS; m++) {
        snprintf(name, sizeof name, "T%02d.TM2", m);
        image.members.push_back({name, build_tim2({picture_of(TEX_KINDS[m % 4], 90000u + m)})});
    }
    if (!write(file, image))
        return false;
    printf("TEX: %zu members, %zu MiB of member data\n", image.members.size(), member_bytes(image) >> 20);
    return true;
}

// Tracks of 30 to 150 s that add up to the whole length; each is the first frames of one long encoded
// signal behind a header of its own length (ADX frames stand alone).
bool make_bgm(const std::string& file) {
    constexpr uint32_t RATE = 44100;
    std::vector<int> seconds(BGM_TRACKS);
    int total = 0;
    for (int t = 0; t < BGM_TRACKS; t++)
        total += seconds[t] = 30 + (t * 53) % 121;
    for (int t = 0; total != BGM_SECONDS; t = (t + 1) % BGM_TRACKS) {
        const int step = total > BGM_SECONDS ? -1 : 1;
        if (seconds[t] + step >= 30 && seconds[t] + step <= 150)
            seconds[t] += step, total += step;
    }
    int longest = 0;
    for (int s : seconds)
        longest = s > longest ? s : longest;
    const std::vector<uint8_t> all = encode_adx(make_music_like_signal(2, RATE, RATE * longest, 3, 0.7), 2, RATE);
    const size_t header = build_stream_header(2, RATE, 0, false).size();
    DiscImage image;
    image.size_position = 2;
    char name[32];
    for (int t = 0; t < BGM_TRACKS; t++) {
        const uint32_t samples = RATE * static_cast<uint32_t>(seconds[t]);
        std::vector<uint8_t> bytes = build_stream_header(2, RATE, samples, false);
        const size_t frames = (samples + 31) / 32 * 2 * 18;
        bytes.insert(bytes.end(), all.begin() + static_cast<long>(header), all.begin() + static_cast<long>(header + frames));
        snprintf(name, sizeof name, "B%02d.ADX", t);
        image.members.push_back({name, std::move(bytes)});
    }
    if (!write(file, image))
        return false;
    printf("BGM: %d tracks, %d s, %zu MiB of member data\n", BGM_TRACKS, total, member_bytes(image) >> 20);
    return true;
}

bool make_voice(const std::string& file) {
    constexpr uint32_t RATE = 22050;
    std::vector<std::vector<uint8_t>> clips;
    for (int c = 0; c < VOICE_CLIPS; c++) {
        const uint32_t frames = RATE * (8 + static_cast<uint32_t>(c * 7) % 33) / 10;  // 0.8 to 4 s
        clips.push_back(build_ahx_stream(make_music_like_signal(1, RATE, frames, c, 0.5), RATE));
    }
    DiscImage image;
    image.size_position = 3;
    char name[32];
    for (int e = 0; e < VOICE_ENTRIES; e++) {
        snprintf(name, sizeof name, "V%04d.AHX", e);
        image.afs_entries.push_back({name, clips[static_cast<size_t>(e * 13) % VOICE_CLIPS]});
    }
    if (!write(file, image))
        return false;
    printf("VOICE: %d AHX entries, %zu MiB of member data\n", VOICE_ENTRIES, member_bytes(image) >> 20);
    return true;
}

bool make_art(const std::string& folder) {
    static constexpr const char* NAMES[ART_STYLES] = {"FLAT", "DITHER", "TEXT", "PHOTO"};
    for (int s = 0; s < ART_STYLES; s++) {
        DiscImage image;
        image.size_position = 0;
        char name[32];
        for (int n = 0; n < 400; n++) {
            PictureKind k = ROOT_KINDS[n % ROOT_KIND_COUNT];
            k.style = static_cast<ArtStyle>(s);
            snprintf(name, sizeof name, "ART/A%03d.TM2", n);
            image.members.push_back({name, build_tim2({picture_of(k, static_cast<unsigned>(n))})});
        }
        if (!write(folder + "/" + NAMES[s] + ".CVM", image))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "make") {
        const std::string dir = argv[2];
        return make_root(dir + "/ROOT.CVM") && make_tex(dir + "/TEX.CVM") && make_bgm(dir + "/BGM.CVM") &&
                       make_voice(dir + "/VOICE.CVM")
                   ? 0
                   : 1;
    }
    if (mode == "art")
        return make_art(argv[2]) ? 0 : 1;
    fprintf(stderr, "usage: game_bench make|art DIR\n");
    return 1;
}
