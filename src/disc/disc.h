// Disc image traversal: recognising a disc image, walking it, handing each member to a converter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/member.h"
#include "common/workspace.h"
#include "sound/sound.h"

struct Worker;
class MemberQueue;

// What a job ends with; the front ends turn it into a message.
enum JobResult : int {
    JOB_DONE = 0,          // every member was walked
    JOB_STOPPED = 1,       // the user stopped the job; nothing is reported
    JOB_NOT_TARGET = 2,    // not one of the game's disc images
    JOB_CONVERT_FAILED = 3,  // an output file could not be written, or a picture is malformed
    JOB_READ_FAILED = 4,   // the disc image could not be read where its directory points
};

// Exact sizes of the game's disc images; the position modulo 4 is the disc kind. The fuzz build knows
// images of 2 MiB and a few sectors instead, past the longest fuzz input: what a job there may read
// (twice the image) and write stays small, so each run is quick.
#if defined(VESSARYN_FUZZ_IMAGES)
constexpr std::array<int64_t, 6> DISC_SIZES = {2097152, 2099200, 2101248, 2103296, 2105344, 2107392};
#else
constexpr std::array<int64_t, 6> DISC_SIZES = {218404864, 12998656, 114061312, 421693440, 221943808, 13287424};
#endif
// Directory bytes read from ISO_DIRECTORY_OFFSET for kinds 0 to 2, and the members the directories
// of the game's own discs hold there: what the progress total, the members a job takes, comes to on them.
constexpr std::array<uint32_t, 3> DIRECTORY_LENGTHS = {88404, 3400, 1328};
constexpr std::array<uint32_t, 3> MEMBER_TOTALS = {1975, 72, 30};

// What a walk reads of the disc's directory (the signature, the directory bytes, the AFS tables):
// the walking thread's alone, zero at start, never resized.
constexpr size_t DIRECTORY_BUFFER_BYTES = 825632;
extern uint8_t directory_buffer[DIRECTORY_BUFFER_BYTES];

constexpr uint32_t DISC_SECTOR_BYTES = 2048;
// Three sectors of CVM header come before sector 0 of the ISO 9660 volume.
constexpr uint32_t DISC_HEADER_SECTORS = 3;
constexpr uint32_t ISO_DIRECTORY_OFFSET = 47104;
// The walk starts past the "." and ".." records of the first directory.
constexpr uint32_t ISO_FIRST_MEMBER_OFFSET = 68;
constexpr uint32_t AFS_ARCHIVE_OFFSET = 49152;

// 0 to 3: the position of the image's size in DISC_SIZES, modulo 4.
using DiscKind = int;

// What an open file is to the job: one of the game's disc images, or why it is not.
enum DiscCheck : int {
    DISC_IMAGE = 0,         // kind says which
    DISC_SIZE_UNKNOWN = 1,  // its size is none of DISC_SIZES
    DISC_NO_SIGNATURE = 2,  // it does not begin with "CVMH"
    DISC_UNREADABLE = 3,    // its size or first bytes cannot be read
};
// Recognises the file by its exact size and its signature; size is set when it could be had.
int recognise_disc(PlatformFile file, DiscKind& kind, int64_t& size);

// The job on one worker (main_worker): returns a JobResult. Reads workspace.source_file and the settings.
int run_conversion_job();

// run_conversion_job's, with the members handed to queue.
int run_conversion_job_on(MemberQueue& queue);

// The kind of a disc image of this size; -1 when no disc image has it.
DiscKind disc_kind_of_size(int64_t size);

// Each member of the image, in the order its records lie, announced and handed to queue
// (disc/member_queue.h); a JobResult.
int walk_iso_directory(MemberQueue& queue, DiscKind kind);
int walk_afs_archive(MemberQueue& queue);

