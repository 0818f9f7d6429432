// UTF-8 arguments: the wide command line on Windows, argv elsewhere.
#include "cli/utf8_arguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

// On Windows, splits the process's own wide command line and converts each argument to UTF-8,
// falling back to argv when the split fails; elsewhere copies argv unchanged.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; i++) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // The count includes the terminating zero: "abc" takes 4 bytes but gives a string of 3.
        std::string text(bytes > 0 ? bytes - 1 : 0, '\0');
        if (bytes > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        arguments.push_back(text);
    }
    LocalFree(wide);
    return arguments;
}
#else
std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
#endif
