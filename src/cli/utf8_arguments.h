// The command line's arguments as UTF-8, the encoding the core takes its paths in.
#pragma once

#include <string>
#include <vector>

// On Windows the arguments are taken from the wide command line, so folders with any characters
// work; elsewhere they are passed as they are.
std::vector<std::string> utf8_arguments(int argc, char** argv);
