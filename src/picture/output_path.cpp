// The output naming rule, with member names from the disc image kept inside the output folder.
#include "picture/output_path.h"

#include <cstdio>
#include <cstring>

#include "common/workspace.h"

namespace {

// Characters no file name may hold here or on Windows; each becomes "_".
bool is_unsafe_name_char(unsigned char c) {
    return c < 0x20 || c >= 0x7F || strchr("/\\:*?\"<>|", c) != nullptr;
}

// Names that Windows opens as devices whatever the extension: CON.BMP is the console.
constexpr const char* DEVICE_NAMES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "COM0", "COM1",
                                        "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                        "LPT0", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",
                                        "LPT8", "LPT9"};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows ignores trailing spaces and dots when it looks for a device name.
bool is_device_name(const char* stem, size_t length) {
    while (length > 0 && (stem[length - 1] == ' ' || stem[length - 1] == '.'))
        length--;
    for (const char* device : DEVICE_NAMES) {
        size_t device_length = strlen(device);
        if (device_length != length)
            continue;
        size_t i = 0;
        while (i < length && upper(stem[i]) == device[i])
            i++;
        if (i == length)
            return true;
    }
    return false;
}

}  // namespace

int make_index_text(int picture_index, char* text) {
    if (picture_index < 0) {
        text[0] = '\0';
        return 0;
    }
    if (picture_index >= 3600)
        return snprintf(text, 12, "%d", picture_index);
    int hundreds = picture_index / 100;
    text[0] = static_cast<char>(hundreds < 10 ? '0' + hundreds : 55 + hundreds);
    text[1] = static_cast<char>('0' + picture_index % 100 / 10);
    text[2] = static_cast<char>('0' + picture_index % 10);
    text[3] = '\0';
    return 3;
}

int make_output_path(const char* base_name, int picture_index, const char* extension, char* path,
                     size_t capacity) {
    char index_text[12];
    make_index_text(picture_index, index_text);
    size_t directory_length = strlen(workspace.program_directory);
    size_t base_length = strlen(base_name);
    size_t index_length = strlen(index_text);
    // One more for the "_" that defuses a device name, one for the terminator.
    if (directory_length + base_length + index_length + 1 + strlen(extension) + 1 > capacity)
        return -1;

    char* out = path;
    memcpy(out, workspace.program_directory, directory_length);
    out += directory_length;
    char* stem = out;
    for (size_t i = 0; i < base_length; i++)
        *out++ = is_unsafe_name_char(static_cast<unsigned char>(base_name[i])) ? '_' : base_name[i];
    memcpy(out, index_text, index_length);
    out += index_length;
    if (is_device_name(stem, static_cast<size_t>(out - stem)))
        *out++ = '_';
    strcpy(out, extension);
    return 0;
}
