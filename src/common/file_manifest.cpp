// The manifest's entries as a job records them, its text, and its file merged with the folder's.
#include "common/file_manifest.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/worker.h"
#include "common/workspace.h"

namespace {

using nlohmann::json;

ManifestRecorder* recording = nullptr;

constexpr char MANIFEST_KIND[] = "vessaryn-files";
constexpr char HASH_NAME[] = "XXH3-128";

struct RoleName {
    FileRole role;
    const char* name;
};
constexpr RoleName ROLE_NAMES[] = {
    {FileRole::PICTURE, "picture"},         {FileRole::SOUND, "sound"},          {FileRole::RAW, "raw"},
    {FileRole::UNPACKED, "unpacked"},       {FileRole::LOOP_RENDER, "loop render"}, {FileRole::LOOP_PART, "loop part"},
    {FileRole::PAGE, "page"},
};
constexpr const char* COLOURS_NAMES[] = {"palette", "blended", "alpha"};
constexpr const char* PNG_COMPRESSION_NAMES[] = {"default", "fast", "small"};

const char* role_name(FileRole role) {
    for (const RoleName& entry : ROLE_NAMES)
        if (entry.role == role)
            return entry.name;
    return "picture";
}

// The path below the folder, "/" between its folders on every system.
std::string relative_path(const char* final_path, const char* folder) {
    const size_t length = strlen(folder);
    std::string path = strncmp(final_path, folder, length) == 0 ? final_path + length : final_path;
    if (platform_is_separator('\\'))
        std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

json settings_json(const ManifestFile& file) {
    json settings = json::object();
    if (file.role == FileRole::PICTURE) {
        settings["format"] = file.format == FORMAT_PNG ? "PNG" : "BMP";
        if (file.format == FORMAT_PNG) {
            settings["png_compression"] = PNG_COMPRESSION_NAMES[file.png_compression % 3];
        } else {
            char colour[8];
            snprintf(colour, sizeof colour, "#%02x%02x%02x", file.background.red & 0xFF, file.background.green & 0xFF,
                     file.background.blue & 0xFF);
            settings["background"] = colour;
        }
    } else if (file.role == FileRole::SOUND || file.role == FileRole::LOOP_RENDER || file.role == FileRole::LOOP_PART) {
        settings["audio"] = file.audio_format == AUDIO_FLAC ? "FLAC" : file.audio_format == AUDIO_OGG ? "OGG" : "WAV";
        if (file.audio_format == AUDIO_FLAC)
            settings["flac_level"] = file.flac_level;
        else if (file.audio_format == AUDIO_OGG)
            settings["ogg_quality_hundredths"] = file.ogg_quality_hundredths;
        else
            settings["loops"] = file.write_loops;
        const LoopSettings& loop = file.loop_settings;
        if (loop.parts)
            settings["loop_parts"] = true;
        if (loop.render) {
            settings["loop_count_millionths"] = loop.count_millionths;
            settings["fade_millionths"] = loop.fade_millionths;
            settings["fade_delay_millionths"] = loop.delay_millionths;
            settings["play_to_end"] = loop.play_to_end;
        }
    }
    return settings;
}

json file_json(const ManifestFile& file) {
    json entry;
    entry["path"] = file.path;
    entry["size"] = file.bytes;
    entry["hash"] = hash_text(file.hash);
    entry["kind"] = role_name(file.role);
    entry["goes_back"] = role_goes_back(file.role);
    if (file.role != FileRole::PAGE)
        entry["member"] = {{"path", file.member_path},
                           {"start", file.member_start},
                           {"size", file.member_size},
                           {"hash", hash_text(file.member_hash)}};
    if (file.role == FileRole::PICTURE) {
        const WrittenPicture& p = file.picture;
        entry["picture"] = {{"index", p.index},   {"palette", p.palette}, {"level", p.level},
                            {"width", p.width},   {"height", p.height},   {"depth", p.depth},
                            {"colours", COLOURS_NAMES[p.colours >= 0 && p.colours < 3 ? p.colours : 0]}};
    }
    entry["settings"] = settings_json(file);
    return entry;
}

// Readers of untrusted fields: each false when the field is missing or of another kind or range.
bool read_text(const json& object, const char* key, std::string& value) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return false;
    value = found->get<std::string>();
    return true;
}

bool read_count(const json& object, const char* key, uint64_t& value) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_unsigned())
        return false;
    value = found->get<uint64_t>();
    return true;
}

