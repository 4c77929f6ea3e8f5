/*
 * Converts between wide strings and UTF-8 so that any byte string survives the round trip.
 * Utf8ToWide decodes each well-formed sequence through DecodeUtf8 and turns every other byte into
 * kEscapedByteBase plus that byte; WideToUtf8 encodes each wchar_t through AppendUtf8, which
 * writes those escaped code points back as the one raw byte. LinuxPath is WideToUtf8 with
 * backslashes turned into slashes.
 */
#include "compat/src/text.h"

#include <algorithm>
#include <cstdint>

namespace {

// Stand-ins for single bytes that are not UTF-8 (lone low surrogates, which UTF-8 never holds).
constexpr uint32_t kEscapedByteBase = 0xDC00;

void AppendUtf8(std::string& out, uint32_t c) {
  // Only U+DC80 to U+DCFF are taken as raw bytes: a byte below 0x80 always decodes, so Utf8ToWide
  // never escapes one.
  if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF) {
    out += char(c - kEscapedByteBase);
  } else if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when it is not one.
size_t DecodeUtf8(const std::string& s, size_t i, uint32_t* c) {
  const auto byte = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t b0 = byte(i);
  size_t length;
  uint32_t min;
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, min = 0x80, *c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, min = 0x800, *c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, *c = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is rejected before any continuation byte is read.
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    *c = (*c << 6) | (byte(i + k) & 0x3F);
  }
  const bool surrogate = *c >= 0xD800 && *c <= 0xDFFF;
  // Overlong forms fail the minimum: C0 80 decodes to 0, below 0x80, so both bytes are escaped.
  return (*c < min || *c > 0x10FFFF || surrogate) ? 0 : length;
}

}  // namespace

std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  if (text)
    for (; *text; ++text) AppendUtf8(out, uint32_t(*text));
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    uint32_t c;
    const size_t length = DecodeUtf8(text, i, &c);
    if (length == 0) {
      // A lone byte 0xFF becomes U+DCFF, which AppendUtf8 turns back into 0xFF.
      out += wchar_t(kEscapedByteBase + uint8_t(text[i]));
      ++i;
    } else {
      out += wchar_t(c);
      i += length;
    }
  }
  return out;
}

std::string LinuxPath(const wchar_t* windowsPath) {
  std::string path = WideToUtf8(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}
