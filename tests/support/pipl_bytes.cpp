#include "tests/support/pipl_bytes.h"

namespace testing_support {

namespace {

using Bytes = std::vector<uint8_t>;

void U16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void U32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// A four-character code as the file stores it: "8BIM" appears as "MIB8".
void Code(Bytes& b, const char* c) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(c[i]));
}
void Pad(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// Appends one property whose data is `data` and whose length field is `length`; the data is
// padded with zeros to a multiple of four bytes.
void Property(Bytes& out, const char* key, Bytes data, uint32_t length) {
  Code(out, "8BIM");
  Code(out, key);
  U32(out, 0);
  U32(out, length);
  Pad(data);
  out.insert(out.end(), data.begin(), data.end());
}

Bytes Pascal(const std::string& s) {
  Bytes b;
  b.push_back(uint8_t(s.size()));
  for (char c : s) b.push_back(uint8_t(c));
  Pad(b);
  return b;
}

Bytes Word(uint32_t v) {
  Bytes b;
  U32(b, v);
  return b;
}

}  // namespace

std::vector<uint8_t> ExpectedPiplBytes(const std::string& matchName,
                                       const std::string& displayName,
                                       const std::string& category, uint32_t globalOutFlags,
                                       uint32_t globalOutFlags2) {
  Bytes out;
  U16(out, 1);
  U32(out, 0);
  U32(out, 12);
  Bytes kind;
  Code(kind, "eFKT");
  Property(out, "kind", kind, 4);
  Bytes name = Pascal(displayName);
  Property(out, "name", name, uint32_t(name.size()));
  Bytes catg = Pascal(category);
  Property(out, "catg", catg, uint32_t(catg.size()));
  Bytes entry{'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0};
  Pad(entry);
  Property(out, "8664", entry, uint32_t(entry.size()));
  Bytes pipl, spec;
  U16(pipl, 2), U16(pipl, 0);
  U16(spec, 13), U16(spec, 9);
  Property(out, "ePVR", pipl, 4);
  Property(out, "eSVR", spec, 4);
  Property(out, "eVER", Word(0x80001), 4);
  Property(out, "eINF", Bytes{0, 0}, 2);  // two bytes counted, padded to four in the file
  Property(out, "eGLO", Word(globalOutFlags), 4);
  Property(out, "eGL2", Word(globalOutFlags2), 4);
  Bytes match = Pascal(matchName);
  Property(out, "eMNA", match, uint32_t(match.size()));
  Property(out, "aeFL", Word(8), 4);
  return out;
}

}  // namespace testing_support
