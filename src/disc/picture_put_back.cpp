// Edited picture files back into TIM2 members and packs: the picture found as the job numbered it.
#include "disc/picture_put_back.h"

#include "disc/disc.h"
#include "disc/member_kind.h"
#include "picture/picture.h"

int tim2_put_back(uint8_t* member, size_t size, int picture_number, int palette, int level,
                  const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result) {
    return tim2_put_back_over(member, member, size, picture_number, palette, level, settings, edited, result);
}

namespace {

// The TIM2 file holding picture picture_number of the member and that picture's number in it, or -1
// with the refusal.
int find_tim2_file(const uint8_t* member, size_t size, int picture_number, size_t& offset, int& j, PutBackResult& result) {
    offset = 0;
    int first = 0;
    const MemberKind kind = member_kind(member, size);
    if (kind == MemberKind::TIM2) {
        // A file of one picture numbers it -1, as the job does.
        const bool one = tim2_picture_count(member, size) == 1;
        first = one && (picture_number == -1 || picture_number == 0) ? picture_number : 0;
    } else if (kind == MemberKind::PACK) {
        offset = pack_picture_entry(member, size, picture_number, first);
        if (offset == PACK_NO_PICTURE) {
            result.refusal = PutBackRefusal::NO_PICTURE;
            result.reason = "the member has no picture " + std::to_string(picture_number);
            return -1;
        }
    } else {
        result.refusal = PutBackRefusal::NOT_PICTURES;
        result.reason = "the member is neither a TIM2 file nor a pack";
        return -1;
    }
    j = picture_number - first;
    return 0;
}

// The member's picture number in a refusal, not the one within its TIM2 file.
int name_member_picture(int picture_number, PutBackResult& result) {
    if (result.refusal == PutBackRefusal::NO_PICTURE)
        result.reason = "the member has no picture " + std::to_string(picture_number);
    return -1;
}

}  // namespace

int tim2_put_back_over(const uint8_t* extracted, uint8_t* member, size_t size, int picture_number, int palette, int level,
                       const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result) {
    result = PutBackResult{};
    size_t offset = 0;
    int j = 0;
    if (find_tim2_file(extracted, size, picture_number, offset, j, result) < 0)
        return -1;
    if (tim2_file_put_back(extracted + offset, member + offset, size - offset, j, palette, level, settings, edited,
                           result) < 0)
        return name_member_picture(picture_number, result);
    return 0;
}

int tim2_put_back_size(const uint8_t* member, size_t size, int picture_number, int palette, int level, int& width,
                       int& height, PutBackResult& result) {
    result = PutBackResult{};
    size_t offset = 0;
    int j = 0;
    if (find_tim2_file(member, size, picture_number, offset, j, result) < 0)
        return -1;
    if (tim2_file_shown_size(member + offset, size - offset, j, palette, level, width, height, result) < 0)
        return name_member_picture(picture_number, result);
    return 0;
}
