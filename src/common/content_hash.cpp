// XXH3-128 through xxHash's header, compiled into this file alone.
#include "common/content_hash.h"

#include <cstring>
#include <new>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

static_assert(sizeof(XXH3_state_t) <= 640 && alignof(XXH3_state_t) <= 64, "StreamHash holds xxHash's state");

ContentHash from_xxh(XXH128_hash_t hash) {
    return {hash.high64, hash.low64};
}

}  // namespace

StreamHash::StreamHash() {
    reset();
}

void StreamHash::reset() {
    XXH3_state_t* state = new (state_) XXH3_state_t;
    XXH3_INITSTATE(state);
    XXH3_128bits_reset(state);
}

void StreamHash::add(const void* bytes, size_t size) {
    if (size > 0)
        XXH3_128bits_update(reinterpret_cast<XXH3_state_t*>(state_), bytes, size);
}

ContentHash StreamHash::digest() const {
    return from_xxh(XXH3_128bits_digest(reinterpret_cast<const XXH3_state_t*>(state_)));
}

ContentHash hash_bytes(const void* bytes, size_t size) {
    return from_xxh(XXH3_128bits(bytes, size));
}

std::string hash_text(const ContentHash& hash) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; i++) {
        text[15 - i] = DIGITS[(hash.high >> (4 * i)) & 15];
        text[31 - i] = DIGITS[(hash.low >> (4 * i)) & 15];
    }
    return text;
}

bool hash_from_text(const std::string& text, ContentHash& hash) {
    if (text.size() != 32)
        return false;
    uint64_t halves[2] = {0, 0};
    for (size_t i = 0; i < 32; i++) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        halves[i / 16] = halves[i / 16] << 4 | static_cast<uint64_t>(digit);
    }
    hash = {halves[0], halves[1]};
    return true;
}
