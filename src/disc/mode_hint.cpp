// The hint at the other mode.
#include "disc/mode_hint.h"

#include "common/workspace.h"

ModeHint mode_hint(DiscKind kind, ConversionMode mode) {
    if (workspace.files_written > 0 || (mode.raw || mode.by_content()))
        return ModeHint::NONE;
    const bool sounds_wanted = mode.sounds;
    // A picture job on kind 3 reads no member, so members_other_mode is still 0 there and the kind
    // alone has to give the hint.
    if (!sounds_wanted && (kind == 3 || workspace.members_other_mode > 0))
        return ModeHint::SOUND_IMAGE;
    if (sounds_wanted && workspace.members_other_mode > 0)
        return ModeHint::PICTURE_IMAGE;
    return ModeHint::NONE;
}
