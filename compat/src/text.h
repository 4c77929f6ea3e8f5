// Wide strings (UTF-32 wchar_t on Linux) to and from the UTF-8 bytes of Linux paths and of
// libcurl. Bytes that are not UTF-8 travel as the code points U+DC80 to U+DCFF and come back
// unchanged, so any Linux path survives the round trip.
#pragma once

#include <string>

std::string WideToUtf8(const wchar_t* text);
std::wstring Utf8ToWide(const std::string& text);
// A Windows path as a Linux path: '\' separates folders.
std::string LinuxPath(const wchar_t* windowsPath);
