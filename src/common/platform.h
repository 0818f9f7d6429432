// What the core asks of the operating system: files, memory and the worker's messages.
// platform_win32.cpp and platform_posix.cpp implement it; nothing else in the core includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A platform file handle; -1 is the invalid handle value on both platforms.
using PlatformFile = intptr_t;
constexpr PlatformFile INVALID_FILE = -1;

// The source disc image, read only and shared for reading. Paths are UTF-8. Only a regular file is
// opened, and never by waiting (a FIFO or a device is refused at once); when it is refused, reason (if
// given) says why in a few words: "no such file", "is a folder", "is not a regular file", ...
PlatformFile platform_open_source(const char* path, const char** reason = nullptr);
void platform_close_file(PlatformFile file);
// The whole size in bytes, or -1 when it cannot be had.
int64_t platform_file_size(PlatformFile file);
// Each returns 0, or -1 when the seek fails or fewer than all bytes arrive.
int platform_seek(PlatformFile file, uint64_t offset);
int platform_read(PlatformFile file, void* destination, size_t bytes);
// Reads bytes from offset on, whatever the file position: several threads may read one file so at
// once. 0, or -1 when fewer than all bytes arrive. On Windows it moves the file position (the handle
// is synchronous), so no seek and read of that file may run beside it.
int platform_read_at(PlatformFile file, uint64_t offset, void* destination, size_t bytes);

// A new file to write, created only where no file, folder or link of that name is: never through a
// link. INVALID_FILE when it cannot be.
PlatformFile platform_create_new_file(const char* path);
// 0, or -1 when not every byte was written.
int platform_write_file(PlatformFile file, const void* data, size_t bytes);
// Writes bytes over those of a file being written from offset on (within what it holds already); the
// next platform_write_file still goes to the end. 0, or -1.
int platform_write_at(PlatformFile file, uint64_t offset, const void* data, size_t bytes);
// Closes a file that was written; -1 when the system says its data may not all have arrived.
int platform_finish_file(PlatformFile file);
// For a file being written that will replace the regular file at path, when there is one: ext4 writes
// the new file's data in the rename over an existing file, and frees the old one's blocks there
// (discards included), on the renaming thread, which for the parallel job is the one that commits
// every member. This starts writing file's data out without waiting, and returns a handle to the old
// file that keeps its blocks until it is closed, by whichever thread closes it. INVALID_FILE when there
// is no such file, and on Windows, where an open file cannot be replaced.
PlatformFile platform_prepare_replace(PlatformFile file, const char* path);
// Gives the file at from the name to, replacing a file or a link of that name (the link itself,
// never what it points to). 0, or -1.
int platform_replace_file(const char* from, const char* to);
void platform_remove_file(const char* path);

// Copies size bytes of source, from its start, to the end of destination (a file being written):
// within the kernel, or as a reflink, where the system offers it (copy_file_range), otherwise in
// pieces through memory. 0, or -1 when not every byte was copied.
int platform_copy_file_bytes(PlatformFile source, PlatformFile destination, uint64_t size);
// Whether the paths name one file (the same device and file number, or on Windows the same volume
// and file ID), through links and other names: 1, 0 when not (or when either is missing), -1 when
// that cannot be told.
int platform_same_file(const char* a, const char* b);
// Whether the last part of path is a symbolic link (or on Windows a reparse point), not followed.
bool platform_is_link(const char* path);
// Whether something (a file, a folder, a link) has that name.
bool platform_path_exists(const char* path);

// Each name in a folder (UTF-8, without the folder) handed to visit; false when it cannot be read.
using FolderVisitor = void (*)(const char* name, void* context);
bool platform_list_folder(const char* folder, FolderVisitor visit, void* context);
// This process's id, and whether a process of that id runs on this machine.
uint32_t platform_process_id();
bool platform_process_alive(uint32_t id);

// How many processors this process may run on: those its CPU affinity allows (sched_getaffinity,
// GetProcessAffinityMask), fewer when a quota grants it less time than that (a Linux cgroup's
// cpu.max, its own or one above it; a Windows job object's hard cap); 1 at least.
int platform_processor_count();
// Processors, fewer when a quota of quota microseconds (or parts) of processor time in each period of
// that many grants less than their time: the quota's share of a period, rounded up, 1 at least.
// Used by the platform files.
int processors_within_quota(int processors, uint64_t quota, uint64_t period);
// Lowers the calling thread's scheduling priority below the process's: a worker of a parallel job,
// so the thread that commits its members in walk order never waits behind the workers for a core.
void platform_lower_thread_priority();

// The command line's interrupt (POSIX: SIGINT, SIGTERM, SIGHUP), taken by a thread of its own, so
// every thread started after this call leaves those signals to it. The first asks the job to stop
// (workspace.stop_requested), as the stop button does: the job ends at its next safe point and the
// files being written go. A second ends the process at once, as interrupted, after removing every
// file registered by platform_create_removed_on_interrupt, however many. Without
// platform_catch_interrupt, or on Windows, an interrupt leaves them, and the next job in that folder
// removes them (see output_begin_job).
void platform_catch_interrupt();
// A new file, as platform_create_new_file makes it, that an interrupt removes (its path is copied):
// whenever it exists an interrupt finds it. *slot: what platform_forget_on_interrupt takes once the
// file has its final name or is gone; -1 when it is not registered (on Windows, or with no memory
// left for the path: the file is then left to the next job). On failure the system's reason stays
// for platform_error_text.
PlatformFile platform_create_removed_on_interrupt(const char* path, int* slot);
void platform_forget_on_interrupt(int slot);

// Failure injection for tests and fuzzing: the call of that kind after `successes` more successful
// ones fails, once, as a full disc, exhausted memory or a bad sector would; -1 disarms it.
enum PlatformFault : int {
    FAULT_CREATE,  // platform_create_new_file
    FAULT_WRITE,   // platform_write_file
    FAULT_FINISH,  // platform_finish_file
    FAULT_REPLACE, // platform_replace_file
    FAULT_ALLOC,   // platform_alloc, platform_alloc_zeroed
    FAULT_READ,    // platform_read_at, as a read error of the disc
    FAULT_KINDS
};
void platform_inject_fault(PlatformFault kind, int successes);
void platform_clear_faults();
// Used by the platform files: true when an injected failure of that kind is due now.
bool platform_fault_due(PlatformFault kind);

// Makes one folder; 0 when it was made or is there already (a link to a folder counts only with
// follow_link), -1 otherwise.
int platform_make_folder(const char* path, bool follow_link);

// The system's reason, in a few words, for the last platform call that failed ("No such file or
// directory", "Permission denied"), UTF-8, without a full stop. Ask at once: later calls change it.
void platform_error_text(char* text, size_t capacity);
// Whether the last platform call that failed was refused for the length of a name or a path
// ("File name too long"): a fault of one member's name, not of the output folder.
bool platform_name_refused();

// Zero-filled memory that stays in place until freed.
void* platform_alloc_zeroed(size_t bytes);
// Memory that stays in place until freed, its bytes left as they are: for scratch the caller fills
// entirely before reading it. nullptr when it cannot be had.
void* platform_alloc(size_t bytes);
void platform_free(void* block);

// One character of code page 932 (length 1 or 2 bytes, the whole character) as a Unicode code point;
// 0, or -1 when those bytes are not a character of the code page.
int platform_decode_cp932(const uint8_t* bytes, size_t length, uint32_t* code_point);

// The running executable's full path (UTF-8); false when it does not fit.
bool platform_executable_path(char* path, size_t capacity);
// Is c a separator that ends the directory part of a path here?
bool platform_is_separator(char c);
