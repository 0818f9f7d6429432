// The directory bytes the walks read.
#include "disc/disc.h"

uint8_t directory_buffer[DIRECTORY_BUFFER_BYTES] = {};
