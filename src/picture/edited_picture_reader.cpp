// An edited picture file told by its first bytes: a BMP or a PNG is read, any other kind is named.
#include <cstdint>
#include <cstring>

#include "picture/edited_picture_reader.h"

namespace {

constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Files a picture editor may save under a picture's name, by the bytes at `offset`, so the reason
// says what the file is.
struct OtherKind {
    size_t offset;
    const char* signature;
    size_t length;
    const char* name;
};
constexpr OtherKind OTHER_KINDS[] = {
    {0, "\xFF\xD8\xFF", 3, "a JPEG file"},
    {0, "GIF87a", 6, "a GIF file"},
    {0, "GIF89a", 6, "a GIF file"},
    {0, "II*\0", 4, "a TIFF file"},
    {0, "MM\0*", 4, "a TIFF file"},
    {8, "WEBP", 4, "a WebP file"},
    {0, "8BPS", 4, "a Photoshop file"},
    {0, "gimp xcf", 8, "a GIMP file"},
    {0, "qoif", 4, "a QOI file"},
    {4, "ftypavif", 8, "an AVIF file"},
    {4, "ftypheic", 8, "a HEIF file"},
    {0, "\0\0\0\x0CjP  ", 8, "a JPEG 2000 file"},
    {0, "TIM2", 4, "a TIM2 file"},
    // OS/2 bitmap arrays and icons share the BMP's two-letter signatures but not its layout.
    {0, "BA", 2, "an OS/2 bitmap array"},
    {0, "CI", 2, "an OS/2 icon"},
    {0, "IC", 2, "an OS/2 icon"},
    {0, "CP", 2, "an OS/2 pointer"},
    {0, "PT", 2, "an OS/2 pointer"},
};

bool starts_with(const uint8_t* bytes, size_t size, size_t offset, const void* signature, size_t length) {
    return offset <= size && length <= size - offset && memcmp(bytes + offset, signature, length) == 0;
}

}  // namespace

int read_edited_picture(const uint8_t* bytes, size_t size, uint64_t pixel_limit, EditedPicture& picture,
                        std::string& reason) {
    picture = EditedPicture{};
    reason.clear();
    int result = -1;
    if (size == 0)
        reason = "an empty file";
    else if (starts_with(bytes, size, 0, PNG_SIGNATURE, sizeof PNG_SIGNATURE))
        result = read_edited_png(bytes, size, pixel_limit, picture, reason);
    else if (starts_with(bytes, size, 0, "BM", 2))
        result = read_edited_bmp(bytes, size, pixel_limit, picture, reason);
    else {
        reason = "not a BMP or PNG file";
        for (const OtherKind& kind : OTHER_KINDS)
            if (starts_with(bytes, size, kind.offset, kind.signature, kind.length)) {
                reason = kind.name;
                break;
            }
    }
    if (result < 0)
        picture = EditedPicture{};
    return result;
}
