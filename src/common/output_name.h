// The name of every output file: the output folder, the member's folders when they are kept, the
// member's name made safe, a picture index, an extension, and a "~N" when the job has a file of that
// name already. A file's name is built once, as an OutputName, by the worker that writes it; its
// commit only adds the "~N" when it claims it (common/job_commit.h).
#pragma once

#include <cstddef>
#include <string>

struct Worker;

// A file's name as the rule builds it, all but the "~N" of a name taken.
struct OutputName {
    std::string head;       // the output folder, the folders, the name with its index (and a device name's "_")
    std::string extension;  // ".BMP", ".PNG", ".WAV", or a raw member's own (and ".unpacked")
    bool device = false;    // the name is a device's, given its "_"
    // A further colour table or mipmap level of the picture named just before (FACE.PAL1.BMP beside
    // FACE.BMP): it takes that picture's "~N", or the first free one after it, so FACE~2.PAL1.BMP goes
    // with FACE~2.BMP.
    bool follows = false;
};

// The name of a picture or sound file (follows: it is a further colour table or level of the picture
// named just before): program_directory + the worker's member.folder (when
// workspace.keep_folders is set, each made safe) + base_name + index text + extension. The name part
// is made safe: base_name's code page 932 bytes become UTF-8, and it cannot leave the output folder
// or name a device. 0, or -1 when the name cannot be made.
int make_output_name(const Worker& worker, const char* base_name, int picture_index, const char* extension,
                     OutputName& name, bool follows = false);
// The same for a member written as it is: file_name is its name on the disc as UTF-8 (safe already,
// see member_name_to_utf8), more_extension goes after its own (".unpacked"), "~N" before both.
void make_raw_output_name(const Worker& worker, const char* file_name, const char* more_extension, OutputName& name);

// The name as a path, with "~suffix" before the extension when suffix is 2 or more. 0, or -1 when it
// does not fit capacity.
int output_name_path(const OutputName& name, int suffix, char* path, size_t capacity);
// The path of a file this job is about to write: the name, unless an earlier file of this job took
// it (in any ASCII case); then "~2", "~3", ... goes before the extension, the first that no file of
// this job has (a name that follows its picture tries from that picture's "~N" on). The name counts
// as taken from here on, and goes into the worker's member_facts when the job describes. 0, or -1
// when it does not fit. Committing at once alone calls it.
int claim_output_name(Worker& worker, const OutputName& name, char* path, size_t capacity);

// Built and turned into a path at once: without claiming (make_), and claimed (claim_).
int make_output_path(const Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                     size_t capacity);
int claim_output_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity);
int claim_raw_output_path(Worker& worker, const char* file_name, const char* more_extension, char* path, size_t capacity);

// Forgets the names taken: at the start of every job (files of earlier jobs are replaced).
void output_names_clear();

// Three characters for 0 to 3,599 ("000" ... "999", "A00" ... "Z99"), decimal digits from 3,600 on,
// nothing for a negative index. Returns the characters written (at most 11 plus the terminator).
int make_index_text(int picture_index, char* text);
