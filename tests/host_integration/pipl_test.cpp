// The bundled host's PiPL decoder refuses bytes cut short; each plug-in's PiPL bytes are checked
// in tests/params.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/lib/pipl.h"
#include "tests/support/pipl_bytes.h"

namespace {

TEST(PiplDecoder, RefusesBytesCutShort) {
  const std::vector<uint8_t> good = testing_support::ExpectedPiplBytes(
      "AE_Kelda_Warp", "Kelda Zizo", "Veltro 4", 0x48024, 0x8);
  host::Pipl decoded;
  std::string error;
  for (size_t cut : {size_t(0), size_t(9), size_t(30), good.size() - 1}) {
    const std::vector<uint8_t> shortened(good.begin(), good.begin() + cut);
    EXPECT_FALSE(host::DecodePipl(shortened, &decoded, &error)) << cut;
  }
  std::vector<uint8_t> huge = good;
  huge[6] = 0xFF;  // property count far beyond the data
  EXPECT_FALSE(host::DecodePipl(huge, &decoded, &error));
}

}  // namespace
