// What a member holds, by the bytes it begins with: one row per kind the converters take, with what
// it becomes, and so in which modes it is converted (pictures: the picture modes and `all`; sounds:
// the sound mode and `all`). Every converter and the listing recognise a member here.
#pragma once

#include <cstddef>
#include <cstdint>

enum class MemberKind { OTHER, TIM2, PACK, OOCH, STREAM };
enum class MemberBecomes { NOTHING, PICTURES, SOUNDS };

struct MemberSignature {
    MemberKind kind;
    const char* bytes;  // the bytes it begins with
    size_t length;
    const char* name;   // the kind as a listing names it; a stream is ADX or AHX by its header (sound/)
    MemberBecomes becomes;
};

constexpr MemberSignature MEMBER_SIGNATURES[] = {
    {MemberKind::TIM2, "TIM2", 4, "TIM2", MemberBecomes::PICTURES},
    {MemberKind::PACK, "pack", 4, "pack", MemberBecomes::PICTURES},
    {MemberKind::OOCH, "OOCH", 4, "OOCH", MemberBecomes::PICTURES},
    {MemberKind::STREAM, "\x80", 1, nullptr, MemberBecomes::SOUNDS},  // 0x80, then the CRI header
};

// The row of the first size bytes at bytes; nullptr for a member of no kind of ours.
constexpr const MemberSignature* member_signature(const uint8_t* bytes, size_t size) {
    for (const MemberSignature& row : MEMBER_SIGNATURES) {
        if (size < row.length)
            continue;
        size_t i = 0;
        while (i < row.length && bytes[i] == static_cast<uint8_t>(row.bytes[i]))
            i++;
        if (i == row.length)
            return &row;
    }
    return nullptr;
}

constexpr MemberKind member_kind(const uint8_t* bytes, size_t size) {
    const MemberSignature* row = member_signature(bytes, size);
    return row == nullptr ? MemberKind::OTHER : row->kind;
}

constexpr MemberBecomes member_becomes(const uint8_t* bytes, size_t size) {
    const MemberSignature* row = member_signature(bytes, size);
    return row == nullptr ? MemberBecomes::NOTHING : row->becomes;
}