// Makes member the worker's member in hand, reads it (read_member: whole, or a long ADX stream piece
// by piece as it is decoded) and converts it in the job's mode, or only describes it to the
// facts receiver when workspace.describe_members is set. A member that no pattern of
// workspace.only_patterns matches is left unread. A member that lies past the image's end, or whose
// memory cannot be had, is skipped and named.
// Returns 0 to go on with the next member, or the JobResult that ends the job.
int convert_member(Worker& worker, const Member& member);
// Whether the job takes the member: it matches one of workspace.only_patterns, or there are none.
bool member_chosen(const Member& member);
// Whether the member lies within an image of image_size bytes (-1: a size that could not be had).
bool member_within_image(const Member& member, int64_t image_size);
// The bytes of the worker's member in hand (all of it, in a buffer of capacity) to the converter of
// the job's mode.
int convert_member_bytes(Worker& worker, uint8_t* bytes, size_t capacity);

// Where a member's bytes are while it converts: in member_buffer when they fit it, otherwise in
// memory of the member's own size, held for this member only; or, for an ADX stream longer than the
// member buffer that the job takes as a sound, nowhere whole: long_adx holds its header, and its
// frames are read from the image piece by piece as they are decoded.
struct MemberBytes {
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
    bool own = false;
    StreamHeader long_adx;  // kind ADX for such a stream
};
enum class MemberRead { READ, NO_MEMORY, FAILED };
// Reads member (whole, or a long ADX stream's header) with the worker's buffers: FAILED when the image
// cannot be read there, NO_MEMORY when the memory of its own cannot be had. release_member frees it.
MemberRead read_member(Worker& worker, const Member& member, MemberBytes& bytes);
void release_member(MemberBytes& bytes);
// The member read to the converter of the job's mode (convert_member_bytes), the worker's member in
// hand. *read_failed when a piece of a long stream could not be read: the member is then as unread
// (-1, no file left of it).
int convert_read_member(Worker& worker, const MemberBytes& bytes, bool* read_failed);

// Writes the member's bytes as they are, under its name on the disc (the last part of
// worker.member.path) in its folders; an OOCH member's decompressed bytes go beside them with
// ".unpacked" after the name. 0, or -1 when a file could not be written.
int write_raw_member(Worker& worker, const uint8_t* member, uint32_t size);

// Hands the member (size bytes at member, in a buffer of member_capacity bytes that the converter
// may reuse once it is done with the member's bytes) to the converter its first bytes call for.
// Negative: an output file could not be written. A member that cannot be converted is skipped and named.
int convert_picture_member(Worker& worker, uint8_t* member, size_t member_capacity, uint32_t size, const char* base_name);
int convert_sound_member(Worker& worker, const uint8_t* member, uint32_t size, const char* base_name);

// The TIM2 entries of the pack of size bytes, each read with pixel_buffer (capacity bytes) for its
// direct pixels; pictures are numbered across entries, -1 when there is one in all. Entries that lie
// outside the pack are skipped and named. 0, or -1 as soon as an output file could not be written.
int walk_pack(Worker& worker, uint8_t* pack, size_t size, uint8_t* pixel_buffer, size_t capacity, const char* base_name);
// Where the TIM2 entry holding picture picture_number of the pack lies, numbered as walk_pack
// numbers its pictures (-1 for the one picture of a pack of one, which 0 names too); first: the
// number of the entry's first picture. PACK_NO_PICTURE when no entry holds it.
constexpr size_t PACK_NO_PICTURE = SIZE_MAX;
size_t pack_picture_entry(const uint8_t* pack, size_t size, int picture_number, int& first);

// Expands the OOCH data of size bytes into output (capacity bytes). Returns the bytes written, which
// can pass the stated size by part of the last back-reference; a stream that runs out or refers
// outside the output ends there.
size_t decompress_ooch(const uint8_t* ooch, size_t size, uint8_t* output, size_t capacity);
// The decompressed size the OOCH header states; 0 when the header is not all there.
size_t ooch_stated_size(const uint8_t* ooch, size_t size);
