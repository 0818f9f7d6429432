// ooch_bench: the OOCH encoder on the members `raw` wrote. For each NAME.unpacked under FOLDER, the
// pack compressed again and held against the member NAME beside it; prints each member's sizes with
//   ooch_bench FOLDER [--each]
// and the totals: compressed bytes against the member's, how many fit their member, the seconds taken.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disc/disc.h"
#include "disc/ooch_encoder.h"

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: ooch_bench FOLDER [--each]\n");
        return 1;
    }
    const bool each = argc > 2 && std::string(argv[2]) == "--each";
    std::vector<std::filesystem::path> unpacked;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file() && entry.path().extension() == ".unpacked")
            unpacked.push_back(entry.path());
    std::sort(unpacked.begin(), unpacked.end());
    size_t members = 0, fitted = 0, data_bytes = 0, original_bytes = 0, new_bytes = 0;
    double seconds = 0, lowest = 1e9, highest = 0;
    for (const auto& path : unpacked) {
        const std::vector<uint8_t> data = read_file(path);
        std::filesystem::path member_path = path;
        member_path.replace_extension();
        const std::vector<uint8_t> original = read_file(member_path);
        // Into the member's own bytes, as a rebuild puts it back; a pack that does not fit goes into
        // a member of room enough, to measure it all the same.
        std::vector<uint8_t> member = original;
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        int made = ooch_fill_member(data.data(), data.size(), member.data(), member.size(), reason);
        if (made >= 0) {
            fitted++;
        } else {
            member.resize(original.size() + data.size() * 9 / 8 + 64);
            made = ooch_fill_member(data.data(), data.size(), member.data(), member.size(), reason);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<uint8_t> back(data.size() + 65536);
        if (made < 0 || decompress_ooch(member.data(), member.size(), back.data(), back.size()) != data.size() ||
            !std::equal(data.begin(), data.end(), back.begin())) {
            fprintf(stderr, "ooch_bench: %s does not come back: %s\n", path.c_str(), reason.c_str());
            return 1;
        }
        const double ratio = made / static_cast<double>(original.size());
        lowest = std::min(lowest, ratio);
        highest = std::max(highest, ratio);
        members++;
        data_bytes += data.size();
        original_bytes += original.size();
        new_bytes += static_cast<size_t>(made);
        if (each)
            printf("%-40s %9zu unpacked %9zu original %9zu ours  %.4f  D=%d L=%d\n", path.filename().c_str(),
                   data.size(), original.size(), static_cast<size_t>(made), ratio, member[32], member[36]);
    }
    if (members == 0) {
        fprintf(stderr, "ooch_bench: no .unpacked files under %s\n", argv[1]);
        return 1;
    }
    printf("%zu OOCH members, %zu bytes unpacked: original %zu bytes (%.4f of unpacked), ours %zu (%.4f)\n",
           members, data_bytes, original_bytes, static_cast<double>(original_bytes) / static_cast<double>(data_bytes),
           new_bytes, static_cast<double>(new_bytes) / static_cast<double>(data_bytes));
    printf("ours / original: %.4f in all, %.4f to %.4f per member; %zu of %zu fit their member\n",
           static_cast<double>(new_bytes) / static_cast<double>(original_bytes), lowest, highest, fitted, members);
    printf("compression: %.3f s, %.2f MiB/s of unpacked data\n", seconds,
           static_cast<double>(data_bytes) / 1048576.0 / seconds);
    return 0;
}
