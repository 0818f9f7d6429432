// Arbitrary bytes as an edited sound file: its samples or a reason, never a read outside them; the
// samples read are then encoded to ADX in a stream of their shape. The same bytes as an ADX stream
// that samples of its shape go into.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "edited_sound_entry.h"
#include "sound/edited_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EditedSound sound;
    std::string reason;
    fuzz_encode_into_stream(data, size);
    if (read_edited_sound(data, size, sound, reason, FUZZ_EDITED_SOUND_MOST_PCM_BYTES) < 0) {
        if (reason.empty() || !sound.pcm.empty())
            abort();
        return 0;
    }
    // A sound's samples agree with its channels and count, within the bound.
    if (sound.channels <= 0 || sound.rate <= 0 || sound.pcm.size() != sound.samples * sound.channels ||
        2 * sound.pcm.size() > FUZZ_EDITED_SOUND_MOST_PCM_BYTES)
        abort();
    fuzz_edited_sound(data, size);
    return 0;
}
