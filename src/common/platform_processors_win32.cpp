// The processors a Windows process may run on, and a worker thread's priority.
#include <windows.h>

#include "common/platform.h"

int platform_processor_count() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    int processors = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (DWORD_PTR mask = process; mask != 0; mask &= mask - 1)
            processors++;
    if (processors < 1) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        processors = static_cast<int>(info.dwNumberOfProcessors);
    }
    if (processors < 1)
        processors = 1;
    // A job object's hard cap: a share of every processor's time, in hundredths of a percent.
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate = {};
    if (QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr) &&
        (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) != 0 &&
        (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) != 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        processors = processors_within_quota(processors, uint64_t{rate.CpuRate} * info.dwNumberOfProcessors, 10000);
    }
    return processors;
}

void platform_lower_thread_priority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}
