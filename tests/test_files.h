// Whole files for the tests: what a test writes before a run and reads back after it. Paths and names
// are UTF-8 on every build (on Windows too, where they go to the wide file functions). A file that
// cannot be read or written fails the test, naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names in a folder, sorted.
std::vector<std::string> files_in(const std::string& folder);
std::vector<uint8_t> file_bytes(const std::string& path);
std::string file_text(const std::string& path);
// Replaces the file with these bytes.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void write_text(const std::string& path, const std::string& text);
