// The platform module on POSIX systems: file descriptors, calloc and malloc, and messages to the front end.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"

namespace {

MessageReceiver message_receiver = nullptr;

// The files an interrupt removes: a slot is armed only once its path is whole, so the handler never
// reads one being written. Enough for the file each worker writes and the files that wait for their
// member's turn in a parallel job.
constexpr int INTERRUPT_SLOTS = 256;
enum InterruptSlot : int { SLOT_FREE, SLOT_FILLING, SLOT_ARMED };
char interrupt_paths[INTERRUPT_SLOTS][PATH_CAPACITY];
std::atomic<int> interrupt_slots[INTERRUPT_SLOTS];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the interrupt handler touches these");

void on_interrupt(int signal_number) {
    if (!workspace.stop_requested.exchange(true))
        return;  // the job stops at its next safe point
    for (int i = 0; i < INTERRUPT_SLOTS; i++)
        if (interrupt_slots[i].load() == SLOT_ARMED)
            unlink(interrupt_paths[i]);
    // Ends as the signal would have ended it.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// The system's own words where the system refuses the file; ours where it is no file to read.
const char* open_problem(int error) {
    switch (error) {
    case EISDIR: return "is a folder";
    case ENXIO:
    case ELOOP: return "is not a regular file";
    default: return strerror(error);
    }
}

}  // namespace

PlatformFile platform_open_source(const char* path, const char** reason) {
    const char* ignored;
    const char*& problem = reason != nullptr ? *reason : ignored;
    // O_NONBLOCK: opening a FIFO does not wait for a writer; its type is refused just after.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = open_problem(errno);
        return INVALID_FILE;
    }
    struct stat info;
    bool stated = fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        problem = !stated ? strerror(errno) : S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
        close(fd);
        return INVALID_FILE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    problem = nullptr;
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

int platform_read_at(PlatformFile file, uint64_t offset, void* destination, size_t bytes) {
    char* to = static_cast<char*>(destination);
    while (bytes > 0) {
        if (offset > static_cast<uint64_t>(INT64_MAX))
            return -1;
        ssize_t got = pread(static_cast<int>(file), to, bytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        to += got;
        offset += static_cast<uint64_t>(got);
        bytes -= static_cast<size_t>(got);
    }
    return 0;
}

PlatformFile platform_create_new_file(const char* path) {
    if (platform_fault_due(FAULT_CREATE))
        return INVALID_FILE;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? INVALID_FILE : fd;
}

int platform_write_file(PlatformFile file, const void* data, size_t bytes) {
    if (platform_fault_due(FAULT_WRITE))
        return -1;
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

int platform_finish_file(PlatformFile file) {
    bool injected = platform_fault_due(FAULT_FINISH);
    // A close interrupted by a signal has still closed the descriptor; its data is not known to be safe.
    bool closed = close(static_cast<int>(file)) == 0;
    return closed && !injected ? 0 : -1;
}

PlatformFile platform_prepare_replace(PlatformFile file, const char* path) {
    struct stat status;
    if (lstat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return INVALID_FILE;
#ifdef __linux__
    sync_file_range(static_cast<int>(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
    const int old = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return old < 0 ? INVALID_FILE : old;
}

int platform_replace_file(const char* from, const char* to) {
    if (platform_fault_due(FAULT_REPLACE))
        return -1;
    return rename(from, to) == 0 ? 0 : -1;
}

void platform_remove_file(const char* path) {
    unlink(path);
}

int platform_make_folder(const char* path, bool follow_link) {
    if (mkdir(path, 0777) == 0)
        return 0;
    const int error = errno;
    struct stat info;
    if ((follow_link ? stat(path, &info) : lstat(path, &info)) == 0 && S_ISDIR(info.st_mode))
        return 0;
    errno = error == EEXIST ? ENOTDIR : error;
    return -1;
}

void platform_error_text(char* text, size_t capacity) {
    snprintf(text, capacity, "%s", strerror(errno));
}

bool platform_list_folder(const char* folder, FolderVisitor visit, void* context) {
    DIR* listing = opendir(folder[0] == '\0' ? "." : folder);
    if (listing == nullptr)
        return false;
    while (const dirent* entry = readdir(listing))
        visit(entry->d_name, context);
    closedir(listing);
    return true;
}

uint32_t platform_process_id() {
    return static_cast<uint32_t>(getpid());
}

bool platform_process_alive(uint32_t id) {
    if (id == 0 || id > static_cast<uint32_t>(INT32_MAX))
        return false;
    // EPERM: it runs, under another user.
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

void platform_catch_interrupt() {
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

int platform_remove_on_interrupt(const char* path) {
    if (path == nullptr || strlen(path) >= PATH_CAPACITY)
        return -1;
    for (int i = 0; i < INTERRUPT_SLOTS; i++) {
        int expected = SLOT_FREE;
        if (interrupt_slots[i].compare_exchange_strong(expected, SLOT_FILLING)) {
            strcpy(interrupt_paths[i], path);
            interrupt_slots[i].store(SLOT_ARMED);
            return i;
        }
    }
    return -1;
}

void platform_forget_on_interrupt(int slot) {
    if (slot >= 0 && slot < INTERRUPT_SLOTS)
        interrupt_slots[slot].store(SLOT_FREE);
}

void* platform_alloc_zeroed(size_t bytes) {
    return platform_fault_due(FAULT_ALLOC) ? nullptr : calloc(1, bytes);
}

void* platform_alloc(size_t bytes) {
    return platform_fault_due(FAULT_ALLOC) ? nullptr : malloc(bytes);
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
