// OOCH compression: data (an edited pack) compressed so that decompress_ooch gives them back exactly,
// and fitted into the bytes of the member they go back into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The most data an OOCH header can state: its size field has three bytes.
constexpr size_t OOCH_LARGEST_DATA = (size_t{1} << 24) - 1;
// Where the bit stream of new OOCH data begins: after the 37 header bytes the decoder reads, on a
// whole 32-bit word, as the stream is read in words.
constexpr size_t OOCH_STREAM_START = 40;

// The OOCH data of the size bytes at data, header included, written to out: the stream begins at
// OOCH_STREAM_START and is zero-padded to whole 32-bit words; the distance and length widths are the
// ones that make it smallest. Its decompression gives exactly size bytes, data. Returns the bytes
// written; 0 when they do not fit capacity, when size is above OOCH_LARGEST_DATA or when the
// encoder's memory (about 14 bytes a byte of data) cannot be had. Deterministic.
size_t compress_ooch(const uint8_t* data, size_t size, uint8_t* out, size_t capacity);

// Puts data back into the OOCH member of member_size bytes at member, which holds the member as it
// is: the member keeps its size, and every header byte the decoder does not read, with the stream
// where it was (at 40 when the member states no usable stream offset). The new stream follows, then
// zeros to the member's end: decompression stops at the stated size, so bytes past the stream are
// never read as items. Returns the bytes the header and stream take (the rest is padding). A member
// that cannot hold them, data above OOCH_LARGEST_DATA, a member that is not OOCH data, or memory
// that cannot be had leave the member as it was: -1 and the reason (with both sizes when the data
// do not fit). The new member is decompressed and held against data before it is written.
int ooch_fill_member(const uint8_t* data, size_t size, uint8_t* member, size_t member_size, std::string& reason);
