// Writes the OOCH fuzz target's seeds: a game-like pack, runs of one byte, text and random bytes.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game_art.h"
#include "picture_builder.h"

namespace {

// The bytes go out alone, with no flag byte, name or length before them, so the whole file is the
// target's input. An earlier seed of the same name is replaced.
void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ooch_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    write_seed(folder, "pack", build_pack({build_tim2({make_art_picture(ArtStyle::FLAT, 64, 32, 5, 1, false)}),
                                           build_tim2({make_art_picture(ArtStyle::TEXT, 32, 32, 4, 2, false)})}));
    write_seed(folder, "zeros", std::vector<uint8_t>(70000, 0));
    const std::string text = "pack pack OOCH OOCH TIM2 TIM2 TIM2";
    // The braces take the iterator pair as a range: the 34 characters, without a closing zero.
    write_seed(folder, "text", {text.begin(), text.end()});
    // A fixed start value and the standard's exact sequence for mt19937 give the same noise on
    // every run.
    std::mt19937 random(5);
    std::vector<uint8_t> noise(3000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    write_seed(folder, "noise", noise);
    return 0;
}
