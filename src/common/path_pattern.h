// Shell-style patterns on members' paths on the disc, for choosing members.
#pragma once

#include <string>
#include <vector>

// Does the UTF-8 path match the pattern? "*" stands for any run of characters, "/" included; "?" for
// one character; "[...]" for one of a set ("a-z" a range, "!" or "^" first: none of them, "]" first:
// itself); "\" takes the next character as it stands. Letters A to Z match in either case. A "[" without
// its "]" is itself here; the command line refuses such a pattern (path_pattern_readable).
bool path_pattern_matches(const char* pattern, const char* path);

// Can the pattern be read as meant: every "[" that is no "\[" has its "]".
bool path_pattern_readable(const char* pattern);

// Is the path chosen: no patterns at all, or one of them matches.
bool path_chosen(const std::vector<std::string>& patterns, const char* path);
