// What a member is, found out by the converters walking it without writing: the front end's listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PictureFacts {
    int width;
    int height;
    int depth;  // bits per pixel: 4 or 8 with a colour table, 16, 24 or 32 direct
    int palettes = 0;  // the colour tables its header states (0: direct colour)
    int levels = 1;    // the mipmap levels its header states
};

struct SoundFacts {
    std::string format;     // "ADX" or "AHX"
    uint32_t rate = 0;      // samples per second, as the stream's header states it
    int channels = 0;       // as written to the WAV file
    uint64_t samples = 0;   // per channel, as written
    bool loop = false;      // the header marks a loop (ADX)
    uint32_t loop_start = 0;  // its first sample, per channel
    uint32_t loop_end = 0;    // one past its last, as the header gives it, clipped to the samples
};

// The pictures a member's facts keep one by one: the rest are counted (a member may state millions).
constexpr size_t PICTURES_LISTED_A_MEMBER = 1000;

struct SkipFacts {
    int picture_number;  // 1 for the first picture, 0 for the whole member
    std::string reason;
};

struct MemberFacts {
    std::string path;    // on the disc, as workspace.member_path
    uint64_t size = 0;   // bytes
    std::string kind;    // "TIM2", "pack", "OOCH", "ADX", "AHX" or "other"
    // In the order they are numbered, the first PICTURES_LISTED_A_MEMBER of them; how many there are.
    std::vector<PictureFacts> pictures;
    uint64_t picture_count = 0;
    int pack_entries = -1;         // entries of a pack (also the pack inside OOCH data); -1: none
    uint64_t unpacked_bytes = 0;   // OOCH: the decompressed size the header states
    SoundFacts sound;              // when kind is "ADX" or "AHX"
    std::vector<std::string> files;  // the files a conversion would write, under the output folder
    std::vector<SkipFacts> skips;    // what a conversion would pass over, and why (those said)
    uint64_t skips_unsaid = 0;       // and how many more it would pass over, counted, not said
};

// The front end's receiver, handed each member once it has been described.
using FactsReceiver = void (*)(const MemberFacts& facts);
void set_facts_receiver(FactsReceiver receiver);
void hand_over_facts(const MemberFacts& facts);
