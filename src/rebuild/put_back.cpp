// Raw members as they are, sounds through the ADX encoder.
#include "rebuild/put_back.h"

#include "sound/adx_encoder.h"
#include "sound/edited_sound.h"

namespace {

std::string thousands(uint64_t number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

int put_back_raw(const std::vector<uint8_t>& file, std::vector<uint8_t>& member, std::string& reason) {
    if (file.size() != member.size()) {
        reason = "its " + thousands(file.size()) + " bytes are not the member's " + thousands(member.size()) +
                 ": a member cannot grow or shrink";
        return -1;
    }
    member = file;
    return 0;
}

int put_back_sound(const std::vector<uint8_t>& file, std::vector<uint8_t>& member, std::string& reason) {
    AdxStreamShape shape;
    if (adx_stream_shape(member.data(), member.size(), shape, reason) < 0)
        return -1;
    EditedSound sound;
    if (read_edited_sound(file.data(), file.size(), sound, reason) < 0)
        return -1;
    if (static_cast<uint32_t>(sound.rate) != shape.rate || sound.channels != shape.channels ||
        sound.samples != shape.samples) {
        reason = std::to_string(sound.rate) + " Hz, " + std::to_string(sound.channels) + " channel" +
                 (sound.channels == 1 ? "" : "s") + ", " + thousands(sound.samples) + " samples: the stream has " +
                 std::to_string(shape.rate) + " Hz, " + std::to_string(shape.channels) + " channel" +
                 (shape.channels == 1 ? "" : "s") + ", " + thousands(shape.samples) + " samples";
        return -1;
    }
    std::vector<uint8_t> stream = member;
    if (adx_encode_in_place(stream.data(), stream.size(), sound.pcm.data(), sound.samples, sound.channels, reason) < 0)
        return -1;
    member = std::move(stream);
    return 0;
}

}  // namespace

int put_back_file(const ManifestFile& entry, const std::vector<uint8_t>& file, std::vector<uint8_t>& member,
                  std::string& reason) {
    switch (entry.role) {
    case FileRole::RAW: return put_back_raw(file, member, reason);
    case FileRole::SOUND: return put_back_sound(file, member, reason);
    case FileRole::UNPACKED:
        reason = "an OOCH member's .unpacked file needs the OOCH encoder, which this build lacks";
        return -1;
    case FileRole::PICTURE:
        reason = "pictures need the TIM2 put-back, which this build lacks";
        return -1;
    default:
        reason = "cannot go back";
        return -1;
    }
}
