// Recognising a member's kind by the bytes it begins with, and what it becomes.
#include <gtest/gtest.h>

#include <string>

#include "disc/member_kind.h"

TEST(MemberKind, EachSignatureItsKindAndWhatItBecomes) {
    struct Case {
        std::string bytes;
        MemberKind kind;
        MemberBecomes becomes;
    };
    const Case cases[] = {
        {"TIM2\x04\x00", MemberKind::TIM2, MemberBecomes::PICTURES},
        {"pack", MemberKind::PACK, MemberBecomes::PICTURES},
        {"OOCH\x01", MemberKind::OOCH, MemberBecomes::PICTURES},
        {"\x80", MemberKind::STREAM, MemberBecomes::SOUNDS},  // a stream's header is read by the sound room
        {"\x80\x00\x00\x20(c)CRI", MemberKind::STREAM, MemberBecomes::SOUNDS},
        {"TIM", MemberKind::OTHER, MemberBecomes::NOTHING},  // cut short
        {"tim2", MemberKind::OTHER, MemberBecomes::NOTHING},  // signatures are case-sensitive
        {"PACK", MemberKind::OTHER, MemberBecomes::NOTHING},
        {"\x7F" "ELF", MemberKind::OTHER, MemberBecomes::NOTHING},
        {"", MemberKind::OTHER, MemberBecomes::NOTHING},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(member_kind(bytes, c.bytes.size()), c.kind) << c.bytes;
        EXPECT_EQ(member_becomes(bytes, c.bytes.size()), c.becomes) << c.bytes;
    }
    // Only the size given is read: "TIM2" one byte short is no TIM2 file.
    const std::string tim2 = "TIM2";
    EXPECT_EQ(member_kind(reinterpret_cast<const uint8_t*>(tim2.data()), 3), MemberKind::OTHER);
    EXPECT_STREQ(member_signature(reinterpret_cast<const uint8_t*>("pack"), 4)->name, "pack");
}
