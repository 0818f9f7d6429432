// The CSS and the JavaScript every gallery page carries in itself.
#pragma once

extern const char* const GALLERY_STYLE;
extern const char* const GALLERY_SCRIPT;
// What a page whose pictures have further colour tables or mipmap levels carries besides: the
// swatches and levels on the cards, and the viewer's steps through them.
extern const char* const GALLERY_VARIANT_STYLE;
extern const char* const GALLERY_VARIANT_SCRIPT;
