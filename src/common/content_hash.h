// The hash of a file's or a member's bytes: XXH3 of 128 bits (xxHash), as `xxhsum -H2` prints it, so
// a user checks a written file against the manifest with a tool of their system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ContentHash {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const ContentHash&) const = default;
};

// Bytes hashed as they come, in order; digest() may be asked at any point.
class StreamHash {
public:
    StreamHash();
    void reset();
    void add(const void* bytes, size_t size);
    ContentHash digest() const;

private:
    // xxHash's streaming state, kept here so no caller needs its header.
    alignas(64) unsigned char state_[640];
};

ContentHash hash_bytes(const void* bytes, size_t size);
// 32 lowercase hexadecimal digits, the high half first: xxhsum's text.
std::string hash_text(const ContentHash& hash);
// The reverse; false when text is not 32 hexadecimal digits.
bool hash_from_text(const std::string& text, ContentHash& hash);
