// The numbers of a rendered loop as a front end is given them: a count or seconds as text, read into
// millionths (LoopSettings), and the limits both front ends check them against.
#pragma once

#include <cstdint>
#include <string>

// The most loops, and seconds of fade or delay, a rendered stream may have.
constexpr uint64_t LOOP_COUNT_MOST = 1000;
constexpr uint64_t FADE_SECONDS_MOST = 3600;
// The fade of a rendered loop when none is given.
constexpr uint64_t DEFAULT_FADE_MILLIONTHS = 10000000;

// A count or seconds as millionths: digits, then at most six decimals after a "."; at most limit.
bool parse_millionths(const std::string& text, uint64_t limit, uint64_t& millionths);
