// Sound mode: a member whose first byte is 0x80 may be a sound stream.
#include "disc/disc.h"

// The sound converters arrive with the sound subsystem; until then no member is converted.
int convert_sound_member(uint32_t /*size*/, const char* /*base_name*/) {
    return 0;
}
