// Injected failures: a countdown per kind of call, shared by both platform files.
#include <atomic>

#include "common/platform.h"

namespace {

// -1: disarmed; otherwise the successful calls still to come before one fails.
std::atomic<int> fault_countdown[FAULT_KINDS] = {-1, -1, -1, -1, -1, -1};

}  // namespace

void platform_inject_fault(PlatformFault kind, int successes) {
    fault_countdown[kind] = successes < 0 ? -1 : successes;
}

void platform_clear_faults() {
    for (auto& countdown : fault_countdown)
        countdown = -1;
}

bool platform_fault_due(PlatformFault kind) {
    int left = fault_countdown[kind].load();
    while (left >= 0 && !fault_countdown[kind].compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}
