// The CSS and the JavaScript every gallery page carries in itself.
#pragma once

extern const char* const GALLERY_STYLE;
extern const char* const GALLERY_SCRIPT;
