// Edited sound files read back: the kind of file from its first bytes, a WAV file's chunks by hand,
// a FLAC file through libFLAC's stream decoder reading from memory.
#include "sound/edited_sound.h"

#include <cinttypes>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include <FLAC/stream_decoder.h>

#include "common/byte_order.h"

namespace {

// RIFF WAVE: "RIFF", 4: the bytes after this field, "WAVE", then chunks of a 4-byte id, a 4-byte size
// and the body, padded to an even size.
constexpr size_t RIFF_HEADER_BYTES = 12;
constexpr size_t RIFF_CHUNK_HEADER_BYTES = 8;
// The format chunk: 0(2): format tag, 2(2): channels, 4(4): rate, 8(4): bytes per second,
// 12(2): block bytes, 14(2): bits per sample; the extensible one goes on: 16(2): extra bytes,
// 18(2): valid bits, 20(4): channel mask, 24(16): the sub-format, whose first 2 bytes are a tag.
constexpr size_t WAV_FORMAT_BYTES = 16;
// 24 bytes before the sub-format and its 16 bytes: a chunk this long holds the tag at 24 and the
// GUID ending at 26 to 39, so both can be read without passing its end.
constexpr size_t WAV_EXTENSIBLE_BYTES = 40;
constexpr uint32_t WAV_TAG_PCM = 1;
constexpr uint32_t WAV_TAG_FLOAT = 3;
constexpr uint32_t WAV_TAG_EXTENSIBLE = 0xFFFE;
// The sub-format's bytes after its tag: the GUID ending that every WAVE_FORMAT tag shares.
constexpr uint8_t WAV_GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The one sample width taken, in WAV and FLAC alike; no other width is converted.
constexpr uint32_t EDITED_BITS = 16;

// Formats a refusal's text. vsnprintf bounds it to the buffer, so a text past 199 characters is
// cut and still ends in a zero.
std::string text_of(const char* format, ...) {
    char text[200];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Stores the reason and gives -1, so a check can refuse in one return statement. A caller that
// must give -2 calls it for the text alone and drops its result.
int refuse(std::string& reason, std::string text) {
    reason = std::move(text);
    return -1;
}

// A chunk id as text, any byte that is not printable as '?'.
std::string chunk_name(const uint8_t* id) {
    std::string name(4, '?');
    for (int i = 0; i < 4; i++)
        if (id[i] >= 0x20 && id[i] < 0x7F)
            name[i] = static_cast<char>(id[i]);
    return name;
}

// 0 when the chunk describes 16-bit PCM that read_wav can copy as it stands, else -1 with the
// reason. The length is checked before any field is read, and read_wav relies on what passes here:
// channels above 0, blocks of 2 x channels bytes and a rate that fits an int.
int check_wav_format(const uint8_t* format, uint32_t format_bytes, std::string& reason) {
    if (format_bytes < WAV_FORMAT_BYTES)
        return refuse(reason, text_of("a WAV format chunk of %" PRIu32 " bytes, fewer than 16", format_bytes));
    uint32_t tag = read_u16_le(format);
    const uint32_t bits = read_u16_le(format + 14);
    // The extensible tag only says that the real one is in the sub-format. It replaces the tag
    // here, so the checks below serve both forms of the chunk.
    if (tag == WAV_TAG_EXTENSIBLE) {
        if (format_bytes < WAV_EXTENSIBLE_BYTES)
            return refuse(reason, text_of("an extensible WAV format chunk of %" PRIu32 " bytes, fewer than 40",
                                          format_bytes));
        if (memcmp(format + 26, WAV_GUID_TAIL, sizeof WAV_GUID_TAIL) != 0)
            return refuse(reason, "an extensible WAV file of a sub-format that is no WAVE format tag");
        tag = read_u16_le(format + 24);
        // Valid bits may be fewer than the container's: 12 in a 16-bit container is refused, while
        // 0 is taken as not stated. The test is made only for 16-bit PCM; other tags and widths
        // get their own reason below.
        const uint32_t valid_bits = read_u16_le(format + 18);
        if (tag == WAV_TAG_PCM && bits == EDITED_BITS && valid_bits != 0 && valid_bits != EDITED_BITS)
            return refuse(reason, text_of("%" PRIu32 "-bit samples in 16-bit containers; an edited sound must be "
                                          "16-bit PCM", valid_bits));
    }
    // Told apart from the other tags so that the reason names floating point and its width, not
    // just a format number.
    if (tag == WAV_TAG_FLOAT)
        return refuse(reason, text_of("%" PRIu32 "-bit floating-point samples; an edited sound must be 16-bit PCM",
                                      bits));
    if (tag != WAV_TAG_PCM)
        return refuse(reason, text_of("a WAV file of format 0x%04" PRIX32 ", not PCM; an edited sound must be "
                                      "16-bit PCM", tag));
    if (bits != EDITED_BITS)
        return refuse(reason, text_of("%" PRIu32 "-bit samples; an edited sound must be 16-bit PCM", bits));
    const uint32_t channels = read_u16_le(format + 2);
    if (channels == 0)
        return refuse(reason, "a WAV file of no channels");
    // 16-bit samples must lie packed: 2 channels need blocks of 4 bytes. Any other block size
    // would put the samples elsewhere than where the copying loop of read_wav reads them.
    const uint32_t block = read_u16_le(format + 12);
    if (block != 2 * channels)
        return refuse(reason, text_of("blocks of %" PRIu32 " bytes for %" PRIu32 " channels of 16 bits", block,
                                      channels));
    // EditedSound is given the rate as an int, so a rate above INT_MAX would not survive the cast
    // in read_wav.
    const uint32_t rate = read_u32_le(format + 4);
    if (rate == 0 || rate > INT_MAX)
        return refuse(reason, text_of("a sample rate of %" PRIu32 " Hz", rate));
    return 0;
}

// Walks the chunks once, noting where the format and the data lie, and judges them only after the
// walk, so their order in the file does not matter. Nothing is allocated for the samples until
// every check has passed. Returns 0, -1 with the reason, or -2 when the samples pass
// most_pcm_bytes.
int read_wav(const uint8_t* bytes, size_t size, EditedSound& sound, std::string& reason, uint64_t most_pcm_bytes) {
    if (size < RIFF_HEADER_BYTES)
        return refuse(reason, "a WAV file cut short in its header");
    const uint32_t riff_bytes = read_u32_le(bytes + 4);
    // The count covers the "WAVE" text, so it is at least 4. This also puts end at 12 or later,
    // where the walk starts, and end - at cannot wrap below zero.
    if (riff_bytes < 4)
        return refuse(reason, text_of("a RIFF header stating %" PRIu32 " bytes", riff_bytes));
    if (riff_bytes > size - 8)
        return refuse(reason, text_of("a WAV file cut short: its RIFF header states %" PRIu32
                                      " bytes after it, the file holds %zu", riff_bytes, size - 8));
    // The walk ends where the RIFF header says, not at the file's end: bytes behind it are passed
    // over. A 44-byte file with nothing behind states 36, and end is 44.
    const size_t end = size_t{8} + riff_bytes;
    const uint8_t* format = nullptr;
    uint32_t format_bytes = 0;
    const uint8_t* data = nullptr;
    uint32_t data_bytes = 0;
    size_t at = RIFF_HEADER_BYTES;
    // at never passes end: the header is stepped over only when 8 bytes are left, the body only
    // when it fits. Fewer than 8 bytes left over are ignored.
    while (end - at >= RIFF_CHUNK_HEADER_BYTES) {
        const uint8_t* id = bytes + at;
        const uint32_t chunk_bytes = read_u32_le(bytes + at + 4);
        at += RIFF_CHUNK_HEADER_BYTES;
        if (chunk_bytes > end - at)
            return refuse(reason, text_of("a WAV file cut short: its \"%s\" chunk states %" PRIu32
                                          " bytes, %zu follow it", chunk_name(id).c_str(), chunk_bytes, end - at));
        // The first of each counts; the others are passed over with the chunks of other kinds.
        if (memcmp(id, "fmt ", 4) == 0 && format == nullptr) {
            format = bytes + at;
            format_bytes = chunk_bytes;
        } else if (memcmp(id, "data", 4) == 0 && data == nullptr) {
            data = bytes + at;
            data_bytes = chunk_bytes;
        }
        at += chunk_bytes;
        // An odd-sized chunk is followed by a pad byte (none at the very end counts as missing).
        if (chunk_bytes % 2 == 1 && at < end)
            at++;
    }
    if (format == nullptr)
        return refuse(reason, "a WAV file without a format chunk");
    if (check_wav_format(format, format_bytes, reason) < 0)
        return -1;
    if (data == nullptr)
        return refuse(reason, "a WAV file without a data chunk");
    const uint32_t channels = read_u16_le(format + 2);
    // At least 2, as check_wav_format has refused 0 channels, so the remainder and the division
    // below are defined.
    const uint32_t block = 2 * channels;
    if (data_bytes % block != 0)
        return refuse(reason, text_of("a WAV data chunk of %" PRIu32 " bytes, not whole blocks of %" PRIu32,
                                      data_bytes, block));
    // -2 keeps this case apart from the other refusals: adx_put_back_file replaces the reason with
    // one in the stream's own terms.
    if (data_bytes > most_pcm_bytes) {
        refuse(reason, text_of("%" PRIu32 " bytes of samples, more than the %" PRIu64 " taken", data_bytes,
                               most_pcm_bytes));
        return -2;
    }
    sound.rate = static_cast<int>(read_u32_le(format + 4));
    sound.channels = static_cast<int>(channels);
    // Counted per channel: 400 bytes of 2 channels are 100 samples, while pcm gets 200 values. A
    // data chunk of 0 bytes passes, with 0 samples.
    sound.samples = data_bytes / block;
    sound.pcm.resize(data_bytes / 2);
    for (size_t i = 0; i < sound.pcm.size(); i++)
        sound.pcm[i] = static_cast<int16_t>(read_u16_le(data + 2 * i));
    return 0;
}

// ---- FLAC ----

// What the decoder reads from and writes into, and what it found wrong.
struct FlacReading {
    // The file's bytes are borrowed and must outlive the decoding.
    const uint8_t* bytes;
    size_t size;
    // Never above size: flac_read advances it by no more than what is left, and flac_seek refuses
    // an offset past the end. So size - at cannot wrap.
    size_t at = 0;
    uint64_t most_values;  // 16-bit values the PCM may hold
    EditedSound& sound;
    bool described = false;  // STREAMINFO seen
    // Per channel, as STREAMINFO gives it; 0 means that the encoder did not state it.
    uint64_t stated_samples = 0;
    // The callbacks cannot return a reason through libFLAC, so they leave it here for
    // read_flac_with, and each sets it only while it is empty, which keeps the first fault.
    std::string refusal;     // the first fault; the decoding is then stopped
    bool past_bound = false;  // the fault: more than most_values
};

FLAC__StreamDecoderReadStatus flac_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    FlacReading& r = *static_cast<FlacReading*>(data);
    const size_t left = r.size - r.at;
    if (left == 0) {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    // *bytes comes in as the room in the buffer and goes out as the count copied.
    const size_t count = *bytes < left ? *bytes : left;
    memcpy(buffer, r.bytes + r.at, count);
    r.at += count;
    *bytes = count;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus flac_seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
    FlacReading& r = *static_cast<FlacReading*>(data);
    // An offset equal to size is allowed: the next read then reports the end of the stream.
    if (offset > r.size)
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    r.at = static_cast<size_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus flac_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<const FlacReading*>(data)->at;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus flac_length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
    *length = static_cast<const FlacReading*>(data)->size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool flac_eof(const FLAC__StreamDecoder*, void* data) {
    const FlacReading& r = *static_cast<const FlacReading*>(data);
    return r.at >= r.size;
}

// Takes the rate, channels and length from the first STREAMINFO; flac_write holds each frame
// against them. This callback returns nothing and so cannot stop the decoding: a refusal set here
// takes effect at the next flac_write, or in read_flac_with when no frame follows.
void flac_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
    FlacReading& r = *static_cast<FlacReading*>(data);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || r.described)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    r.described = true;
    r.sound.rate = static_cast<int>(info.sample_rate);
    r.sound.channels = static_cast<int>(info.channels);
    r.stated_samples = info.total_samples;
    if (info.bits_per_sample != EDITED_BITS && r.refusal.empty())
        r.refusal = text_of("a FLAC file of %u-bit samples; an edited sound must be 16-bit", info.bits_per_sample);
    else if (info.sample_rate == 0 && r.refusal.empty())
        r.refusal = "a FLAC file of a sample rate of 0 Hz";
}

// Appends one decoded frame to the PCM, after holding it against STREAMINFO and the bound. The
// bound is tested before the resize, so a small file that unpacks to a very long sound is stopped
// without the memory being taken.
FLAC__StreamDecoderWriteStatus flac_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data) {
    FlacReading& r = *static_cast<FlacReading*>(data);
    const FLAC__FrameHeader& header = frame->header;
    if (!r.refusal.empty())
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    if (!r.described)
        r.refusal = "a FLAC file without its stream information";
    else if (header.bits_per_sample != EDITED_BITS)
        r.refusal = text_of("a FLAC frame of %u-bit samples; an edited sound must be 16-bit", header.bits_per_sample);
    else if (static_cast<int>(header.channels) != r.sound.channels)
        r.refusal = text_of("a FLAC frame of %u channels in a file of %d", header.channels, r.sound.channels);
    else if (static_cast<int>(header.sample_rate) != r.sound.rate)
        r.refusal = text_of("a FLAC frame at %u Hz in a file at %d Hz", header.sample_rate, r.sound.rate);
    else if (r.sound.pcm.size() + uint64_t{header.blocksize} * header.channels > r.most_values) {
        // The bound is kept in values but told in bytes, as read_wav tells it.
        r.refusal = text_of("more than the %" PRIu64 " bytes of samples taken", 2 * r.most_values);
        r.past_bound = true;
    }
    if (!r.refusal.empty())
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const size_t first = r.sound.pcm.size();
    r.sound.pcm.resize(first + size_t{header.blocksize} * header.channels);
    int16_t* out = r.sound.pcm.data() + first;
    // libFLAC gives each channel in an array of its own; the PCM is interleaved. Two channels go
    // out as channel 0 and channel 1 of sample 0, then both of sample 1.
    for (uint32_t i = 0; i < header.blocksize; i++) {
        for (uint32_t c = 0; c < header.channels; c++) {
            const FLAC__int32 value = buffer[c][i];
            // The decoder hands over 32-bit values, and a damaged frame's can lie outside what its
            // header states. The cast would wrap them: 32768 would become -32768.
            if (value < INT16_MIN || value > INT16_MAX) {
                r.refusal = "a FLAC frame whose samples pass 16 bits";
                return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
            *out++ = static_cast<int16_t>(value);
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC goes on after such an error by looking for the next frame. The refusal recorded here
// makes flac_write stop instead, so a file with a gap in its samples is never taken.
void flac_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data) {
    FlacReading& r = *static_cast<FlacReading*>(data);
    if (r.refusal.empty())
        r.refusal = text_of("a damaged FLAC file (%s)", FLAC__StreamDecoderErrorStatusString[status]);
}

// The decoding itself, with the decoder made and deleted around it by read_flac.
int read_flac_with(FLAC__StreamDecoder* decoder, FlacReading& r, std::string& reason) {
    // Off by default in libFLAC, and it must be set before the decoder is initialised.
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    if (FLAC__stream_decoder_init_stream(decoder, flac_read, flac_seek, flac_tell, flac_length, flac_eof, flac_write,
                                         flac_metadata, flac_error, &r) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return refuse(reason, "the FLAC decoder cannot start");
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder);
    // Read before finish, which resets the decoder and with it the state that the message below
    // needs.
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder);
    // finish checks the samples against the file's MD5 signature, when it has one.
    const bool matches = FLAC__stream_decoder_finish(decoder);
    // The refusal comes first: a callback that aborted also leaves decoded false, and the general
    // message for that would hide the actual reason.
    if (!r.refusal.empty()) {
        refuse(reason, r.refusal);
        return r.past_bound ? -2 : -1;
    }
    if (!decoded || state != FLAC__STREAM_DECODER_END_OF_STREAM)
        return refuse(reason, text_of("a damaged FLAC file (%s)", FLAC__StreamDecoderStateString[state]));
    if (!r.described)
        return refuse(reason, "a FLAC file without its stream information");
    const uint64_t samples = r.sound.pcm.size() / static_cast<uint64_t>(r.sound.channels);
    // Comes before the MD5 result, since missing samples would fail that check too and this reason
    // says more.
    if (r.stated_samples != 0 && samples != r.stated_samples)
        return refuse(reason, text_of("a FLAC file cut short: %" PRIu64 " of its %" PRIu64 " samples", samples,
                                      r.stated_samples));
    if (!matches)
        return refuse(reason, "a FLAC file whose samples do not match its MD5 signature");
    r.sound.samples = samples;
    return 0;
}

// Deletes the decoder on the one way out after it is made, which is why the decoding with its many
// returns is a function of its own.
int read_flac(const uint8_t* bytes, size_t size, EditedSound& sound, std::string& reason, uint64_t most_pcm_bytes) {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return refuse(reason, "no memory for the FLAC decoder");
    // The values go by position, in the order the fields are declared. Halving turns the byte
    // bound into a count of 16-bit values.
    FlacReading reading{bytes, size, 0, most_pcm_bytes / 2, sound, false, 0, {}, false};
    const int result = read_flac_with(decoder, reading, reason);
    FLAC__stream_decoder_delete(decoder);
    return result;
}

// An ID3v2 tag's length (10 bytes of header, the size in four 7-bit bytes), or 0 when none leads.
size_t id3_length(const uint8_t* bytes, size_t size) {
    if (size < 10 || memcmp(bytes, "ID3", 3) != 0)
        return 0;
    // Seven bits count in each size byte: 0, 0, 2, 1 give 2 x 128 + 1 = 257, and with the header
    // 267.
    return 10 + (size_t{bytes[6] & 0x7Fu} << 21 | size_t{bytes[7] & 0x7Fu} << 14 | size_t{bytes[8] & 0x7Fu} << 7 |
                 size_t{bytes[9] & 0x7Fu});
}

}  // namespace

// Picks the reader by the first bytes and gives its result: 0, -1 with the reason, or -2 past
// most_pcm_bytes. The order of the tests matters: "RIFF" with "WAVE" is tried before "RIFF" alone,
// which is refused. The other known kinds are recognised only to give a clearer reason.
int read_edited_sound(const uint8_t* bytes, size_t size, EditedSound& sound, std::string& reason,
                      uint64_t most_pcm_bytes) {
    // The samples are read into a local and moved over on success only, so after any failure sound
    // is empty rather than half filled.
    sound = EditedSound{};
    EditedSound read;
    int result;
    if (size >= RIFF_HEADER_BYTES && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0) {
        result = read_wav(bytes, size, read, reason, most_pcm_bytes);
    } else if (size >= 4 && memcmp(bytes, "fLaC", 4) == 0) {
        result = read_flac(bytes, size, read, reason, most_pcm_bytes);
    } else if (const size_t tag = id3_length(bytes, size); tag > 0) {
        // libFLAC steps over a leading ID3v2 tag itself; after one, anything but FLAC is MP3's.
        if (tag > size - 4 || memcmp(bytes + tag, "fLaC", 4) != 0)
            return refuse(reason, "an MP3 file (or another behind an ID3 tag), not a WAV or FLAC file");
        // The file goes in from its first byte, tag included. The size - 4 above cannot wrap, as
        // id3_length finds a tag only in 10 bytes or more.
        result = read_flac(bytes, size, read, reason, most_pcm_bytes);
    } else if (size >= 4 && (memcmp(bytes, "RF64", 4) == 0 || memcmp(bytes, "BW64", 4) == 0)) {
        return refuse(reason, "a 64-bit WAV file (RF64), which is not taken; save it as a plain WAV file");
    } else if (size >= 4 && memcmp(bytes, "OggS", 4) == 0) {
        return refuse(reason, "an Ogg file, not a WAV or FLAC file");
    } else if (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) {
        // An MPEG audio frame begins with eleven set bits: all of the first byte and the top three
        // of the second, as in FF FB.
        return refuse(reason, "an MPEG audio file, not a WAV or FLAC file");
    } else if (size >= 4 && memcmp(bytes, "RIFF", 4) == 0) {
        return refuse(reason, "a RIFF file that is no WAVE file");
    } else {
        return refuse(reason, "neither a WAV nor a FLAC file");
    }
    if (result == 0)
        sound = std::move(read);
    return result;
}
