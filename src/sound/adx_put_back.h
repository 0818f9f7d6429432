// An edited sound file put back into its ADX stream: read, held against the stream, encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/adx_encoder.h"

// Reads the file_size bytes at file as an edited sound file (read_edited_sound) and encodes its samples
// into the ADX stream at stream (size bytes, changed in place; adx_encode_in_place). The file is read
// into at most the samples of eight channels of the stream's length, so a small file that states a
// long sound takes no more memory than the stream's own samples would. 0 on success; -1 with the
// reason, the stream untouched, when the file cannot be read, its rate, channels or sample count are
// not the stream's, or the stream is no ADX stream.
int adx_put_back_file(uint8_t* stream, size_t size, const uint8_t* file, size_t file_size, std::string& reason,
                      AdxEncodeCounts* counts = nullptr);
