// Direct-colour pixels into red, green, blue, alpha, or blended into blue, green, red, in one pass.
#include "picture/direct_pixels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 32-bit pixels carry an alpha of 0 to 128; the rest of the system works with 0 to 255.
uint8_t tim2_alpha(uint8_t a) {
    return a >= 127 ? 255 : static_cast<uint8_t>(2 * a);
}

// A 16-bit pixel's channels, five bits each moved to the top of its byte.
uint8_t tim2_16bit_red(unsigned v) {
    return static_cast<uint8_t>((v << 3) & 0xF8);
}
uint8_t tim2_16bit_green(unsigned v) {
    return static_cast<uint8_t>((v >> 2) & 0xF8);
}
uint8_t tim2_16bit_blue(unsigned v) {
    return static_cast<uint8_t>((v >> 7) & 0xF8);
}

// v / 255, truncated, for every v up to 255 x 255 (the largest a blend can give), without a division;
// the picture tests compare blends with the division for every value, alpha and background.
constexpr unsigned divide_by_255(unsigned v) {
    return (v + 1 + (v >> 8)) >> 8;
}
static_assert(divide_by_255(255 * 255) == 255 && divide_by_255(254) == 0 && divide_by_255(255) == 1 &&
              divide_by_255(100 * 100) == 39 && divide_by_255(65024) == 254);

void blend_pixel(unsigned red, unsigned green, unsigned blue, unsigned alpha, BackgroundColour background, uint8_t* bgr) {
    const unsigned rest = 255 - alpha;
    bgr[0] = static_cast<uint8_t>(divide_by_255(blue * alpha + rest * static_cast<unsigned>(background.blue)));
    bgr[1] = static_cast<uint8_t>(divide_by_255(green * alpha + rest * static_cast<unsigned>(background.green)));
    bgr[2] = static_cast<uint8_t>(divide_by_255(red * alpha + rest * static_cast<unsigned>(background.red)));
}

#if defined(__SSE2__)
// Two pixels widened to 16-bit lanes blue, green, red, alpha, blended in each lane exactly as
// blend_pixel does: every product and sum stays below 65,536.
inline __m128i blend_two(__m128i pixels, __m128i background) {
    const __m128i bgra = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 0, 1, 2)),
                                             _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3)),
                                              _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(bgra, alpha), _mm_mullo_epi16(rest, background));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, _mm_set1_epi16(1)), _mm_srli_epi16(sum, 8)), 8);
}

// Four pixels of red, green, blue, alpha blended; each is stored as four bytes, the fourth
// overwritten by the next pixel, so the caller leaves the last pixel to the plain loop.
inline void blend_four(__m128i four, __m128i background, uint8_t* bgr) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = blend_two(_mm_unpacklo_epi8(four, zero), background);
    const __m128i high = blend_two(_mm_unpackhi_epi8(four, zero), background);
    uint32_t words[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), _mm_packus_epi16(low, high));
    memcpy(bgr, &words[0], 4);
    memcpy(bgr + 3, &words[1], 4);
    memcpy(bgr + 6, &words[2], 4);
    memcpy(bgr + 9, &words[3], 4);
}

// The alphas of four 32-bit TIM2 pixels as tim2_alpha gives them: twice the stored one, saturating
// at 255, and 127 itself taken as 255.
inline __m128i tim2_alpha_four(__m128i four) {
    const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i doubled = _mm_or_si128(_mm_adds_epu8(four, four), _mm_cmpeq_epi8(four, _mm_set1_epi8(127)));
    return _mm_or_si128(_mm_andnot_si128(alpha_bytes, four), _mm_and_si128(alpha_bytes, doubled));
}

// Pixels of four bytes blended four at a time; returns how many were done (none but the last).
template <bool Tim2Alpha>
uint64_t blend_wide(const uint8_t* rgba, uint64_t count, BackgroundColour colour, uint8_t* bgr) {
    const __m128i background =
        _mm_setr_epi16(static_cast<short>(colour.blue), static_cast<short>(colour.green), static_cast<short>(colour.red), 0,
                       static_cast<short>(colour.blue), static_cast<short>(colour.green), static_cast<short>(colour.red), 0);
    uint64_t k = 0;
    for (; k + 4 < count; k += 4, rgba += 16, bgr += 12) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba));
        if (Tim2Alpha)
            four = tim2_alpha_four(four);
        blend_four(four, background, bgr);
    }
    return k;
}
#endif

// Pixels of four bytes blended; Tim2Alpha: their alpha is the stored 0 to 128.
template <bool Tim2Alpha>
void blend_four_byte_pixels(const uint8_t* rgba, uint64_t count, BackgroundColour background, uint8_t* bgr) {
    uint64_t k = 0;
#if defined(__SSE2__)
    // A background outside 0..255 is left to the plain loop.
    if (background.red >= 0 && background.red < 256 && background.green >= 0 && background.green < 256 &&
        background.blue >= 0 && background.blue < 256)
        k = blend_wide<Tim2Alpha>(rgba, count, background, bgr);
#endif
    for (rgba += 4 * k, bgr += 3 * k; k < count; k++, rgba += 4, bgr += 3)
        blend_pixel(rgba[0], rgba[1], rgba[2], Tim2Alpha ? tim2_alpha(rgba[3]) : rgba[3], background, bgr);
}

