// Whether libvorbis's encoder takes a stream's shape at a quality.
#include "sound/ogg_shape.h"

#include <vorbis/vorbisenc.h>

bool ogg_states_shape(uint32_t rate, int channels, int quality_hundredths) {
    vorbis_info info;
    vorbis_info_init(&info);
    const bool can = rate > 0 && rate <= INT32_MAX &&
                     vorbis_encode_setup_vbr(&info, channels, static_cast<long>(rate),
                                             static_cast<float>(quality_hundredths) / 1000.0f) == 0;
    vorbis_info_clear(&info);
    return can;
}
