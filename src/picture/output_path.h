// The name of every output file: the output folder, the member's name, a picture index, an extension.
#pragma once

#include <cstddef>

struct Worker;

// Writes program_directory + the worker's member.folder (when workspace.keep_folders is set, each made safe)
// + base_name + index text + extension into path. The name part is made
// safe: base_name's code page 932 bytes become UTF-8, and it cannot leave the output folder or name
// a device. Returns 0, or -1 when it does not fit.
int make_output_path(const Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                     size_t capacity);

// The path of a file this job is about to write: make_output_path's, unless an earlier file of this
// job took that name (in any ASCII case); then "~2", "~3", ... goes before the extension, the first
// that no file of this job has. The name counts as taken from here on, and goes into the worker's
// member_facts when the job describes. 0, or -1 when it does not fit.
int claim_output_path(Worker& worker, const char* base_name, int picture_index, const char* extension, char* path,
                      size_t capacity);

// The same for a member written as it is (make_raw_output_path names it without claiming): file_name is its name on the disc as UTF-8 (safe already,
// see member_name_to_utf8), more_extension goes after its own (".unpacked"), "~N" before both.
int make_raw_output_path(const Worker& worker, const char* file_name, const char* more_extension, char* path,
                         size_t capacity);
int claim_raw_output_path(Worker& worker, const char* file_name, const char* more_extension, char* path, size_t capacity);

// Forgets the names taken: at the start of every job (files of earlier jobs are replaced).
void output_names_clear();

// Three characters for 0 to 3,599 ("000" ... "999", "A00" ... "Z99"), decimal digits from 3,600 on,
// nothing for a negative index. Returns the characters written (at most 11 plus the terminator).
int make_index_text(int picture_index, char* text);
