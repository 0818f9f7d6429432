// The OOCH header as the decoder and the encoder read and write it.
#pragma once

#include <cstddef>

// Header fields, little-endian: 0(4) "OOCH", 6(2) stream offset, 12(3) decompressed size,
// 32(1) distance bits D, 36(1) length bits L; the decoder reads no other byte.
constexpr size_t OOCH_STREAM_OFFSET = 6;
constexpr size_t OOCH_SIZE = 12;
constexpr size_t OOCH_DISTANCE_BITS = 32;
constexpr size_t OOCH_LENGTH_BITS = 36;
constexpr size_t OOCH_HEADER_BYTES = 37;
