// Picture modes: the member's first four bytes choose its converter.
#include "disc/disc.h"

// The picture converters arrive with the picture subsystem; until then no member is converted.
int convert_picture_member(uint32_t /*size*/, const char* /*base_name*/) {
    return 0;
}