bool read_int(const json& object, const char* key, int low, int high, int& value) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return false;
    const int64_t number = found->get<int64_t>();
    if (number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool read_hash(const json& object, const char* key, ContentHash& hash) {
    std::string text;
    return read_text(object, key, text) && hash_from_text(text, hash);
}

bool read_name(const char* const* names, int count, const std::string& text, int& value) {
    for (int i = 0; i < count; i++)
        if (text == names[i]) {
            value = i;
            return true;
        }
    return false;
}

bool read_settings(const json& settings, ManifestFile& file) {
    if (!settings.is_object())
        return false;
    std::string text;
    if (read_text(settings, "format", text))
        file.format = text == "PNG" ? FORMAT_PNG : FORMAT_BMP;
    if (read_text(settings, "png_compression", text) && !read_name(PNG_COMPRESSION_NAMES, 3, text, file.png_compression))
        return false;
    if (read_text(settings, "background", text)) {
        unsigned red = 0, green = 0, blue = 0;
        if (text.size() != 7 || sscanf(text.c_str(), "#%2x%2x%2x", &red, &green, &blue) != 3)
            return false;
        file.background = {static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue)};
    }
    if (read_text(settings, "audio", text))
        file.audio_format = text == "FLAC" ? AUDIO_FLAC : text == "OGG" ? AUDIO_OGG : AUDIO_WAV;
    if (settings.contains("flac_level") && !read_int(settings, "flac_level", 0, FLAC_LEVEL_MOST, file.flac_level))
        return false;
    const auto loops = settings.find("loops");
    if (loops != settings.end() && loops->is_boolean())
        file.write_loops = loops->get<bool>();
    return true;
}

bool read_picture(const json& picture, WrittenPicture& facts) {
    std::string colours;
    int kind = 0;
    if (!picture.is_object() || !read_int(picture, "index", -1, INT32_MAX, facts.index) ||
        !read_int(picture, "palette", 0, 65535, facts.palette) || !read_int(picture, "level", 0, 255, facts.level) ||
        !read_int(picture, "width", 0, 65535, facts.width) || !read_int(picture, "height", 0, 65535, facts.height) ||
        !read_int(picture, "depth", 0, 32, facts.depth) || !read_text(picture, "colours", colours) ||
        !read_name(COLOURS_NAMES, 3, colours, kind))
        return false;
    facts.colours = kind;
    return true;
}

// One entry; false with what is wrong with it.
bool read_file(const json& entry, ManifestFile& file, std::string& reason) {
    std::string kind;
    if (!entry.is_object() || !read_text(entry, "path", file.path)) {
        reason = "an entry without a path";
        return false;
    }
    reason = "the entry of " + file.path + ": ";
    if (!read_count(entry, "size", file.bytes) || !read_hash(entry, "hash", file.hash) || !read_text(entry, "kind", kind)) {
        reason += "its size, hash or kind is missing or malformed";
        return false;
    }
    bool known = false;
    for (const RoleName& role : ROLE_NAMES)
        if (kind == role.name) {
            file.role = role.role;
            known = true;
        }
    if (!known) {
        reason += "kind \"" + kind + "\" is not one this version knows";
        return false;
    }
    if (file.role != FileRole::PAGE) {
        const auto member = entry.find("member");
        if (member == entry.end() || !member->is_object() || !read_text(*member, "path", file.member_path) ||
            !read_count(*member, "start", file.member_start) || !read_count(*member, "size", file.member_size) ||
            !read_hash(*member, "hash", file.member_hash)) {
            reason += "its member is missing or malformed";
            return false;
        }
    }
    if (file.role == FileRole::PICTURE) {
        const auto picture = entry.find("picture");
        if (picture == entry.end() || !read_picture(*picture, file.picture)) {
            reason += "its picture facts are missing or malformed";
            return false;
        }
    }
    const auto settings = entry.find("settings");
    if (settings != entry.end() && !read_settings(*settings, file)) {
        reason += "its settings are malformed";
        return false;
    }
    reason.clear();
    return true;
}

