// A UTF-8 path as the file system takes it, and back: for the code that uses std::filesystem.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path utf8_path(const std::string& text);
std::string path_text(const std::filesystem::path& path);
