// The platform module on Windows: KERNEL32 files and memory, USER32's SendMessage, UTF-8 paths.
#include <windows.h>

#include <cstdio>

#include "common/platform.h"
#include "common/workspace.h"

namespace {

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

// The reasons people meet most, in the words the POSIX build uses, so both builds say the same.
struct ErrorText {
    DWORD code;
    const char* text;
};
constexpr ErrorText ERROR_TEXTS[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_INVALID_DRIVE, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_SHARING_VIOLATION, "Permission denied"},
    {ERROR_DIRECTORY, "Not a directory"},
    {ERROR_ALREADY_EXISTS, "File exists"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device"},
    {ERROR_INVALID_NAME, "Invalid argument"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
    {ERROR_WRITE_PROTECT, "Read-only file system"},
};

// The table's text for a code, or nullptr.
const char* system_error_text(DWORD code) {
    for (const ErrorText& known : ERROR_TEXTS)
        if (known.code == code)
            return known.text;
    return nullptr;
}

}  // namespace

PlatformFile platform_open_source(const char* path, const char** reason) {
    const char* ignored;
    const char*& problem = reason != nullptr ? *reason : ignored;
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY)) {
        problem = system_error_text(ERROR_INVALID_NAME);
        return INVALID_FILE;
    }
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = "is a folder";
        return INVALID_FILE;
    }
    HANDLE handle = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // The system's reason, in the words the POSIX build uses.
        problem = system_error_text(error) != nullptr ? system_error_text(error) : "cannot be opened";
        return INVALID_FILE;
    }
    // A console, a pipe or a port opens like a file but is not one.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        problem = "is not a regular file";
        return INVALID_FILE;
    }
    problem = nullptr;
    return as_file(handle);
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

// Where a read or write on a synchronous handle starts.
static OVERLAPPED overlapped_at(uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

int platform_read_at(PlatformFile file, uint64_t offset, void* destination, size_t bytes) {
    if (platform_fault_due(FAULT_READ))
        return -1;
    char* to = static_cast<char*>(destination);
    while (bytes > 0) {
        DWORD ask = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
        DWORD got = 0;
        // On a synchronous handle the read starts at the offset given and returns once done.
        OVERLAPPED at = overlapped_at(offset);
        if (!ReadFile(as_handle(file), to, ask, &got, &at) || got == 0)
            return -1;
        to += got;
        offset += got;
        bytes -= got;
    }
    return 0;
}

PlatformFile platform_prepare_replace(PlatformFile /*file*/, const char* /*path*/) {
    return INVALID_FILE;
}

PlatformFile platform_create_new_file(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (platform_fault_due(FAULT_CREATE) || !to_wide(path, wide, PATH_CAPACITY))
        return INVALID_FILE;
    // CREATE_NEW fails on any existing name, a link included; nothing is opened through one.
    // Not shared for deleting: a later job's clean-up cannot remove it while it is written.
    return as_file(CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

int platform_write_file(PlatformFile file, const void* data, size_t bytes) {
    if (platform_fault_due(FAULT_WRITE))
        return -1;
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

int platform_copy_file_bytes(PlatformFile source, PlatformFile destination, uint64_t size) {
    if (platform_fault_due(FAULT_WRITE))
        return -1;
    constexpr DWORD PIECE = 1 << 20;
    char* piece = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, PIECE));
    if (piece == nullptr)
        return -1;
    uint64_t offset = 0;
    int result = 0;
    while (offset < size && result == 0) {
        const DWORD take = size - offset > PIECE ? PIECE : static_cast<DWORD>(size - offset);
        DWORD got = 0;
        OVERLAPPED at = overlapped_at(offset);
        if (!ReadFile(as_handle(source), piece, take, &got, &at) || got == 0 ||
            platform_write_file(destination, piece, got) < 0)
            result = -1;
        offset += got;
    }
    HeapFree(GetProcessHeap(), 0, piece);
    return result;
}

namespace {

// The volume and file ID of the file at path; false when it cannot be opened.
bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION& info, DWORD& error) {
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY)) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    error = known ? 0 : GetLastError();
    CloseHandle(handle);
    return known;
}

}  // namespace

int platform_same_file(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    DWORD error = 0;
    if (!file_identity(a, first, error) || !file_identity(b, second, error))
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
                   first.nFileIndexLow == second.nFileIndexLow
               ? 1
               : 0;
}

