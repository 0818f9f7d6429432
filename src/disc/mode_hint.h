// Whether a job wrote nothing because its mode does not fit the disc, and which mode would.
#pragma once

#include "disc/disc.h"

enum class ModeHint {
    NONE,           // the job wrote something, or its mode takes every member
    SOUND_IMAGE,    // a picture job on a disc of sounds
    PICTURE_IMAGE,  // a sound job on a disc of pictures
};

// After a job in mode that ran to its end, from its counts (workspace.files_written and
// members_other_mode): kind 3 holds only sounds, and is not walked for pictures.
ModeHint mode_hint(DiscKind kind, ConversionMode mode);
