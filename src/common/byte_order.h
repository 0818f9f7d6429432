// Reading the fixed-width fields of the formats: little- and big-endian, from bytes the caller has
// checked lie inside what was read.
#pragma once

#include <cstdint>

constexpr uint32_t read_u16_le(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}

constexpr uint32_t read_u24_le(const uint8_t* bytes) {
    return read_u16_le(bytes) | static_cast<uint32_t>(bytes[2]) << 16;
}

constexpr uint32_t read_u32_le(const uint8_t* bytes) {
    return read_u24_le(bytes) | static_cast<uint32_t>(bytes[3]) << 24;
}

constexpr uint32_t read_u16_be(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 8 | static_cast<uint32_t>(bytes[1]);
}

constexpr uint32_t read_u32_be(const uint8_t* bytes) {
    return read_u16_be(bytes) << 16 | read_u16_be(bytes + 2);
}
