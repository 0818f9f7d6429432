// A second OOCH decoder for the tests: the stream read through the shared bit reader, every
// back-reference copied one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes ooch into output (capacity bytes) as decompress_ooch does, item by item; the bytes written.
size_t decompress_bytewise(const std::vector<uint8_t>& ooch, uint8_t* output, size_t capacity);
