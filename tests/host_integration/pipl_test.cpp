// The PiPL bytes of each plug-in, against the resource layout the host reads before it loads the
// code: every property's vendor, key, id, length field, padding and value.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/lib/pipl.h"
#include "tests/support/plugin_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

struct PiplCase {
  const char* matchName;
  const char* displayName;
  uint32_t globalOutFlags;
  uint32_t globalOutFlags2;
};

Bytes ExpectedPipl(const PiplCase& c, const std::string& category) {
  Bytes out;
  U16(out, 1);
  U32(out, 0);
  U32(out, 12);
  Bytes kind;
  Code(kind, "eFKT");
  Property(out, "kind", kind, 4);
  Bytes name = Pascal(c.displayName);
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
  Property(out, "eGLO", Word(c.globalOutFlags), 4);
  Property(out, "eGL2", Word(c.globalOutFlags2), 4);
  Bytes match = Pascal(c.matchName);
  Property(out, "eMNA", match, uint32_t(match.size()));
  Property(out, "aeFL", Word(8), 4);
  return out;
}

class PiplTest : public testing::TestWithParam<PiplCase> {};

TEST_P(PiplTest, BytesFollowTheResourceLayout) {
  const PiplCase& c = GetParam();
  const std::string path = std::string(KELDA_PLUGIN_DIR) + "/" + c.matchName + ".pipl";
  Bytes actual = ReadFile(path);
  ASSERT_FALSE(actual.empty()) << path;
  EXPECT_EQ(actual, ExpectedPipl(c, "Veltro 4"));

  host::Pipl decoded;
  std::string error;
  ASSERT_TRUE(host::DecodePipl(actual, &decoded, &error)) << error;
  EXPECT_EQ(decoded.PascalString("eMNA"), c.matchName);
  EXPECT_EQ(decoded.Find("eINF")->length, 2u);
}

INSTANTIATE_TEST_SUITE_P(Plugins, PiplTest,
                         testing::Values(PiplCase{"AE_Kelda_Warp", "Kelda Zizo", 0x48024, 0x8},
                                         PiplCase{"AE_Kelda_Slice", "Kelda Vazud", 0x24, 0x8},
                                         PiplCase{"AE_Kelda_Grunge", "Kelda Zodovi", 0x24, 0x108},
                                         PiplCase{"AE_Kelda_Page_Peel", "Kelda Voda Vede", 0x24, 0x108}),
                         [](const testing::TestParamInfo<PiplCase>& info) {
                           return std::string(info.param.matchName + 9);
                         });

TEST(PiplDecoder, RefusesBytesCutShort) {
  Bytes good = ExpectedPipl({"AE_Kelda_Warp", "Kelda Zizo", 0x48024, 0x8}, "Veltro 4");
  host::Pipl decoded;
  std::string error;
  for (size_t cut : {size_t(0), size_t(9), size_t(30), good.size() - 1}) {
    Bytes shortened(good.begin(), good.begin() + cut);
    EXPECT_FALSE(host::DecodePipl(shortened, &decoded, &error)) << cut;
  }
  Bytes huge = good;
  huge[6] = 0xFF;  // property count far beyond the data
  EXPECT_FALSE(host::DecodePipl(huge, &decoded, &error));
}

}  // namespace
