/*
 * Escapes bytes one at a time, so each byte maps to text on its own: the byte 0x1B becomes the
 * four characters \x1B.
 */
#include "host/lib/printable.h"

#include <cstdio>

namespace host {

std::string PrintableBytes(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      // Five chars hold the backslash, the x, two hex digits and the terminator.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

}  // namespace host
