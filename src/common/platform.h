// What the core asks of the operating system: files, memory and the worker's messages.
// platform_win32.cpp and platform_posix.cpp implement it; nothing else in the core includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/workspace.h"

// The source disc image, read only and shared for reading. Paths are UTF-8.
PlatformFile platform_open_source(const char* path);
void platform_close_file(PlatformFile file);
// The whole size in bytes, or -1 when it cannot be had.
int64_t platform_file_size(PlatformFile file);
// Each returns 0, or -1 when the seek fails or fewer than all bytes arrive.
int platform_seek(PlatformFile file, uint64_t offset);
int platform_read(PlatformFile file, void* destination, size_t bytes);

// A file to write, created empty (replacing one of that name); INVALID_FILE when it cannot be.
PlatformFile platform_create_file(const char* path);
// 0, or -1 when not every byte was written.
int platform_write_file(PlatformFile file, const void* data, size_t bytes);
void platform_remove_file(const char* path);

// A standard I/O stream for libpng, mode "wb"; nullptr when it cannot be opened.
FILE* platform_open_stream(const char* path);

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

// The worker's synchronous messages. A receiver installed by the front end gets them (the command
// line, the tests); without one, the Windows build sends them to the window with SendMessage.
// Nothing is sent once a stop is requested.
using MessageReceiver = void (*)(void* window, unsigned message, uint32_t param);
void platform_set_message_receiver(MessageReceiver receiver);
void platform_send_message(void* window, unsigned message, uint32_t param);
