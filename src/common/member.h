// A member of the disc image as the walk hands it on: where its bytes are, what it is called.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/workspace.h"

// A member's name as read from its record, and the part before its first "." handed to converters.
constexpr size_t MEMBER_NAME_BYTES = 32;

// Made by the walk, handed whole to the worker that converts it: the worker reads and reports by it,
// and nothing of it is copied out field by field on the way.
struct Member {
    uint64_t start = 0;  // its first byte in the image
    uint32_t size = 0;   // its bytes
    // The part of its name before the first ".", as the converters name its files (code page 932).
    char name[MEMBER_NAME_BYTES] = {};
    // Its path on the disc: what a skip report names (UTF-8).
    char path[PATH_CAPACITY] = {};
    // Its folders on the disc, each ending in "/" ("" for the first, "AFS/" for the AFS archive).
    char folder[PATH_CAPACITY] = {};
};
