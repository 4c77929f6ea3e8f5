#include "host/lib/system_message.h"

#include <windows.h>

#include <vector>

namespace host {

std::string SystemMessage(unsigned long code, const std::string& file) {
  // A text refers to its inserts by number, %1 to %99, and the system reads as many arguments
  // as the highest one names: each of them is the file.
  constexpr size_t kMostInserts = 99;
  std::vector<DWORD_PTR> inserts(kMostInserts, reinterpret_cast<DWORD_PTR>(file.c_str()));
  char* text = nullptr;
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                          FORMAT_MESSAGE_ARGUMENT_ARRAY,
                      nullptr, code, 0, reinterpret_cast<char*>(&text), 0,
                      reinterpret_cast<va_list*>(inserts.data())))
    return std::string();
  std::string message = text;
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  return message;
}

}  // namespace host
