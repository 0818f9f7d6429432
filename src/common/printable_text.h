// Names as they may be shown: a name from the disc or from a folder (a member's path, a file found
// in a folder given to `all`, an output path) can hold control characters, and a terminal takes ESC,
// CSI and the other C0 and C1 controls as commands (a new title, a cleared screen). Shown, each byte of
// a control character is written \xHH; what the controls would have started is then plain text.
#pragma once

#include <string>

// text as UTF-8: each byte that begins no UTF-8 character (a name in another encoding) becomes
// U+FFFD, as a JSON document writes it; text that is UTF-8 comes back as it is.
std::string utf8_or_replacement(const std::string& text);

// text with every C0 control (0x00-0x1F), DEL (0x7F) and C1 control (U+0080-U+009F, and the bytes
// 0x80-0x9F that begin no UTF-8 character, which an 8-bit terminal takes as C1) written as \xHH, one
// for each of its bytes; everything else as it is.
std::string printable_text(const std::string& text);