bool parse_json(const uint8_t* bytes, size_t size, Manifest& manifest, std::string& reason) {
    const json document = json::parse(bytes, bytes + size, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    std::string kind;
    if (!read_text(document, "manifest", kind) || kind != MANIFEST_KIND) {
        reason = "not a manifest of vessaryn-convert";
        return false;
    }
    int version = 0;
    if (!read_int(document, "version", 1, INT32_MAX, version) || version != MANIFEST_VERSION) {
        reason = "a manifest of a version this program does not read";
        return false;
    }
    std::string hash_name;
    if (!read_text(document, "hash_function", hash_name) || hash_name != HASH_NAME) {
        reason = "a manifest whose hashes are not XXH3-128";
        return false;
    }
    const auto image = document.find("image");
    if (image == document.end() || !image->is_object() || !read_text(*image, "name", manifest.image.name) ||
        !read_count(*image, "size", manifest.image.size) || !read_hash(*image, "hash", manifest.image.hash)) {
        reason = "the image it names is missing or malformed";
        return false;
    }
    const auto files = document.find("files");
    if (files == document.end() || !files->is_array()) {
        reason = "its list of files is missing";
        return false;
    }
    if (files->size() > MANIFEST_FILE_LIMIT) {
        reason = "it lists more files than a manifest may";
        return false;
    }
    manifest.files.reserve(files->size());
    for (const json& entry : *files) {
        ManifestFile file;
        if (!read_file(entry, file, reason))
            return false;
        manifest.files.push_back(std::move(file));
    }
    return true;
}

std::vector<ManifestFile> by_path(std::vector<ManifestFile> files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const ManifestFile& a, const ManifestFile& b) { return a.path < b.path; });
    // A path named twice keeps its last entry: the file written last.
    std::vector<ManifestFile> unique;
    for (ManifestFile& file : files) {
        if (!unique.empty() && unique.back().path == file.path)
            unique.back() = std::move(file);
        else
            unique.push_back(std::move(file));
    }
    return unique;
}

}  // namespace

bool role_goes_back(FileRole role) {
    return role == FileRole::PICTURE || role == FileRole::SOUND || role == FileRole::RAW || role == FileRole::UNPACKED;
}

void ManifestRecorder::begin(const std::string& image_name, uint64_t image_size) {
    manifest_ = {};
    manifest_.image.name = image_name;
    manifest_.image.size = image_size;
    structure_.reset();
}

void ManifestRecorder::note_structure(const void* bytes, size_t size) {
    structure_.add(bytes, size);
}

void ManifestRecorder::note_file(const char* final_path, const char* folder, const Member& member,
                                 const WrittenPicture& picture, const WrittenBytes& written) {
    ManifestFile file;
    file.path = relative_path(final_path, folder);
    file.bytes = written.bytes;
    file.hash = written.hash;
    file.role = written.role;
    file.member_path = member.path;
    file.member_start = member.start;
    file.member_size = member.size;
    file.member_hash = written.member_hash;
    if (written.role == FileRole::PICTURE)
        file.picture = picture;
    file.format = workspace.output_format;
    file.background = workspace.background_colour;
    file.png_compression = workspace.png_compression;
    file.audio_format = workspace.audio_format;
    file.flac_level = workspace.flac_level;
    file.ogg_quality_hundredths = workspace.ogg_quality_hundredths;
    file.write_loops = workspace.write_loops;
    file.loop_settings = workspace.loop_settings;
    manifest_.files.push_back(std::move(file));
}

void ManifestRecorder::note_page(const std::string& relative, const void* bytes, size_t size) {
    ManifestFile file;
    file.path = relative;
    file.bytes = size;
    file.hash = hash_bytes(bytes, size);
    file.role = FileRole::PAGE;
    manifest_.files.push_back(std::move(file));
}

Manifest ManifestRecorder::finish() const {
    Manifest made = manifest_;
    made.image.hash = structure_.digest();
    made.files = by_path(std::move(made.files));
    return made;
}

void manifest_record_into(ManifestRecorder* recorder) {
    recording = recorder;
}

void manifest_note_structure(const void* bytes, size_t size) {
    if (recording != nullptr)
        recording->note_structure(bytes, size);
}

void manifest_note_file(const char* final_path, const Member& member, const WrittenPicture& picture,
                        const WrittenBytes& written) {
    if (recording != nullptr)
        recording->note_file(final_path, workspace.program_directory, member, picture, written);
}

