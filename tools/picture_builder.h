// Builds TIM2 pictures, "pack" containers and OOCH-compressed data as the converter reads them.
#pragma once

#include <cstdint>
#include <vector>

// A small deterministic generator (an integer hash) the fixtures draw their pictures with, so every
// build gives the same pictures.
uint32_t picture_hash(uint32_t x);

// One picture of a TIM2 file, with its bytes as they are stored.
struct Tim2Picture {
    int width = 0;
    int height = 0;
    int image_type = 3;  // 1 16-bit, 2 24-bit, 3 32-bit direct; 4 4-bit, 5 8-bit indexed
    int clut_type = 0;   // 0x03 / 0x83: 32-bit entries (CSM1 / stored order), 0x02 / 0x82: 24-bit, 0x01 / 0x81: 16-bit
    std::vector<uint8_t> image;  // pixels or indices; 4-bit: a nibble stream, first pixel in the low nibble
    std::vector<uint8_t> clut;   // the stored colour tables, one after the other; empty for direct colour
    // The colour count the header states; 0: the entries of every whole table in clut.
    int colours = 0;
    // The data of levels 1, 2, ... (mipmaps), each padded to 16 bytes as stored; with any, level 0's
    // data (image) is padded too and a mipmap header of their sizes follows the 48 header bytes.
    std::vector<std::vector<uint8_t>> more_levels;
    // 112 zero bytes stand before the header, as the reader steps over a header of total size 0.
    bool after_zero_header = false;
};

// A TIM2 file: the 16-byte file header with the picture count, then each picture's 48-byte header,
// its image data and its colour table.
std::vector<uint8_t> build_tim2(const std::vector<Tim2Picture>& pictures);

// Pictures with content for tests, the sample and benchmarks: no symmetry, distinct channels,
// varied from one seed to the next.
// Direct colour of image type 1, 2 or 3; with translucent, 32-bit alphas run from 0 to 128.
Tim2Picture make_direct_picture(int width, int height, int image_type, unsigned seed, bool translucent);
// Indexed, image type 4 or 5, with a 32-bit colour table of clut_type 0x03 or 0x83 (or 16-bit with
// 0x01 / 0x81, 24-bit with 0x02 / 0x82). translucent: some entries below full alpha (the picture is then expanded).
Tim2Picture make_indexed_picture(int width, int height, int image_type, int clut_type, unsigned seed,
                                 bool translucent);

// Adds count - 1 more colour tables to an indexed picture, each of the first's type and arrangement,
// colours of its own from seed.
void add_colour_tables(Tim2Picture& picture, int count, unsigned seed);
// Adds levels 1 to count - 1: the picture again at half, a quarter ... of its size (at least 1 x 1),
// made as make_indexed_picture or make_direct_picture makes them with the same seed; an indexed
// picture's levels use its colour tables.
void add_mipmap_levels(Tim2Picture& picture, int count, unsigned seed, bool translucent);

// A "pack" of the given entries, in that order; groups: entries per group (empty: one group of all).
std::vector<uint8_t> build_pack(const std::vector<std::vector<uint8_t>>& entries,
                                const std::vector<int>& groups = {});

// A "pack" of one group whose entries all point at the one TIM2 file (or other bytes) given.
std::vector<uint8_t> build_pack_repeating(const std::vector<uint8_t>& entry, int times);

// One item of an OOCH bit stream: a literal byte, or a back-reference of distance and length.
struct OochItem {
    bool reference = false;
    uint32_t literal = 0;
    uint32_t distance = 0;
    uint32_t length = 0;
};

// The OOCH data of these items, stating size as the decompressed size.
std::vector<uint8_t> encode_ooch(const std::vector<OochItem>& items, uint32_t size, int distance_bits,
                                 int length_bits);
// data compressed (greedy, longest match in the window), ready for the converter.
std::vector<uint8_t> build_ooch(const std::vector<uint8_t>& data, int distance_bits = 13, int length_bits = 8);