// Three-byte pixels with the first and third byte traded. Five pixels are the first 15 bytes of 16
// read and written at once: a round reads one byte beyond its pixels and writes it again, and the
// last pixels are left to the plain loop.
void swap_red_blue(const uint8_t* from, uint64_t count, uint8_t* to) {
    uint64_t k = 0;
#if defined(__SSE2__)
    // The bytes by their place in a pixel: the middle stays, the first and the third move two on.
    const __m128i middle = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    const __m128i third = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    const __m128i first = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    for (; k + 6 <= count; k += 5, from += 15, to += 15) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i swapped = _mm_or_si128(
            _mm_and_si128(pixels, middle),
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(pixels, 2), third), _mm_and_si128(_mm_srli_si128(pixels, 2), first)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), swapped);
    }
#endif
    for (; k < count; k++, from += 3, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

}  // namespace

int direct_form_bytes(int form) {
    return form == DIRECT_TIM2_24BIT ? 3 : form == DIRECT_TIM2_16BIT ? 2 : 4;
}

void direct_to_rgba(const uint8_t* from, uint64_t count, int form, uint8_t* to) {
    if (form == DIRECT_RGBA) {
        memcpy(to, from, static_cast<size_t>(4 * count));
    } else if (form == DIRECT_TIM2_24BIT) {
        for (uint64_t k = 0; k < count; k++, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    } else if (form == DIRECT_TIM2_16BIT) {
        for (uint64_t k = 0; k < count; k++, from += 2, to += 4) {
            const unsigned v = from[0] | from[1] << 8;
            to[0] = tim2_16bit_red(v);
            to[1] = tim2_16bit_green(v);
            to[2] = tim2_16bit_blue(v);
            to[3] = 255;
        }
    } else {
        for (uint64_t k = 0; k < count; k++, from += 4, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = tim2_alpha(from[3]);
        }
    }
}

void direct_to_bgr(const uint8_t* from, uint64_t count, int form, BackgroundColour background, uint8_t* to) {
    // 16- and 24-bit pixels are opaque: blending gives their own colours, whatever the background.
    if (form == DIRECT_TIM2_24BIT) {
        swap_red_blue(from, count, to);
    } else if (form == DIRECT_TIM2_16BIT) {
        for (uint64_t k = 0; k < count; k++, from += 2, to += 3) {
            const unsigned v = from[0] | from[1] << 8;
            to[0] = tim2_16bit_blue(v);
            to[1] = tim2_16bit_green(v);
            to[2] = tim2_16bit_red(v);
        }
    } else if (form == DIRECT_RGBA) {
        blend_four_byte_pixels<false>(from, count, background, to);
    } else {
        blend_four_byte_pixels<true>(from, count, background, to);
    }
}

void blend_colour(const uint8_t* rgba, BackgroundColour background, uint8_t* bgr) {
    blend_pixel(rgba[0], rgba[1], rgba[2], rgba[3], background, bgr);
}

bool direct_store_pixel(int form, const uint8_t* rgba, bool set_alpha, uint8_t* stored) {
    if (form == DIRECT_TIM2_16BIT) {
        // Each channel to the nearest step: 0-3 -> 0, 4-11 -> 8, ... 244-255 -> 248.
        unsigned steps[3];
        for (int c = 0; c < 3; c++)
            steps[c] = (rgba[c] + 4u) >> 3 > 31 ? 31 : (rgba[c] + 4u) >> 3;
        const unsigned v = ((stored[0] | stored[1] << 8) & 0x8000u) | steps[0] | steps[1] << 5 | steps[2] << 10;
        stored[0] = static_cast<uint8_t>(v);
        stored[1] = static_cast<uint8_t>(v >> 8);
        return tim2_16bit_red(v) == rgba[0] && tim2_16bit_green(v) == rgba[1] && tim2_16bit_blue(v) == rgba[2] &&
               (!set_alpha || rgba[3] == 255);
    }
    stored[0] = rgba[0];
    stored[1] = rgba[1];
    stored[2] = rgba[2];
    if (form == DIRECT_TIM2_24BIT)
        return !set_alpha || rgba[3] == 255;
    if (!set_alpha)
        return true;
    if (form == DIRECT_RGBA) {
        stored[3] = rgba[3];
        return true;
    }
    const unsigned a = rgba[3];
    stored[3] = static_cast<uint8_t>(a >= 254 ? 0x80 : (a + 1) / 2 > 126 ? 126 : (a + 1) / 2);
    return tim2_alpha(stored[3]) == a;
}
