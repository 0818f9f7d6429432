// Edited picture files back into TIM2 members and packs: the picture found as the job numbered it.
#include "disc/picture_put_back.h"

#include <cstring>

#include "disc/disc.h"
#include "picture/picture.h"

int tim2_put_back(uint8_t* member, size_t size, int picture_number, int palette, int level,
                  const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result) {
    return tim2_put_back_over(member, member, size, picture_number, palette, level, settings, edited, result);
}

int tim2_put_back_over(const uint8_t* extracted, uint8_t* member, size_t size, int picture_number, int palette, int level,
                       const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result) {
    result = PutBackResult{};
    size_t offset = 0;
    int first = 0;
    if (size >= 4 && memcmp(extracted, "TIM2", 4) == 0) {
        // A file of one picture numbers it -1, as the job does.
        first = tim2_picture_count(extracted, size) == 1 && (picture_number == -1 || picture_number == 0) ? picture_number : 0;
    } else if (size >= 4 && memcmp(extracted, "pack", 4) == 0) {
        offset = pack_picture_entry(extracted, size, picture_number, first);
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
    const int j = picture_number - first;
    if (tim2_file_put_back(extracted + offset, member + offset, size - offset, j, palette, level, settings, edited,
                           result) < 0) {
        if (result.refusal == PutBackRefusal::NO_PICTURE)
            result.reason = "the member has no picture " + std::to_string(picture_number);
        return -1;
    }
    return 0;
}
