// The manifest, `vessaryn-files.json`: which image a folder's files came from and, for each file a
// job wrote there, its member, its picture facts, the settings that shaped it and the hash of its
// bytes. What rebuild puts back by, and a checksum list a user can verify with `xxhsum -H2`.
// Deterministic: the same job gives the same bytes at any worker count and on both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/content_hash.h"
#include "common/member.h"
#include "common/written_file.h"

constexpr char MANIFEST_NAME[] = "vessaryn-files.json";
constexpr int MANIFEST_VERSION = 1;
// A manifest larger than this, or of more files, is not read (neither merged nor rebuilt from).
constexpr size_t MANIFEST_BYTE_LIMIT = 64u << 20;
constexpr size_t MANIFEST_FILE_LIMIT = 1000000;

// The image a manifest names: its file name, size, and the hash of what the walk reads of its
// structure (the ISO 9660 directory bytes, or the AFS header, entry table and name table).
struct ManifestImage {
    std::string name;
    uint64_t size = 0;
    ContentHash hash;
};

// One file of the folder.
struct ManifestFile {
    std::string path;  // relative to the folder, "/" between folders
    uint64_t bytes = 0;
    ContentHash hash;
    FileRole role = FileRole::PICTURE;
    // The member it came from (none for a page).
    std::string member_path;
    uint64_t member_start = 0;
    uint64_t member_size = 0;
    ContentHash member_hash;
    WrittenPicture picture = {};  // for a picture
    // The settings that shaped it: a picture's format and, for a BMP, its background; a sound's
    // format, FLAC level and loop handling. Written as they are stored.
    int format = FORMAT_BMP;
    BackgroundColour background = {255, 255, 255};
    int png_compression = PNG_COMPRESSION_DEFAULT;
    int audio_format = AUDIO_WAV;
    int flac_level = FLAC_LEVEL_DEFAULT;
    int ogg_quality_hundredths = OGG_QUALITY_DEFAULT;
    bool write_loops = false;
    LoopSettings loop_settings;
};

// Whether a file of that role can go back into its member.
bool role_goes_back(FileRole role);

struct Manifest {
    ManifestImage image;
    std::vector<ManifestFile> files;  // by path, in byte order
};

// The manifest of the job in hand, kept by the committing side: the image's structure as the walk
// reads it, and each file as it takes its name, in walk order.
class ManifestRecorder {
public:
    void begin(const std::string& image_name, uint64_t image_size);
    void note_structure(const void* bytes, size_t size);
    void note_file(const char* final_path, const char* folder, const Member& member, const WrittenPicture& picture,
                   const WrittenBytes& written);
    // A file a front end wrote beside the job's (a gallery page), of no member.
    void note_page(const std::string& relative_path, const void* bytes, size_t size);
    // What was recorded, its image's hash digested.
    Manifest finish() const;
    ContentHash structure_hash() const { return structure_.digest(); }

private:
    Manifest manifest_;
    StreamHash structure_;
};

// The recorder the commit and the walks note into while a job runs; nullptr: none (--no-manifest,
// a listing).
void manifest_record_into(ManifestRecorder* recorder);
// Said by a walk of each piece of the disc's structure it reads, in order.
void manifest_note_structure(const void* bytes, size_t size);
// Said by committing at once of each file that took its name.
void manifest_note_file(const char* final_path, const Member& member, const WrittenPicture& picture,
                        const WrittenBytes& written);

// The manifest as its file holds it.
std::string manifest_text(const Manifest& manifest);
// Reads a manifest's text, checking every field's kind and range (paths are checked by their user).
// false with reason when it is not one this version reads.
bool parse_manifest(const uint8_t* bytes, size_t size, Manifest& manifest, std::string& reason);
// Reads folder's manifest (folder with its trailing separator): 1 when read, 0 when there is none,
// -1 with reason when it cannot be read or is not one.
int read_manifest_file(const std::string& folder, Manifest& manifest, std::string& reason);
// The end of a job that recorded its manifest: written into the output folder (program_directory)
// when the job wrote files and was not stopped, with the page of page_name beside them when one is
// given and there (read back: it is small). 0 (also when nothing is to be written), or -1
// (output_failure says why).
int write_job_manifest(const ManifestRecorder& recorder, const char* page_name);
// The image's file name, as a manifest names it: the part of path after its last separator.
std::string manifest_image_name(const std::string& path);

// Writes the job's manifest into folder, merged with the one there of the same image (an entry of the
// same path replaced); one of another image, or one that cannot be read, is replaced whole. 0, or -1
// (output_failure says why).
int write_manifest_file(const char* folder, const Manifest& made);
