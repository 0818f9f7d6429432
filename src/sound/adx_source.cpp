// An ADX stream's frames, held or read from the image a piece at a time.
#include "sound/adx_source.h"

#include <algorithm>
#include <cstdint>

#include "common/member.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "sound/sound.h"

AdxSource::AdxSource(const uint8_t* data, size_t data_bytes) : held_(data), bytes_(data_bytes), capacity_(SIZE_MAX) {}

AdxSource::AdxSource(const Member& member, uint32_t data_offset, uint8_t* buffer, size_t capacity)
    : bytes_(data_offset < member.size ? member.size - data_offset : 0),
      capacity_(capacity),
      image_offset_(member.start + data_offset),
      buffer_(buffer) {}

const uint8_t* AdxSource::at(uint64_t offset, size_t count) {
    // Past the data, or more than the buffer: nothing, as frames the stream does not hold.
    if (offset > bytes_ || count > bytes_ - offset || count > capacity_)
        return nullptr;
    if (held_ != nullptr)
        return held_ + offset;
    if (offset >= buffered_from_ && offset + count <= buffered_from_ + buffered_bytes_)
        return buffer_ + (offset - buffered_from_);
    // The piece asked for, and at least a decoding piece's frames from offset on: so few bytes of the
    // buffer are touched, and a frame asked for alone does not cost a read of its own each time.
    const size_t wanted = std::min(std::max(count, ADX_PIECE_DATA_BYTES), capacity_);
    const size_t bytes = bytes_ - offset < wanted ? static_cast<size_t>(bytes_ - offset) : wanted;
    buffered_bytes_ = 0;
    if (platform_read_at(workspace.source_file, image_offset_ + offset, buffer_, bytes) < 0) {
        read_failed_ = true;
        return nullptr;
    }
    buffered_from_ = offset;
    buffered_bytes_ = bytes;
    return buffer_;
}
