// The Windows system's own words for an error code, as its messages show them to a user. Windows
// build only (system_message_windows.cpp).
#pragma once

#include <string>

namespace host {

// The system's text for `code` (GetLastError), without the line break it ends with, its inserts
// filled with `file`, the file the failed call was about: error 193's text is "%1 is not a valid
// Win32 application." (Wine's "Bad EXE format for %1."). Empty where the system has no text.
std::string SystemMessage(unsigned long code, const std::string& file);

}  // namespace host
