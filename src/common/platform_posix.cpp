// The platform module on POSIX systems: file descriptors, calloc and malloc, and messages to the front end.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "common/workspace.h"

namespace {

// The files an interrupt removes, each in the slot it was registered in ("" when the slot is free).
// No signal handler touches them: the interrupts are taken by a thread of their own (sigwait), which
// reads the paths under the lock every registration takes, so it never meets one half written, and
// the table grows with the files held.
struct InterruptFiles {
    std::mutex lock;
    std::vector<std::string> paths;
    std::vector<int> free_slots;
    // Registered files whose creation is under way: the sweep waits for them, so a file is either
    // not yet made when the sweep begins (and then never is) or made and removed.
    std::atomic<int> creating = 0;
};

// Made once and never destroyed: the interrupt thread may still use it while the process exits.
InterruptFiles& interrupt_files() {
    static InterruptFiles* files = new InterruptFiles;
    return *files;
}

// The slot path is now kept in; -1 when there is no memory for it (the file is left to the next job).
int take_slot(InterruptFiles& files, const char* path) {
    try {
        int slot;
        if (!files.free_slots.empty()) {
            slot = files.free_slots.back();
            files.paths[static_cast<size_t>(slot)] = path;
            files.free_slots.pop_back();
        } else {
            files.paths.emplace_back(path);
            slot = static_cast<int>(files.paths.size() - 1);
        }
        return slot;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void free_slot(InterruptFiles& files, int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= files.paths.size() || files.paths[static_cast<size_t>(slot)].empty())
        return;
    files.paths[static_cast<size_t>(slot)].clear();  // its memory stays for the next
    try {
        files.free_slots.push_back(slot);
    } catch (const std::bad_alloc&) {
        // The slot is lost for reuse, not its file.
    }
}

// SIGPIPE among them: one sent to the process stops the job as SIGINT does. One that a write to a
// pipe whose reader has gone raises stays blocked in the writing thread, whose write fails with EPIPE
// (the command line then stops the job too).
const int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t interrupt_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : INTERRUPT_SIGNALS)
        sigaddset(&set, signal_number);
    return set;
}

// The second interrupt: every registered file goes, and the process ends as the signal ends it. The
// lock stays taken, so no file is registered (nor made) after the sweep.
[[noreturn]] void remove_files_and_end(int signal_number) {
    InterruptFiles& files = interrupt_files();
    files.lock.lock();
    // A creation takes microseconds; a file system that hangs is given two seconds.
    for (int waited = 0; files.creating.load() > 0 && waited < 2000; waited++)
        usleep(1000);
    for (const std::string& path : files.paths)
        if (!path.empty())
            unlink(path.c_str());
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);  // not reached: the signal ends the process
}

// Never runs (the signals stay blocked in every thread); it only replaces an inherited "ignore", so
// that the interrupts of a program started in the background still reach sigwait.
void interrupt_taken_by_thread(int) {}

// The interrupt thread: the first interrupt asks the job to stop (it stops at its next safe point),
// the second removes the files and ends the process.
void take_interrupts(sigset_t set) {
    for (;;) {
        int signal_number = 0;
        if (sigwait(&set, &signal_number) != 0)
            continue;
        if (workspace.stop_requested.exchange(true))
            remove_files_and_end(signal_number);
    }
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
    if (platform_fault_due(FAULT_READ))
        return -1;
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

int platform_copy_file_bytes(PlatformFile source, PlatformFile destination, uint64_t size) {
    if (platform_fault_due(FAULT_WRITE))
        return -1;
    const int from = static_cast<int>(source);
    const int to = static_cast<int>(destination);
    loff_t in = 0;
    uint64_t left = size;
    bool kernel = true;
    while (left > 0 && kernel) {
        const size_t ask = left > (size_t{1} << 30) ? size_t{1} << 30 : static_cast<size_t>(left);
        const ssize_t copied = copy_file_range(from, &in, to, nullptr, ask, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0) {
            kernel = false;  // not offered here (another file system, an old kernel): through memory
            break;
        }
        left -= static_cast<uint64_t>(copied);
    }
    if (left == 0)
        return 0;
    constexpr size_t PIECE = 1 << 20;
    std::vector<char> piece(PIECE);
    while (left > 0) {
        const size_t take = left > PIECE ? PIECE : static_cast<size_t>(left);
        const ssize_t got = pread(from, piece.data(), take, static_cast<off_t>(in));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || platform_write_file(destination, piece.data(), static_cast<size_t>(got)) < 0)
            return -1;
        in += got;
        left -= static_cast<uint64_t>(got);
    }
    return 0;
}

int platform_same_file(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    if (stat(a, &first) != 0 || stat(b, &second) != 0)
        return errno == ENOENT ? 0 : -1;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino ? 1 : 0;
}

bool platform_is_link(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool platform_path_exists(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

int platform_write_at(PlatformFile file, uint64_t offset, const void* data, size_t bytes) {
    if (platform_fault_due(FAULT_WRITE))
        return -1;
    const char* from = static_cast<const char*>(data);
    while (bytes > 0) {
        if (offset > static_cast<uint64_t>(INT64_MAX))
            return -1;
        ssize_t put = pwrite(static_cast<int>(file), from, bytes, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        from += put;
        offset += static_cast<uint64_t>(put);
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

bool platform_name_refused() {
    return errno == ENAMETOOLONG;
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
    static std::once_flag started;
    std::call_once(started, [] {
        // Blocked here, and so in every thread started after: only sigwait receives them.
        const sigset_t set = interrupt_signal_set();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        try {
            std::thread(take_interrupts, set).detach();
        } catch (const std::system_error&) {
            // No thread: the interrupts end the process at once, as without this call.
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            return;
        }
        struct sigaction action = {};
        action.sa_handler = interrupt_taken_by_thread;
        sigemptyset(&action.sa_mask);
        for (int signal_number : INTERRUPT_SIGNALS)
            sigaction(signal_number, &action, nullptr);
    });
}

PlatformFile platform_create_removed_on_interrupt(const char* path, int* slot) {
    InterruptFiles& files = interrupt_files();
    {
        std::lock_guard<std::mutex> guard(files.lock);
        *slot = take_slot(files, path);
        files.creating++;
    }
    const PlatformFile file = platform_create_new_file(path);
    files.creating--;
    if (file == INVALID_FILE) {
        const int error = errno;  // the reason the caller asks for
        platform_forget_on_interrupt(*slot);
        *slot = -1;
        errno = error;
    }
    return file;
}

void platform_forget_on_interrupt(int slot) {
    if (slot < 0)
        return;
    InterruptFiles& files = interrupt_files();
    std::lock_guard<std::mutex> guard(files.lock);
    free_slot(files, slot);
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
