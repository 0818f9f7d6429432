// The platform module on POSIX systems: file descriptors, calloc and malloc, and messages to the front end.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"

namespace {
MessageReceiver message_receiver = nullptr;
}

PlatformFile platform_open_source(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return INVALID_FILE;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return INVALID_FILE;
    }
    return fd;
}

void platform_close_file(PlatformFile file) {
    if (file != INVALID_FILE)
        close(static_cast<int>(file));
}

int64_t platform_file_size(PlatformFile file) {
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0)
        return -1;
    return info.st_size;
}

int platform_seek(PlatformFile file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return -1;
    return lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

int platform_read(PlatformFile file, void* destination, size_t bytes) {
    char* to = static_cast<char*>(destination);
    while (bytes > 0) {
        ssize_t got = read(static_cast<int>(file), to, bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        to += got;
        bytes -= static_cast<size_t>(got);
    }
    return 0;
}

PlatformFile platform_create_file(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? INVALID_FILE : fd;
}

int platform_write_file(PlatformFile file, const void* data, size_t bytes) {
    const char* from = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t put = write(static_cast<int>(file), from, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        from += put;
        bytes -= static_cast<size_t>(put);
    }
    return 0;
}

void platform_remove_file(const char* path) {
    unlink(path);
}

FILE* platform_open_stream(const char* path) {
    return fopen(path, "wb");
}

void* platform_alloc_zeroed(size_t bytes) {
    return calloc(1, bytes);
}

void* platform_alloc(size_t bytes) {
    return malloc(bytes);
}

void platform_free(void* block) {
    free(block);
}

bool platform_executable_path(char* path, size_t capacity) {
    ssize_t length = readlink("/proc/self/exe", path, capacity);
    if (length <= 0 || static_cast<size_t>(length) >= capacity)
        return false;
    path[length] = '\0';
    return true;
}

bool platform_is_separator(char c) {
    return c == '/';
}

void platform_set_message_receiver(MessageReceiver receiver) {
    message_receiver = receiver;
}

void platform_send_message(void* window, unsigned message, uint32_t param) {
    if (message_receiver != nullptr && !workspace.stop_requested)
        message_receiver(window, message, param);
}

int platform_decode_cp932(const uint8_t* bytes, size_t length, uint32_t* code_point) {
    // One converter for each thread, closed with it; a character is converted whole, so no state is
    // left pending between calls.
    struct Converter {
        iconv_t handle = iconv_open("UTF-32LE", "CP932");
        ~Converter() {
            if (handle != reinterpret_cast<iconv_t>(-1))
                iconv_close(handle);
        }
    };
    thread_local Converter cp932;
    iconv_t converter = cp932.handle;
    if (converter == reinterpret_cast<iconv_t>(-1) || length == 0 || length > 2)
        return -1;
    char in[2];
    memcpy(in, bytes, length);
    unsigned char out[8];
    char* in_at = in;
    size_t in_left = length;
    char* out_at = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) || in_left != 0 ||
        sizeof out - out_left != 4)
        return -1;
    *code_point = static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 |
                  static_cast<uint32_t>(out[2]) << 16 | static_cast<uint32_t>(out[3]) << 24;
    return 0;
}
