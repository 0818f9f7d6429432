// The disc images of a folder, and the output folders of a run of several images: what the command
// line's `all` and the Windows program's "すべて変換..." share.
#pragma once

#include <set>
#include <string>
#include <vector>

// A file of a folder that is neither a regular file nor a folder, passed over: its path (UTF-8) and
// what it is.
enum class SpecialFile { LINK_TO_NOTHING, FIFO, DEVICE, SOCKET, OTHER };
struct PassedOverFile {
    std::string path;
    SpecialFile kind;
};
// What it is, in the command line's words ("a FIFO").
const char* special_file_text(SpecialFile kind);

// The regular files of folder (UTF-8 paths), links to them included, not those of its subfolders, in
// the order of their names. problem: empty, or why the folder cannot be read (and then no file comes
// back). passed_over, when given: the FIFOs, devices, sockets and links that lead nowhere, in the
// order of their names.
std::vector<std::string> files_of_folder(const std::string& folder, std::string& problem,
                                         std::vector<PassedOverFile>* passed_over = nullptr);

// The file name of path (UTF-8) without its extension: the name of its image's output folder.
std::string path_stem(const std::string& path);

// The output folders of one run's images: the image's name, with "~2", "~3", ... when an earlier
// image of the run had that name (in any ASCII case).
class ImageFolderNames {
public:
    std::string next(const std::string& stem);

private:
    std::set<std::string> taken_;
};
