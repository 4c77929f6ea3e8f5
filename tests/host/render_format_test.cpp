// The pixel format the host asks a plug-in for is one that the plug-in registered at global
// setup, on both paths: the Dissolve plug-in, which registers only 32-bit float, is never handed
// 8-bit frames; a plug-in that registered nothing the path can give gets no render at all.
#include <gtest/gtest.h>

#include <string>

#include "host/lib/host_calls.h"
#include "host/lib/render.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr PrPixelFormat k8u = PrPixelFormat_BGRA_4444_8u;
constexpr PrPixelFormat k32f = PrPixelFormat_BGRA_4444_32f;
constexpr PrPixelFormat kNone = PrPixelFormat_Invalid;

struct FormatCase {
  const char* plugin;
  bool registers;  // false: the host's AddSupportedPixelFormat fails, nothing is registered
  bool gpu, float32;
  PrPixelFormat expected;  // kNone: refused
  const char* says;        // in the message of a refusal
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.plugin << (c.registers ? "" : " registering nothing") << (c.gpu ? " gpu" : " effect")
      << (c.float32 ? " float" : "");
}

class RenderFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RenderFormat, IsOneThePluginRegistered) {
  const FormatCase& c = GetParam();
  testing_support::LoadedEffect effect(c.plugin);
  if (!c.registers) host::FailCall("AddSupportedPixelFormat", PF_Err_OUT_OF_MEMORY);
  host::SendGlobalSetup(effect.instance);
  host::ClearFaults();

  PrPixelFormat format = kNone;
  std::string error;
  const bool chosen = host::ChooseRenderFormat(effect.instance, c.gpu, c.float32, &format, &error);
  EXPECT_EQ(chosen, c.expected != kNone) << error;
  EXPECT_EQ(format, c.expected);
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Host, RenderFormat,
    ::testing::Values(
        FormatCase{"AE_Kelda_Warp", true, false, false, k8u, ""},
        FormatCase{"AE_Kelda_Warp", true, false, true, k32f, ""},
        FormatCase{"AE_Kelda_Warp", true, true, false, k32f, ""},
        FormatCase{"AE_Kelda_Dissolve", true, false, false, k32f, ""},
        FormatCase{"AE_Kelda_Dissolve", true, false, true, k32f, ""},
        FormatCase{"AE_Kelda_Dissolve", true, true, false, k32f, ""},
        FormatCase{"AE_Kelda_Warp", false, false, false, kNone, "takes no pixel format"},
        FormatCase{"AE_Kelda_Warp", false, true, true, kNone, "the GPU path has only float"},
        FormatCase{"AE_Kelda_Dissolve", false, false, true, kNone, "takes no pixel format"}));

// A plug-in whose only format is one the host does not make, or 8-bit only where float frames
// are asked for.
TEST(RenderFormatTest, FormatsNoPathCanGiveAreNamed) {
  host::EffectInstance instance;
  PrPixelFormat format = kNone;
  std::string error;
  instance.pixelFormats = {PrPixelFormat(0x61767579)};  // 'yuva', bytes in memory order
  EXPECT_FALSE(host::ChooseRenderFormat(instance, false, false, &format, &error));
  EXPECT_NE(error.find("takes 'yuva', none of which this host renders"), std::string::npos)
      << error;
  instance.pixelFormats = {k8u};
  EXPECT_FALSE(host::ChooseRenderFormat(instance, false, true, &format, &error));
  EXPECT_NE(error.find("takes 8-bit BGRA, not the 32-bit float frames asked for"),
            std::string::npos)
      << error;
  EXPECT_FALSE(host::ChooseRenderFormat(instance, true, false, &format, &error));
  EXPECT_EQ(format, kNone);
}

}  // namespace
