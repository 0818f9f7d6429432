// The processors a POSIX process may run on, and a worker thread's priority.
#include <sched.h>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "common/platform.h"

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace {

// The cgroup (version 2) of this process, as /proc/self/cgroup names it ("/user.slice/job"); empty
// when it has none of that version.
std::string own_cgroup() {
    std::ifstream listing("/proc/self/cgroup");
    std::string line;
    while (std::getline(listing, line))
        if (line.rfind("0::", 0) == 0)
            return line.substr(3);
    return "";
}

// The processors within the quota of the process's cgroup and of every cgroup above it.
int within_cgroup_quotas(int processors) {
#ifdef __linux__
    std::string group = own_cgroup();
    if (group.empty() || group[0] != '/')
        return processors;
    for (;;) {
        std::ifstream file("/sys/fs/cgroup" + group + "/cpu.max");
        std::string text;
        unsigned long long quota = 0;
        unsigned long long period = 0;
        // "max PERIOD": no quota.
        if (file && std::getline(file, text) && std::sscanf(text.c_str(), "%llu %llu", &quota, &period) == 2)
            processors = processors_within_quota(processors, quota, period);
        if (group == "/")
            return processors;
        const size_t parent = group.find_last_of('/');
        group = parent == 0 ? "/" : group.substr(0, parent);
    }
#else
    return processors;
#endif
}

}  // namespace

int platform_processor_count() {
    int processors = 0;
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = CPU_COUNT(&allowed);
#endif
    if (processors < 1)
        processors = static_cast<int>(std::thread::hardware_concurrency());
    return within_cgroup_quotas(processors < 1 ? 1 : processors);
}

void platform_lower_thread_priority() {
#ifdef __linux__
    // A Linux thread has a nice value of its own: raising it (unprivileged) lowers only this thread.
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, nice + 5 < 19 ? nice + 5 : 19);
#endif
}
