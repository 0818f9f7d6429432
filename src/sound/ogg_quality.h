// libvorbis's quality of the Ogg Vorbis files as a front end is given it: -1 to 10, as oggenc's -q.
#pragma once

#include <climits>
#include <string>

constexpr int OGG_QUALITY_REFUSED = INT_MIN;
// "-1", "6", "4.5", "0.25": the quality in hundredths; OGG_QUALITY_REFUSED for anything else.
int ogg_quality_hundredths(const std::string& text);
