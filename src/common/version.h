// The release version, set once as the project's version in the top CMakeLists.txt.
#pragma once

constexpr const char VESSARYN_VERSION[] = VESSARYN_VERSION_TEXT;
