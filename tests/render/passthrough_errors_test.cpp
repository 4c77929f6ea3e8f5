// Every failure of the engine's steps ends as the error frame with its code, painted by the
// plug-in into the output world.
#include <string>

#include "tests/render/passthrough_fixture.h"

namespace {

// One engine step made to fail. The table pairs each case with the code the painted error frame
// must carry, and the name becomes the test's instance name.
struct ErrorCase {
  const char* name;
  void (*arm)();  // makes the step fail
  RenderErrorCode code;
  // When set, the test first renders one good frame, so the failure lands in a frame after the
  // slot's first use. The same wglMakeCurrent failure then expects a different code: compare
  // ContextCurrent with FrameContextBusy in the table.
  bool laterFrame;  // the failing step belongs to a frame after the slot's first use
};

// The Prepass cases pass a skip of 1, so their failure lands on the second program built. The
// plug-in builds CopyPass first and InputPrepassWithRatio second.
void Fail(const char* call, DWORD error, unsigned skip = 0) {
  CompatFailCall(call, error, skip, 1);
}

// The plug-in builds CopyPass (base 400960) first, then InputPrepassWithRatio (400850).
const ErrorCase kErrors[] = {
    {"Window", [] { Fail("CreateWindowExW", 8); }, 500002, false},
    {"WindowDc", [] { Fail("GetDC", 8); }, 500003, false},
    {"PixelFormatChoice", [] { Fail("ChoosePixelFormat", 2000); }, 500004, false},
    {"PixelFormatSet", [] { Fail("SetPixelFormat", 2000); }, 500005, false},
    {"Context", [] { Fail("wglCreateContext", 2000); }, 500006, false},
    {"ContextCurrent", [] { Fail("wglMakeCurrent", 170); }, 500007, false},
    {"Version20", [] { CompatGlSetString(COMPAT_GL_VERSION, "2.0 Mesa 22.3.6"); }, 800200, false},
    {"Version14", [] { CompatGlSetString(COMPAT_GL_VERSION, "1.4"); }, 800140, false},
    {"FramebufferObject", [] { CompatGlHideExtension("GL_EXT_framebuffer_object"); }, 900211,
     false},
    {"TextureRg", [] { CompatGlHideExtension("GL_ARB_texture_rg"); }, 900212, false},
    {"TextureFloat", [] { CompatGlHideExtension("GL_ARB_texture_float"); }, 900213, false},
    {"HalfFloatPixel", [] { CompatGlHideExtension("GL_ARB_half_float_pixel"); }, 900214, false},
    {"FirstFramebuffer", [] { Fail("glCheckFramebufferStatusEXT", 1); }, 400000, false},
    {"CopyVertex", [] { Fail("glCompileShader:vertex", 1); }, 400960, false},
    {"CopyFragment", [] { Fail("glCompileShader:fragment", 1); }, 400961, false},
    {"CopyLink", [] { Fail("glLinkProgram", 1); }, 400962, false},
    {"PrepassVertex", [] { Fail("glCompileShader:vertex", 1, 1); }, 400850, false},
    {"PrepassFragment", [] { Fail("glCompileShader:fragment", 1, 1); }, 400851, false},
    {"PrepassLink", [] { Fail("glLinkProgram", 1, 1); }, 400852, false},
    {"FrameWindow", [] { Fail("CreateWindowExW", 8); }, 500002, true},
    {"FrameWindowDc", [] { Fail("GetDC", 8); }, 500003, true},
    {"FramePixelFormat", [] { Fail("SetPixelFormat", 2000); }, 500005, true},
    {"FrameContextBusy", [] { Fail("wglMakeCurrent", 170); }, 700170, true},
    {"FrameContextPixelFormat", [] { Fail("wglMakeCurrent", 2000); }, 702000, true},
    {"FrameFramebuffer", [] { Fail("glCheckFramebufferStatusEXT", 1); }, 400000, true},
};

// Joins the pass-through fixture (loaded plug-in, global setup and params setup already sent) with
// one ErrorCase per instance.
class PassThroughErrorTest : public PassThroughTest,
                             public testing::WithParamInterface<ErrorCase> {};

TEST_P(PassThroughErrorTest, PaintsTheCodeAndTheNextFrameRenders) {
  // Each case runs in both 8-bit and float output, because the fixture paints the expected error
  // frame with a separate routine per format.
  for (const PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
    host::World a, b, out;
    host::MakeWorld(&a, 128, 24, format);
    host::MakeWorld(&b, 128, 24, format);
    FillPattern(&a, 11);
    // Without this setdown, the slot built by SetUp's plug-in load could already exist, and a
    // first-use failure such as wglCreateContext would never be reached.
    Setdown();  // an empty slot: the next frame is its first use
    if (GetParam().laterFrame) {
      host::MakeWorld(&out, 128, 24, format);
      // The good frame must show clip A unchanged, which confirms the slot is fully built before
      // the failure is armed.
      ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
      ASSERT_EQ(Picture(out), Picture(a));
    }
    GetParam().arm();
    host::MakeWorld(&out, 128, 24, format);
    // The only sign of the failure is the output: it must equal ErrorPicture's own painting of the
    // case's code, byte for byte over the picture rows.
    ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE) << "failures are painted, not returned";
    EXPECT_EQ(Picture(out), ErrorPicture(out, GetParam().code));

    // Clearing every armed failure and rendering again must give clip A back, so no failed step
    // leaves a half-built slot that breaks the next frame.
    CompatReset();
    CompatGlReset();
    host::MakeWorld(&out, 128, 24, format);
    ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
    EXPECT_EQ(Picture(out), Picture(a)) << "the slot starts again or stays usable";
  }
}

// Names each instance after the case's name field, so a failing run reports the step by name
// instead of by index.
INSTANTIATE_TEST_SUITE_P(Steps, PassThroughErrorTest, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
