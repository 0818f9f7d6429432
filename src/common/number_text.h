// Numbers as people read them.
#pragma once

#include <cstdint>
#include <string>

// 1234567 as "1,234,567".
std::string thousands(uint64_t value);
