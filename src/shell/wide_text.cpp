// The core's UTF-8 and the interface's UTF-16.
#include "shell/shell.h"

std::wstring wide_text(const std::string& utf8) {
    // The length is passed explicitly, so no terminator is counted; empty text gives 0 units and
    // an empty result.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(units > 0 ? static_cast<size_t>(units) : 0, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    return wide;
}

std::string utf8_text(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // With -1 the count includes the terminator: "AB" gives 3 bytes. A failed call still leaves
    // one byte, so pop_back() stays valid.
    std::string utf8(bytes > 1 ? static_cast<size_t>(bytes) : 1, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.pop_back();  // the terminator
    return utf8;
}
