// Direct-colour pixels in the forms they come in, turned into the two forms the files want: red,
// green, blue, alpha (PNG) and blue, green, red blended against the background (BMP, the screen).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/workspace.h"

// The forms: four bytes red, green, blue, alpha 0-255; or as a TIM2 file stores them, 16 bits (red
// in bits 0-4, green 5-9, blue 10-14, opaque), 24 bits (red, green, blue, opaque) or 32 bits (red,
// green, blue, then an alpha of 0 to 128).
enum DirectForm { DIRECT_RGBA, DIRECT_TIM2_16BIT, DIRECT_TIM2_24BIT, DIRECT_TIM2_32BIT };

// Bytes one pixel of form takes.
int direct_form_bytes(int form);

// count pixels of form as red, green, blue, alpha 0-255.
void direct_to_rgba(const uint8_t* from, uint64_t count, int form, uint8_t* rgba);

// count pixels of form as blue, green, red: each channel weighed against the background's by the
// pixel's alpha, (c x a + (255 - a) x background) / 255 truncated; opaque pixels keep their colours.
void direct_to_bgr(const uint8_t* from, uint64_t count, int form, BackgroundColour background, uint8_t* bgr);

// One colour of red, green, blue, alpha blended as direct_to_bgr blends it, as blue, green, red.
void blend_colour(const uint8_t* rgba, BackgroundColour background, uint8_t* bgr);

// The stored bytes of one pixel of form (direct_form_bytes of them at stored) made to decode to
// rgba as nearly as the form can hold it: 16-bit channels to the nearest of their 32 steps, bit 15
// kept; 32-bit alpha by the inverse of decoding (255 and 254 -> 0x80, 253 -> 126, any other a ->
// (a + 1) / 2, so that the stored alpha decodes to the nearest it can); with set_alpha false the
// stored alpha stays. Returns whether the pixel now decodes to rgba exactly (16- and 24-bit pixels
// are opaque: an alpha below 255 is not held).
bool direct_store_pixel(int form, const uint8_t* rgba, bool set_alpha, uint8_t* stored);
