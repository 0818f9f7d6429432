// What libvorbis's encoder can take, asked before an Ogg Vorbis file is made.
#pragma once

#include <cstdint>

// Whether libvorbis's encoder takes a stream of rate and channels at the quality (hundredths, -100 to 1,000).
bool ogg_states_shape(uint32_t rate, int channels, int quality_hundredths);
