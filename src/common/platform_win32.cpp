// The platform module on Windows: KERNEL32 files and memory, USER32's SendMessage, UTF-8 paths.
#include <windows.h>

#include <cstdio>

#include "common/platform.h"

namespace {

MessageReceiver message_receiver = nullptr;

// Paths travel through the core as UTF-8 and reach the system as UTF-16, so any folder works.
bool to_wide(const char* text, wchar_t* wide, int capacity) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, capacity) > 0;
}

HANDLE as_handle(PlatformFile file) {
    return reinterpret_cast<HANDLE>(file);
}

PlatformFile as_file(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? INVALID_FILE : reinterpret_cast<PlatformFile>(handle);
}

}  // namespace

PlatformFile platform_open_source(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY))
        return INVALID_FILE;
    return as_file(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

void platform_close_file(PlatformFile file) {
    if (file != INVALID_FILE)
        CloseHandle(as_handle(file));
}

int64_t platform_file_size(PlatformFile file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(as_handle(file), &size))
        return -1;
    return size.QuadPart;
}

int platform_seek(PlatformFile file, uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(as_handle(file), distance, nullptr, FILE_BEGIN) ? 0 : -1;
}

int platform_read(PlatformFile file, void* destination, size_t bytes) {
    char* to = static_cast<char*>(destination);
    while (bytes > 0) {
        DWORD ask = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
        DWORD got = 0;
        if (!ReadFile(as_handle(file), to, ask, &got, nullptr) || got == 0)
            return -1;
        to += got;
        bytes -= got;
    }
    return 0;
}

PlatformFile platform_create_file(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY))
        return INVALID_FILE;
    return as_file(CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

int platform_write_file(PlatformFile file, const void* data, size_t bytes) {
    const char* from = static_cast<const char*>(data);
    while (bytes > 0) {
        DWORD ask = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
        DWORD put = 0;
        if (!WriteFile(as_handle(file), from, ask, &put, nullptr) || put == 0)
            return -1;
        from += put;
        bytes -= put;
    }
    return 0;
}

void platform_remove_file(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (to_wide(path, wide, PATH_CAPACITY))
        DeleteFileW(wide);
}

FILE* platform_open_stream(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY))
        return nullptr;
    return _wfopen(wide, L"wb");
}

void* platform_alloc_zeroed(size_t bytes) {
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
}

void* platform_alloc(size_t bytes) {
    return GlobalAlloc(GMEM_FIXED, bytes);
}

void platform_free(void* block) {
    if (block != nullptr)
        GlobalFree(block);
}

bool platform_executable_path(char* path, size_t capacity) {
    wchar_t wide[PATH_CAPACITY];
    DWORD length = GetModuleFileNameW(nullptr, wide, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY)
        return false;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, static_cast<int>(capacity), nullptr, nullptr);
    return bytes > 0;
}

bool platform_is_separator(char c) {
    return c == '\\' || c == ':';
}

void platform_set_message_receiver(MessageReceiver receiver) {
    message_receiver = receiver;
}

void platform_send_message(void* window, unsigned message, uint32_t param) {
    if (workspace.stop_requested)
        return;
    if (message_receiver != nullptr)
        message_receiver(window, message, param);
    else if (window != nullptr)
        SendMessageW(static_cast<HWND>(window), message, param, 0);
}

int platform_decode_cp932(const uint8_t* bytes, size_t length, uint32_t* code_point) {
    if (length == 0 || length > 2)
        return -1;
    wchar_t wide[2];
    const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(length), wide, 2);
    if (units != 1)
        return -1;  // code page 932 has no character outside the basic plane
    *code_point = wide[0];
    return 0;
}
