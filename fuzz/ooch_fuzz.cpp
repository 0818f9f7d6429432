// Fuzzes the OOCH encoder: the fuzzed bytes are the data to compress (an edited .unpacked file may
// hold anything). They must come back exactly from the OOCH data made of them, and from a member of
// a size the bytes choose, which either takes them or is left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disc/disc.h"
#include "disc/ooch_encoder.h"

namespace {

// Aborts unless ooch decompresses to exactly the size bytes at data.
void check_comes_back(const std::vector<uint8_t>& ooch, const uint8_t* data, size_t size) {
    std::vector<uint8_t> back(size + 65536);
    if (decompress_ooch(ooch.data(), ooch.size(), back.data(), back.size()) != size ||
        (size > 0 && memcmp(back.data(), data, size) != 0))
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> ooch(OOCH_STREAM_START + size + size / 8 + 8);
    const size_t made = compress_ooch(data, size, ooch.data(), ooch.size());
    if (made == 0 || made % 4 != 0)
        abort();  // literals alone fit that room
    ooch.resize(made);
    check_comes_back(ooch, data, size);

    // A member of the tools' layout (the stream at 40), from a little below to a little above the
    // room the data take: the member takes them exactly when the stream fits.
    const size_t room = size == 0 ? made : made - 8 + data[0] % 16;
    std::vector<uint8_t> member(room, 0xA5);
    memcpy(member.data(), "OOCH", 4);
    member[6] = static_cast<uint8_t>(OOCH_STREAM_START);
    member[7] = 0;
    const std::vector<uint8_t> before = member;
    std::string reason;
    const int used = ooch_fill_member(data, size, member.data(), member.size(), reason);
    if (used < 0) {
        if (member != before || reason.empty() || room >= made)
            abort();
        return 0;
    }
    // The header and the stream, without the padding to a whole word that made has.
    const size_t taken = static_cast<size_t>(used);
    if (taken > room || taken > made || taken + 4 <= made)
        abort();
    check_comes_back(member, data, size);
    return 0;
}
