// The processors a quota of processor time leaves a process.
#include "common/platform.h"

int processors_within_quota(int processors, uint64_t quota, uint64_t period) {
    if (period == 0)
        return processors;
    const uint64_t granted = quota / period + (quota % period != 0 ? 1 : 0);
    if (granted < 1)
        return 1;
    return granted < static_cast<uint64_t>(processors) ? static_cast<int>(granted) : processors;
}
