// One edited file into the bytes of its member, by what the file is (its manifest entry's role).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_manifest.h"

// The largest edited file read.
constexpr uint64_t PUT_BACK_FILE_MOST = uint64_t{1} << 30;

// Puts the edited file's bytes back into member (the member's bytes, perhaps with other files' edits
// in already, changed in place; its size never changes); original: the member as the image holds
// it, from which what the job wrote is worked out. 0, or -1 with the reason, member untouched.
int put_back_file(const ManifestFile& entry, const std::vector<uint8_t>& file, const std::vector<uint8_t>& original,
                  std::vector<uint8_t>& member, std::string& reason);