bool platform_is_link(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY))
        return false;
    const DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool platform_path_exists(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    return to_wide(path, wide, PATH_CAPACITY) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

int platform_write_at(PlatformFile file, uint64_t offset, const void* data, size_t bytes) {
    if (platform_fault_due(FAULT_WRITE))
        return -1;
    const char* from = static_cast<const char*>(data);
    while (bytes > 0) {
        DWORD ask = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
        DWORD put = 0;
        // On a synchronous handle the write starts at the offset given and moves the file position.
        OVERLAPPED at = overlapped_at(offset);
        if (!WriteFile(as_handle(file), from, ask, &put, &at) || put == 0)
            return -1;
        from += put;
        offset += put;
        bytes -= put;
    }
    // Later writes go on at the end again.
    LARGE_INTEGER none = {};
    return SetFilePointerEx(as_handle(file), none, nullptr, FILE_END) ? 0 : -1;
}

int platform_finish_file(PlatformFile file) {
    bool injected = platform_fault_due(FAULT_FINISH);
    bool closed = CloseHandle(as_handle(file)) != 0;
    return closed && !injected ? 0 : -1;
}

// How often, and how far apart, a replace refused for a moment is tried again.
constexpr int REPLACE_ATTEMPTS = 20;
constexpr DWORD REPLACE_PAUSE_MS = 10;

int platform_replace_file(const char* from, const char* to) {
    wchar_t wide_from[PATH_CAPACITY];
    wchar_t wide_to[PATH_CAPACITY];
    if (platform_fault_due(FAULT_REPLACE) || !to_wide(from, wide_from, PATH_CAPACITY) ||
        !to_wide(to, wide_to, PATH_CAPACITY))
        return -1;
    // A link of that name is replaced itself, never what it points to. Another program replacing or
    // reading the same name that moment makes Windows refuse for a while: tried again, briefly.
    for (int attempt = 0;; attempt++) {
        if (MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING))
            return 0;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= REPLACE_ATTEMPTS)
            return -1;
        Sleep(REPLACE_PAUSE_MS);
    }
}

void platform_remove_file(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    if (to_wide(path, wide, PATH_CAPACITY))
        DeleteFileW(wide);
}

int platform_make_folder(const char* path, bool follow_link) {
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(path, wide, PATH_CAPACITY)) {
        SetLastError(ERROR_INVALID_NAME);
        return -1;
    }
    if (CreateDirectoryW(wide, nullptr))
        return 0;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide);
    const bool link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && (follow_link || !link))
        return 0;
    SetLastError(error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
    return -1;
}

void platform_error_text(char* text, size_t capacity) {
    const DWORD code = GetLastError();
    if (const char* known = system_error_text(code)) {
        snprintf(text, capacity, "%s", known);
        return;
    }
    wchar_t wide[256];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, wide,
                                  256, nullptr);
    while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L'.'))
        length--;
    int bytes = length == 0 ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text,
                                                  static_cast<int>(capacity) - 1, nullptr, nullptr);
    if (bytes <= 0) {
        snprintf(text, capacity, "system error %lu", static_cast<unsigned long>(code));
        return;
    }
    text[bytes] = '\0';
}

bool platform_name_refused() {
    const DWORD code = GetLastError();
    return code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_INVALID_NAME;
}

bool platform_list_folder(const char* folder, FolderVisitor visit, void* context) {
    char pattern[PATH_CAPACITY];
    if (snprintf(pattern, sizeof pattern, "%s*", folder) >= static_cast<int>(sizeof pattern))
        return false;
    wchar_t wide[PATH_CAPACITY];
    if (!to_wide(pattern, wide, PATH_CAPACITY))
        return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        char name[PATH_CAPACITY];
        if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr) > 0)
            visit(name, context);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

uint32_t platform_process_id() {
    return GetCurrentProcessId();
}

bool platform_process_alive(uint32_t id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// A temporary file a Ctrl-C leaves is removed by the next job in its folder.
void platform_catch_interrupt() {}

PlatformFile platform_create_removed_on_interrupt(const char* path, int* slot) {
    *slot = -1;
    return platform_create_new_file(path);
}

void platform_forget_on_interrupt(int /*slot*/) {}

void* platform_alloc_zeroed(size_t bytes) {
    return platform_fault_due(FAULT_ALLOC) ? nullptr : GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
}

void* platform_alloc(size_t bytes) {
    return platform_fault_due(FAULT_ALLOC) ? nullptr : GlobalAlloc(GMEM_FIXED, bytes);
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
