// Writes CVM disc images as the converter reads them, for tests, the sample and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DiscMember {
    std::string path;  // "NAME.EXT" in the root, "DIR/NAME.EXT" in a folder, "A/B/NAME.EXT" deeper
    std::vector<uint8_t> bytes;
    // The data length the record states; bytes.size() when 0. A larger value leaves the rest sparse.
    uint32_t declared_size = 0;
};

struct AfsEntry {
    std::string name;  // up to 32 bytes in the name table
    std::vector<uint8_t> bytes;
};

struct DiscImage {
    int size_position = 1;  // index into the six known sizes; its low two bits are the disc kind
    int64_t exact_size = 0; // another file size, when not 0 (an image that is not a target)
    bool signature = true;  // "CVMH" at the start
    std::vector<DiscMember> members;  // the ISO 9660 volume (kinds 0 to 2)
    // Each folder's records right behind the one before, not at a sector of its own: a chain of more
    // folders than the directory bytes the walk reads hold sectors (sixty deep in 88,404 bytes).
    bool packed_folders = false;
    std::vector<AfsEntry> afs_entries;  // the AFS archive at byte 49,152 (kind 3)
};

// The bytes of an AFS archive whose entries begin at 2,048-byte boundaries from its start.
std::vector<uint8_t> build_afs_archive(const std::vector<AfsEntry>& entries);

// Writes the image as a sparse file of its exact size. Returns an empty string, or what went wrong.
std::string write_disc_image(const std::string& file, const DiscImage& image);
