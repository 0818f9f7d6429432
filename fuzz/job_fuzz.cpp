// Fuzzes the whole job over a disc image: size and signature recognition, the ISO 9660 and AFS
// walks, the dispatch to every converter, and the failures of writes and allocations.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/parallel_job.h"
#include "fuzz_support.h"
#include "sound/sound.h"

namespace {

std::string output_folder;
std::string image_path;

// An AFS archive of more entries is left to the AFS target, which walks every count: here each entry
// is a member the job hands round and may write a file for, and tens of thousands of them would make
// one run take seconds.
constexpr uint32_t AFS_ENTRIES_MOST = 1024;

uint32_t afs_entry_count(const uint8_t* body, size_t bytes) {
    return bytes >= 6 ? static_cast<uint32_t>(body[4] | body[5] << 8) : 0;  // 4(2): entry count, little-endian
}

// The ways a looping stream may come out, as the command line lets them be given (--loop-parts, or
// --loop-count with --fade, --fade-delay or --play-to-end), a few seconds at most so a run stays short.
constexpr LoopSettings LOOP_CHOICES[8] = {
    {},
    {false, 0, 0, 0, false, true},              // --loop-parts
    {true, 1000000, 10000000, 0, false, false},  // --loop-count 1 (the fade of 10 s)
    {true, 1500000, 500000, 0, false, false},    // --loop-count 1.5 --fade 0.5
    {true, 2000000, 0, 0, true, false},          // --loop-count 2 --play-to-end
    {true, 1000000, 0, 250000, false, false},    // --loop-count 1 --fade 0 --fade-delay 0.25
    {true, 3000000, 1000000, 1000000, false, false},  // --loop-count 3 --fade 1 --fade-delay 1
    {},
};
constexpr int PNG_COMPRESSIONS[4] = {PNG_COMPRESSION_DEFAULT, PNG_COMPRESSION_FAST, PNG_COMPRESSION_SMALL,
                                     PNG_COMPRESSION_DEFAULT};
constexpr int FLAC_LEVELS[4] = {FLAC_LEVEL_DEFAULT, 0, 8, FLAC_LEVEL_DEFAULT};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (!workspace_setup())
        return 1;
    init_ahx_tables();
    output_folder = fuzz_worker_folder("job");
    image_path = output_folder.substr(0, output_folder.size() - 1) + "-image.cvm";
    return 0;
}

// Byte 0: bits 0-2 which of the six sizes (modulo 6; 6 and 7 give a file of the body's own size, not
// a target), bits 3-4 the mode (pictures, view, sounds, sounds), bit 5 PNG, bit 6 no "CVMH", bit 7 the
// command line's jobs instead, with the disc's folders kept (raw, everything, everything described,
// sounds with loops). Byte 1:
// bits 0-6 the failure to inject (see fuzz_arm_fault), bit 7 the job on three workers; byte 2 the
// calls before the failure. Byte 3: bit 0 FLAC sound files, bits 1-2 the PNG compression
// (PNG_COMPRESSIONS), bits 3-5 the way a looping stream comes out (LOOP_CHOICES), bits 6-7 the FLAC
// level (FLAC_LEVELS). The rest is laid into a sparse image of that size at the directory (kinds 0
// to 2) or the AFS archive (kind 3; of at most AFS_ENTRIES_MOST entries).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t HEAD = 4;
    if (size < HEAD)
        return 0;
    const uint8_t flags = data[0];
    const int position = flags & 7;
    const bool target_size = position < 6;
    const uint64_t at = target_size && (position & 3) == 3 ? AFS_ARCHIVE_OFFSET : ISO_DIRECTORY_OFFSET;
    const uint64_t image_size = target_size ? static_cast<uint64_t>(DISC_SIZES[position]) : at + size - HEAD;
    if (at == AFS_ARCHIVE_OFFSET && afs_entry_count(data + HEAD, size - HEAD) > AFS_ENTRIES_MOST)
        return -1;  // not kept in the corpus
    {
        std::filesystem::remove(image_path);
        std::ofstream out(image_path, std::ios::binary | std::ios::trunc);
        if (!(flags & 0x40))
            out.write("CVMH", 4);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(reinterpret_cast<const char*>(data + HEAD), static_cast<std::streamsize>(size - HEAD));
    }
    std::error_code error;
    std::filesystem::resize_file(image_path, image_size, error);
    if (error)
        return 0;

    const ConversionMode modes[] = {MODE_PICTURES, MODE_VIEW, MODE_SOUNDS, MODE_SOUNDS};
    const ConversionMode command_line_modes[] = {MODE_RAW, MODE_EVERYTHING, MODE_EVERYTHING, MODE_SOUNDS};
    const int choice = (flags >> 3) & 3;
    const bool command_line = (flags & 0x80) != 0;
    workspace.conversion_mode = command_line ? command_line_modes[choice] : modes[choice];
    workspace.keep_folders = command_line;
    workspace.describe_members = command_line && choice == 2;
    workspace.write_loops = command_line && choice == 3;
    workspace.output_format = (flags & 0x20) ? FORMAT_PNG : FORMAT_BMP;
    const uint8_t files = data[3];
    workspace.audio_format = (files & 1) ? AUDIO_FLAC : AUDIO_WAV;
    workspace.png_compression = PNG_COMPRESSIONS[(files >> 1) & 3];
    workspace.loop_settings = LOOP_CHOICES[(files >> 3) & 7];
    workspace.flac_level = FLAC_LEVELS[(files >> 6) & 3];
    workspace.source_file = platform_open_source(image_path.c_str());
    if (workspace.source_file == INVALID_FILE)
        return 0;
    fuzz_small_limits();
    fuzz_arm_fault(data[1] & 0x7F, data[2]);
    if (data[1] & 0x80)
        run_parallel_job(3);
    else
        run_conversion_job();
    platform_clear_faults();
    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    fuzz_clear_folder(output_folder);
    return 0;
}
