// A hint for --only patterns that chose nothing: patterns match a member's whole path on the disc.
#pragma once

#include <string>
#include <vector>

#include "disc/disc.h"

// When a pattern matched no member's path but matches a member's file name, the line that says so
// ("patterns match the whole path on the disc (AFS/1/V_0002.ADX): did you mean --only '*/V_0002.ADX'?");
// otherwise empty. Walks the open image's directory again, members unread, in the job's mode.
std::string only_pattern_hint(DiscKind kind, ConversionMode mode, const std::vector<std::string>& patterns);
