// Buffered writing of the one output file, and the PNG writer's stream, with honest results.
#include "common/output_file.h"

#include <cstring>

#include "common/platform.h"
#include "common/workspace.h"

namespace {

// Whole 64 KiB pieces reach the system, so a BMP is not hundreds of small writes.
constexpr size_t OUTPUT_CHUNK_BYTES = 64 * 1024;

uint8_t output_chunk[OUTPUT_CHUNK_BYTES];
size_t output_chunk_used = 0;
bool output_failed = false;
char output_path[PATH_CAPACITY];
char stream_path[PATH_CAPACITY];

int output_flush() {
    if (output_chunk_used == 0)
        return 0;
    int result = platform_write_file(workspace.output_file, output_chunk, output_chunk_used);
    output_chunk_used = 0;
    return result;
}

bool copy_path(char* destination, const char* path) {
    size_t length = strlen(path);
    if (length >= PATH_CAPACITY)
        return false;
    memcpy(destination, path, length + 1);
    return true;
}

}  // namespace

int output_create(const char* path) {
    if (workspace.stop_requested || !copy_path(output_path, path))
        return -1;
    workspace.output_file = platform_create_file(path);
    if (workspace.output_file == INVALID_FILE)
        return -1;
    output_chunk_used = 0;
    output_failed = false;
    return 0;
}

int output_write(const void* data, size_t bytes) {
    if (output_failed || workspace.stop_requested || workspace.output_file == INVALID_FILE) {
        output_failed = true;
        return -1;
    }
    const uint8_t* from = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        size_t room = OUTPUT_CHUNK_BYTES - output_chunk_used;
        size_t take = bytes < room ? bytes : room;
        memcpy(output_chunk + output_chunk_used, from, take);
        output_chunk_used += take;
        from += take;
        bytes -= take;
        if (output_chunk_used == OUTPUT_CHUNK_BYTES && output_flush() < 0) {
            output_failed = true;
            return -1;
        }
    }
    return 0;
}

int output_close(bool failed) {
    if (workspace.output_file == INVALID_FILE)
        return -1;
    bool stopped = workspace.stop_requested;
    // What was written before a stop still reaches the file.
    if (output_flush() < 0)
        output_failed = true;
    platform_close_file(workspace.output_file);
    workspace.output_file = INVALID_FILE;
    bool whole = !failed && !output_failed && !stopped;
    if (whole) {
        workspace.files_written++;
        return 0;
    }
    if (!stopped)
        platform_remove_file(output_path);
    return -1;
}

FILE* output_open_stream(const char* path) {
    if (workspace.stop_requested || !copy_path(stream_path, path))
        return nullptr;
    workspace.png_file = platform_open_stream(path);
    return workspace.png_file;
}

int output_close_stream(bool failed) {
    FILE* stream = workspace.png_file;
    if (stream == nullptr)
        return -1;
    workspace.png_file = nullptr;
    bool stopped = workspace.stop_requested;
    bool written = fflush(stream) == 0 && !ferror(stream);
    bool closed = fclose(stream) == 0;
    if (!failed && written && closed && !stopped) {
        workspace.files_written++;
        return 0;
    }
    if (!stopped)
        platform_remove_file(stream_path);
    return -1;
}

void output_abandon() {
    if (workspace.output_file != INVALID_FILE) {
        output_flush();
        platform_close_file(workspace.output_file);
        workspace.output_file = INVALID_FILE;
    }
    if (workspace.png_file != nullptr) {
        fclose(workspace.png_file);
        workspace.png_file = nullptr;
    }
}
