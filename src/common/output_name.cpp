// The output naming rule, with member names from the disc image kept inside the output folder.
#include "common/output_name.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/member_facts.h"
#include "common/member_name.h"
#include "common/output_file.h"
#include "common/worker.h"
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
    int last_suffix = 1;  // the "~N" the last name that follows no other took (1: none)
};
OutputNames output_names;

// A folder's or a raw file's name as it may stand in the output folder: nothing that Windows would
// cut off (trailing dots and spaces), no name of dots only, never empty.
void defuse_name_part(std::string& part) {
    if (part.empty())
        part.assign(1, '_');
    for (size_t i = part.size(); i > 0 && (part[i - 1] == '.' || part[i - 1] == ' '); i--)
        part[i - 1] = '_';
}

// The member's folders on the disc, under the output folder, when the job keeps them: each folder's
// name defused, a device name given its "_".
std::string output_folder_part(const Worker& worker) {
    std::string folders;
    if (!workspace.keep_folders)
        return folders;
    const char* at = worker.member.folder;
    while (*at != '\0') {
        const char* end = strchr(at, '/');
        std::string part(at, end == nullptr ? strlen(at) : static_cast<size_t>(end - at));
        defuse_name_part(part);
        if (is_device_name(part.c_str(), part.size()))
            part += '_';
        folders.append(part).push_back('/');
        if (end == nullptr)
            break;
        at = end + 1;
    }
    return folders;
}

// The folder, the member's folders when they are kept, the name (UTF-8, safe already), the index, a
// "_" when the name would be a device, and the extension; the "~N" goes in when the path is made.
void compose_output_name(const Worker& worker, const char* stem, int picture_index, const char* extension,
                         OutputName& output) {
    char index_text[12];
    make_index_text(picture_index, index_text);
    std::string name(stem);
    name.append(index_text);
    // The part before the first "." is what Windows takes for a device.
    const size_t dot = name.find('.');
    output.device = is_device_name(name.c_str(), dot == std::string::npos ? name.size() : dot);
    if (output.device)
        name.insert(dot == std::string::npos ? name.size() : dot, 1, '_');
    output.head.assign(workspace.program_directory).append(output_folder_part(worker)).append(name);
    output.extension.assign(extension);
}

// The member's name (code page 932) made safe, or -1 when it could not fit a path.
int member_stem(const char* base_name, char* stem) {
    return member_name_to_utf8(base_name, strlen(base_name), stem, PATH_CAPACITY) < 0 ? -1 : 0;
}

std::string folded_case(const char* path) {
    std::string key(path);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// A member written as it is: its name defused, split before its last "." (a leading one is part of the
// stem), more_extension after its own. A name of the temporary files' form begins with "_" instead of
// "~": a later job would take the file for a temporary of its own and remove it.
struct RawName {
    std::string stem;
    std::string extension;
};
RawName raw_name(const char* file_name, const char* more_extension) {
    std::string name(file_name);
    defuse_name_part(name);
    if (output_is_temporary_name(name.c_str(), nullptr))
        name[0] = '_';
    const size_t dot = name.rfind('.');
    RawName raw;
    raw.stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    if (raw.stem.size() != name.size())
        raw.extension.assign(name, dot);
    raw.extension.append(more_extension);
    return raw;
}

}  // namespace

int make_output_name(const Worker& worker, const char* base_name, int picture_index, const char* extension,
                     OutputName& name, bool follows) {
    char stem[PATH_CAPACITY];
    if (member_stem(base_name, stem) < 0)
        return -1;
    compose_output_name(worker, stem, picture_index, extension, name);
    name.follows = follows;
    return 0;
}

void make_raw_output_name(const Worker& worker, const char* file_name, const char* more_extension, OutputName& name) {
    const RawName raw = raw_name(file_name, more_extension);
    compose_output_name(worker, raw.stem.c_str(), -1, raw.extension.c_str(), name);
}

int output_name_path(const OutputName& name, int suffix, char* path, size_t capacity) {
    char suffix_text[16] = {};
    if (suffix >= 2)
        snprintf(suffix_text, sizeof suffix_text, "~%d", suffix);
    const std::string whole = name.head + suffix_text + name.extension;
    // Room for a device name's "_" is kept whether it is needed or not: a name fits or not by its length.
    if (whole.size() + (name.device ? 0 : 1) >= capacity)
        return -1;
    memcpy(path, whole.c_str(), whole.size() + 1);
    return 0;
}

int claim_output_name(Worker& worker, const OutputName& name, char* path, size_t capacity) {
    int suffix = name.follows ? output_names.last_suffix : 1;
    for (;; suffix++) {
        if (output_name_path(name, suffix, path, capacity) < 0)
            return -1;
        if (output_names.taken.insert(folded_case(path)).second)
            break;
    }
    if (!name.follows)
        output_names.last_suffix = suffix;
    if (worker.member_facts != nullptr)
        worker.member_facts->files.push_back(path + strlen(workspace.program_directory));
    return 0;
}

int make_output_path(const Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                     size_t capacity) {
    OutputName name;
    if (make_output_name(worker, base_name, picture_index, extension, name) < 0)
        return -1;
    return output_name_path(name, 0, path, capacity);
}

int claim_output_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity) {
    OutputName name;
    if (make_output_name(worker, base_name, picture_index, extension, name) < 0)
        return -1;
    return claim_output_name(worker, name, path, capacity);
}

int claim_raw_output_path(Worker& worker, const char* file_name, const char* more_extension, char* path,
                          size_t capacity) {
    OutputName name;
    make_raw_output_name(worker, file_name, more_extension, name);
    return claim_output_name(worker, name, path, capacity);
}

void output_names_clear() {
    output_names.taken.clear();
    output_names.last_suffix = 1;
}
