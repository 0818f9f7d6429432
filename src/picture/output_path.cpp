// The output naming rule, with member names from the disc image kept inside the output folder.
#include "picture/output_path.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/member_name.h"
#include "common/workspace.h"

namespace {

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

namespace {

// The names this job has written, in lower case: Windows file systems do not tell "A.BMP" from
// "a.bmp", so neither does the rule that keeps a job from writing over its own files.
struct OutputNames {
    std::unordered_set<std::string> taken;
};
OutputNames output_names;

// The folder, the member's name made safe, the index, a "~N" when suffix is 2 or more, the extension.
int compose_output_path(const char* base_name, int picture_index, int suffix, const char* extension, char* path,
                        size_t capacity) {
    char index_text[12];
    make_index_text(picture_index, index_text);
    char suffix_text[16] = {};
    if (suffix >= 2)
        snprintf(suffix_text, sizeof suffix_text, "~%d", suffix);
    const size_t directory_length = strlen(workspace.program_directory);
    const size_t index_length = strlen(index_text);
    const size_t fixed = directory_length + index_length + strlen(suffix_text) + strlen(extension);
    // One more for the "_" that defuses a device name, one for the terminator.
    if (fixed + 2 > capacity)
        return -1;
    char* out = path;
    memcpy(out, workspace.program_directory, directory_length);
    out += directory_length;
    char* stem = out;
    const int name_bytes = member_name_to_utf8(base_name, strlen(base_name), stem, capacity - fixed - 1);
    if (name_bytes < 0)
        return -1;
    out += name_bytes;
    memcpy(out, index_text, index_length);
    out += index_length;
    if (is_device_name(stem, static_cast<size_t>(out - stem)))
        *out++ = '_';
    strcpy(out, suffix_text);
    strcat(out, extension);
    return 0;
}

std::string folded_case(const char* path) {
    std::string key(path);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

int make_output_path(const char* base_name, int picture_index, const char* extension, char* path,
                     size_t capacity) {
    return compose_output_path(base_name, picture_index, 0, extension, path, capacity);
}

int claim_output_path(const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity) {
    for (int suffix = 1;; suffix++) {
        if (compose_output_path(base_name, picture_index, suffix, extension, path, capacity) < 0)
            return -1;
        if (output_names.taken.insert(folded_case(path)).second)
            return 0;
    }
}

void output_names_clear() {
    output_names.taken.clear();
}
