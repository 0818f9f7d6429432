// Seeds for the rebuild fuzz target: manifests (a job's own, one of each kind of file, and hostile
// paths), each after its chooser byte 0.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 32 hex digits make 128 bits, the width of the XXH3-128 the manifest names. Files, members and
// the image all carry this same text.
constexpr char HASH[] = "0123456789abcdef0123456789abcdef";

// The strings go into the JSON as they are, so the caller escapes them: "A\\\\B" in the source is
// A\\B in the JSON and A\B once parsed. A non-empty extra must begin with a comma, since it
// follows the closing quote of the path.
std::string entry(const std::string& path, const std::string& kind, const std::string& extra) {
    return std::string("{\"goes_back\":true,\"hash\":\"") + HASH + "\",\"kind\":\"" + kind +
           "\",\"member\":{\"hash\":\"" + HASH + "\",\"path\":\"DATA/A.TM2\",\"size\":100,\"start\":47104},\"path\":\"" +
           path + "\"" + extra + ",\"settings\":{\"format\":\"BMP\",\"background\":\"#ffffff\"},\"size\":10}";
}

std::string manifest(const std::vector<std::string>& files) {
    std::string text = std::string("{\"manifest\":\"vessaryn-files\",\"version\":1,\"hash_function\":\"XXH3-128\",") +
                       "\"image\":{\"hash\":\"" + HASH + "\",\"name\":\"TEX.CVM\",\"size\":12998656},\"files\":[";
    // The comma goes before each entry but the first, so an empty list leaves "files":[], as
    // "manifest-empty" needs.
    for (size_t i = 0; i < files.size(); i++)
        text += (i == 0 ? "" : ",") + files[i];
    return text + "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: rebuild_seeds FOLDER\n");
        return 1;
    }
    // Begins with its own comma, as entry() requires of extra.
    const std::string picture =
        ",\"picture\":{\"colours\":\"palette\",\"depth\":8,\"height\":4,\"index\":-1,\"level\":0,\"palette\":0,\"width\":4}";
    // The page entry is spelled out because entry() always writes goes_back true, a member and
    // settings.
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"manifest-every-kind", manifest({entry("A.BMP", "picture", picture), entry("B.WAV", "sound", ""),
                                          entry("DATA/C.BIN", "raw", ""), entry("DATA/C.BIN.unpacked", "unpacked", ""),
                                          entry("D.WAV", "loop render", ""), entry("E-loop.WAV", "loop part", ""),
                                          "{\"goes_back\":false,\"hash\":\"" + std::string(HASH) +
                                              "\",\"kind\":\"page\",\"path\":\"index.html\",\"size\":3}"})},
        {"manifest-hostile-paths", manifest({entry("../x", "raw", ""), entry("/etc/passwd", "raw", ""),
                                             entry("A\\\\B", "raw", ""), entry("C:/x", "raw", ""),
                                             entry("D//E", "raw", "")})},
        {"manifest-empty", manifest({})},
    };
    for (const auto& [name, text] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        // The chooser byte: 0 % 3 is 0, which sends the rest to the manifest reader. The JSON must
        // start right after it.
        out.put('\0');
        out << text;
    }
    return 0;
}
