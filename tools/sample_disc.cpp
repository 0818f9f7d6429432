// The members of the built-in sample discs.
#include "sample_disc.h"

#include <string>

#include "sample_pictures.h"
#include "sample_sounds.h"

namespace {

std::vector<uint8_t> text_bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

DiscImage make_sample_picture_disc() {
    DiscImage image;
    image.size_position = 1;
    image.members.push_back({"README.TXT", text_bytes("A sample disc image made by make-disc.\n")});
    image.members.push_back({"DATA/NOTES.TXT", text_bytes("Members that no converter takes are counted and read.\n")});
    add_sample_pictures(image);
    return image;
}

DiscImage make_sample_sound_disc() {
    DiscImage image;
    image.size_position = 5;
    image.members.push_back({"README.TXT", text_bytes("A sample sound disc image made by make-disc.\n")});
    add_sample_sounds(image);
    return image;
}

DiscImage make_sample_voice_disc() {
    DiscImage image;
    image.size_position = 3;
    add_sample_afs_entries(image);
    return image;
}
