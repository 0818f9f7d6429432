// The processors a process may run on: its CPU affinity, and a quota of processor time.
#include <gtest/gtest.h>

#include "common/platform.h"

#ifdef __linux__
#include <sched.h>
#endif

TEST(PlatformProcessors, AQuotaGrantsItsShareOfAPeriodRoundedUp) {
    struct Case {
        int processors;
        uint64_t quota;
        uint64_t period;
        int expected;
    };
    constexpr Case CASES[] = {
        {15, 200000, 100000, 2},   // two processors' time
        {15, 150000, 100000, 2},   // a processor and a half: two are busy
        {15, 50000, 100000, 1},    // half of one
        {15, 1, 100000, 1},        // next to nothing: one still
        {4, 800000, 100000, 4},    // more time than processors: the processors
        {15, 100000, 0, 15},       // no period: no quota
        {8, 1500 * 8, 10000, 2},   // a Windows cap of 15 % of 8 processors: 1.2 processors
    };
    for (const Case& c : CASES)
        EXPECT_EQ(processors_within_quota(c.processors, c.quota, c.period), c.expected)
            << c.quota << "/" << c.period << " of " << c.processors;
}

TEST(PlatformProcessors, CountsThoseTheAffinityAllows) {
#ifdef __linux__
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        first++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int on_one = platform_processor_count();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(on_one, 1);
    EXPECT_LE(platform_processor_count(), CPU_COUNT(&before));
#else
    EXPECT_GE(platform_processor_count(), 1);
#endif
}