std::string manifest_text(const Manifest& manifest) {
    // Each file's entry on a line of its own: a long manifest stays small, and a line names a file.
    const json image = {{"name", manifest.image.name}, {"size", manifest.image.size}, {"hash", hash_text(manifest.image.hash)}};
    std::string text = "{\n \"manifest\": \"" + std::string(MANIFEST_KIND) + "\",\n \"version\": " +
                       std::to_string(MANIFEST_VERSION) + ",\n \"hash_function\": \"" + HASH_NAME + "\",\n \"image\": " +
                       image.dump(-1, ' ', false, json::error_handler_t::replace) + ",\n \"files\": [";
    for (size_t i = 0; i < manifest.files.size(); i++) {
        text += i == 0 ? "\n  " : ",\n  ";
        text += file_json(manifest.files[i]).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    text += manifest.files.empty() ? "]\n}\n" : "\n ]\n}\n";
    return text;
}

bool parse_manifest(const uint8_t* bytes, size_t size, Manifest& manifest, std::string& reason) {
    manifest = {};
    if (size > MANIFEST_BYTE_LIMIT) {
        reason = "larger than a manifest may be";
        return false;
    }
    try {
        return parse_json(bytes, size, manifest, reason);
    } catch (const json::exception&) {
        reason = "a field of the wrong kind";
        return false;
    }
}

int read_manifest_file(const std::string& folder, Manifest& manifest, std::string& reason) {
    const std::string path = folder + MANIFEST_NAME;
    const char* refusal = nullptr;
    const PlatformFile file = platform_open_source(path.c_str(), &refusal);
    if (file == INVALID_FILE) {
        if (refusal != nullptr && strcmp(refusal, "No such file or directory") == 0)
            return 0;
        reason = refusal != nullptr ? refusal : "cannot be opened";
        return -1;
    }
    const int64_t size = platform_file_size(file);
    std::vector<uint8_t> bytes;
    bool read = size >= 0 && static_cast<uint64_t>(size) <= MANIFEST_BYTE_LIMIT;
    if (!read)
        reason = size < 0 ? "its size cannot be had" : "larger than a manifest may be";
    if (read) {
        bytes.resize(static_cast<size_t>(size));
        read = size == 0 || platform_read(file, bytes.data(), bytes.size()) == 0;
        if (!read)
            reason = "cannot be read";
    }
    platform_close_file(file);
    if (!read)
        return -1;
    return parse_manifest(bytes.data(), bytes.size(), manifest, reason) ? 1 : -1;
}

int write_manifest_file(const char* folder, const Manifest& made) {
    Manifest merged = made;
    Manifest earlier;
    std::string reason;
    if (read_manifest_file(folder, earlier, reason) > 0 && earlier.image.size == made.image.size &&
        earlier.image.hash == made.image.hash) {
        std::vector<ManifestFile> files = std::move(earlier.files);
        files.insert(files.end(), made.files.begin(), made.files.end());
        merged.files = by_path(std::move(files));
    }
    const std::string text = manifest_text(merged);
    const std::string path = std::string(folder) + MANIFEST_NAME;
    return output_write_whole(main_worker, path.c_str(), text.data(), text.size());
}

int write_job_manifest(const ManifestRecorder& recorder, const char* page_name) {
    if (workspace.files_written == 0 || workspace.stop_requested)
        return 0;
    Manifest made = recorder.finish();
    if (page_name != nullptr) {
        const std::string path = std::string(workspace.program_directory) + page_name;
        const PlatformFile page = platform_open_source(path.c_str());
        const int64_t size = page == INVALID_FILE ? -1 : platform_file_size(page);
        std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        if (size >= 0 && (size == 0 || platform_read(page, bytes.data(), bytes.size()) == 0)) {
            ManifestRecorder pages;
            pages.note_page(page_name, bytes.data(), bytes.size());
            made.files.push_back(pages.finish().files.front());
            made.files = by_path(std::move(made.files));
        }
        platform_close_file(page);
    }
    return write_manifest_file(workspace.program_directory, made);
}

std::string manifest_image_name(const std::string& path) {
    size_t name = path.size();
    while (name > 0 && path[name - 1] != '/' && !platform_is_separator(path[name - 1]))
        name--;
    return path.substr(name);
}
