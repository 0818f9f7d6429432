// Raw members as they are, pictures through the picture readers and the TIM2 put-back, sounds
// through the ADX encoder.
#include "rebuild/put_back.h"

#include <algorithm>
#include <cstring>

#include "disc/disc.h"
#include "disc/ooch_encoder.h"
#include "disc/picture_put_back.h"
#include "picture/edited_picture_reader.h"
#include "sound/adx_encoder.h"
#include "sound/edited_sound.h"

namespace {

std::string thousands(uint64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, so the positions still to come are not shifted: 1234567 has 7
    // digits, at 4 it becomes 1234,567 and at 1 it becomes 1,234,567. The index is signed because
    // it runs below 0; for 999 it starts at 0 and nothing is inserted.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// The length must match exactly, because the member is later written back over its own place in
// the image.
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
    // The shape comes from the stream already in the member. An edited sound has to match its
    // rate, channels and sample count, since the encoder refills that stream within its present
    // size.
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
    // The encoder works on a copy, so a failure part of the way leaves the member as it was.
    std::vector<uint8_t> stream = member;
    if (adx_encode_in_place(stream.data(), stream.size(), sound.pcm.data(), sound.samples, sound.channels, reason) < 0)
        return -1;
    member = std::move(stream);
    return 0;
}

// An edited file of another size is read still, to be refused with both sizes: up to four times the
// picture's pixels, or 16 million.
uint64_t pixel_limit(const WrittenPicture& picture) {
    // A 640 by 448 picture gives 4 * 286,720 = 1,146,880, so the floor of 16,777,216 applies; a
    // 4096 by 2048 one gives 33,554,432, which is above it. The factors are widened before
    // multiplying so that the product is not worked out in int.
    return std::max<uint64_t>(uint64_t{4} * static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height),
                              uint64_t{1} << 24);
}

// An OOCH member's decompressed pack; false with the reason when its data break off.
bool unpack_ooch(const std::vector<uint8_t>& member, std::vector<uint8_t>& pack, std::string& reason) {
    const size_t stated = ooch_stated_size(member.data(), member.size());
    if (stated == 0) {
        reason = "the OOCH header is cut short or states no data";
        return false;
    }
    // Decompression may pass the stated size by part of the last back-reference.
    pack.assign(stated + 65536, 0);
    const size_t written = decompress_ooch(member.data(), member.size(), pack.data(), pack.size());
    // Only a shortfall is a failure; a count above the stated size is the overrun the extra room
    // was made for.
    if (written < stated) {
        reason = "its compressed data break off after " + thousands(written) + " of " + thousands(stated) + " bytes";
        return false;
    }
    // Cuts off the spare room and any overrun, so that callers get exactly the stated bytes.
    pack.resize(stated);
    return true;
}

// The edited pack compressed into the member, or the reason with both sizes.
int fill_ooch(const std::vector<uint8_t>& pack, std::vector<uint8_t>& member, std::string& reason) {
    // Compressed into a copy of the member's own length, which is the room the data have to fit.
    // When they do not, the member keeps its bytes.
    std::vector<uint8_t> filled = member;
    if (ooch_fill_member(pack.data(), pack.size(), filled.data(), filled.size(), reason) < 0)
        return -1;
    member = std::move(filled);
    return 0;
}

int put_back_picture(const ManifestFile& entry, const std::vector<uint8_t>& file, const std::vector<uint8_t>& original,
                     std::vector<uint8_t>& member, std::string& reason) {
    EditedPicture edited;
    if (read_edited_picture(file.data(), file.size(), pixel_limit(entry.picture), edited, reason) < 0)
        return -1;
    // The format and background the manifest recorded for this file, which the comparison with
    // what the job wrote depends on.
    PictureFileSettings settings;
    settings.format = entry.format;
    settings.background = entry.background;
    PutBackResult result;
    // The length is tested first, so a member shorter than 4 bytes is not read past its end.
    if (original.size() >= 4 && memcmp(original.data(), "OOCH", 4) == 0) {
        // Decompressed, edited, compressed again to fit the member.
        std::vector<uint8_t> extracted;
        std::vector<uint8_t> pack;
        // Both are unpacked because they can differ: the original stays the reference for what was
        // edited, while the member may carry edits of other files put back before this one.
        // Starting again from the original would lose those.
        if (!unpack_ooch(original, extracted, reason) || !unpack_ooch(member, pack, reason))
            return -1;
        if (tim2_put_back_over(extracted.data(), pack.data(), pack.size(), entry.picture.index, entry.picture.palette,
                               entry.picture.level, settings, edited, result) < 0) {
            reason = result.reason;
            return -1;
        }
        // The member changes only here, after the edit has gone into the unpacked data.
        return fill_ooch(pack, member, reason);
    }
    if (tim2_put_back_over(original.data(), member.data(), member.size(), entry.picture.index, entry.picture.palette,
                           entry.picture.level, settings, edited, result) < 0) {
        reason = result.reason;
        return -1;
    }
    return 0;
}

// An edited .unpacked file: the OOCH member's data compressed again, keeping their size.
int put_back_unpacked(const std::vector<uint8_t>& file, const std::vector<uint8_t>& original, std::vector<uint8_t>& member,
                      std::string& reason) {
    // The size is taken from the original's header and must be met exactly, one byte more or less
    // being refused. The file replaces the whole of the unpacked data, so nothing is merged as it
    // is for a picture.
    const size_t stated = ooch_stated_size(original.data(), original.size());
    if (file.size() != stated) {
        reason = "its " + thousands(file.size()) + " bytes are not the " + thousands(stated) +
                 " the member's data hold: the data cannot grow or shrink";
        return -1;
    }
    return fill_ooch(file, member, reason);
}

}  // namespace

int put_back_file(const ManifestFile& entry, const std::vector<uint8_t>& file, const std::vector<uint8_t>& original,
                  std::vector<uint8_t>& member, std::string& reason) {
    // Roles without a case end in the default. The rebuild sorts out edited loops and gallery
    // pages before it calls this, so the default is a backstop.
    switch (entry.role) {
    case FileRole::RAW: return put_back_raw(file, member, reason);
    case FileRole::SOUND: return put_back_sound(file, member, reason);
    case FileRole::PICTURE: return put_back_picture(entry, file, original, member, reason);
    case FileRole::UNPACKED: return put_back_unpacked(file, original, member, reason);
    default:
        reason = "cannot go back";
        return -1;
    }
}
