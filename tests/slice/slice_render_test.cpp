// Whole Vazud frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: the transition starts on clip A and ends on clip B whatever the layout, order and
// motion blur; opaque clips stay opaque where the strips meet exactly; the burning edges light
// the middle; a missing clip takes the strips their full way; each pass's failed build paints its
// code and the next frame builds again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/slice/slice_params.h"
#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "host/lib/world.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int32_t W = 96, H = 54;

using Frame = std::vector<float>;

// Every channel of a frame as floats (8-bit values / 255), rows without padding.
Frame Channels(const host::World& w) {
  Frame out;
  for (int32_t y = 0; y < w.def.height; ++y) {
    const uint8_t* row = w.Row(y);
    for (int32_t i = 0; i < w.def.width * 4; ++i) {
      if (w.format == PrPixelFormat_BGRA_4444_32f) {
        float f;
        std::memcpy(&f, row + i * 4, 4);
        out.push_back(f);
      } else {
        out.push_back(row[i] / 255.0f);
      }
    }
  }
  return out;
}

float MaxDifference(const Frame& x, const Frame& y) {
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

double Rms(const Frame& x, const Frame& y) {
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i] - y[i]) * (x[i] - y[i]);
  return std::sqrt(sum / double(x.size()));
}

// Alpha is channel 3 of BGRA.
float LowestAlpha(const Frame& f) {
  float lowest = 1;
  for (size_t i = 3; i < f.size(); i += 4) lowest = std::min(lowest, f[i]);
  return lowest;
}

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

const char* FormatName(PrPixelFormat f) {
  return f == PrPixelFormat_BGRA_4444_8u ? "8-bit" : "float";
}

// At both ends every strip shows one clip at rest, read at its own texels: the 8-bit result is
// that clip within one step, the float one within linear filtering's rounding.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 2e-4f; }

// One setting of the controls, by index and value (sliders, angles in degrees, checkboxes).
struct Setting {
  int32_t index;
  double value;
};

class SliceRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Slice");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    for (const PrPixelFormat f : kFormats) {
      const int i = f == PrPixelFormat_BGRA_4444_32f;
      host::MakeWorld(&clipA[i], W, H, f);
      host::MakeWorld(&clipB[i], W, H, f);
      host::FillSampleFrame(&clipA[i], 0);
      host::FillSampleFrame(&clipB[i], 1);
    }
  }
  void TearDown() override {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatReset();
    CompatGlReset();
  }

  host::EffectInstance& Instance() { return effect->instance; }
  PF_ParamDef& Param(int32_t index) { return Instance().params[index]; }

  void Set(const Setting& s) {
    PF_ParamDef& p = Param(s.index);
    switch (p.param_type) {
      case PF_Param_ANGLE:
        p.u.ad.value = PF_Fixed(s.value * 65536.0);
        break;
      case PF_Param_CHECKBOX:
        p.u.bd.value = int32_t(s.value);
        break;
      default:
        p.u.fs_d.value = s.value;
    }
  }

  Frame Render(PrPixelFormat format, double progress, bool withA = true, bool withB = true) {
    const int i = format == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), withA ? &clipA[i] : nullptr,
                                      withB ? &clipB[i] : nullptr, &out,
                                      host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat f) { return Channels(clipA[f == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat f) { return Channels(clipB[f == PrPixelFormat_BGRA_4444_32f]); }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

// Layouts, orders and motion blurs the ends must not depend on; each row changes the defaults.
struct Layout {
  const char* what;
  std::vector<Setting> settings;
};
const Layout kLayouts[] = {
    {"defaults", {}},
    {"angle 30", {{SliceAngle, 30}}},
    {"angle 90, 2 slices", {{SliceAngle, 90}, {SliceSlices, 2}}},
    {"angle -135, 32 slices", {{SliceAngle, -135}, {SliceSlices, 32}}},
    {"random order", {{SliceRandom, 1}, {SliceSeed, 77}}},
    {"horizontal off, delay 0", {{SliceHorizontal, 0}, {SliceDelay, 0}}},
    {"start centre 60, end centre 30", {{SliceStartCenter, 60}, {SliceEndCenter, 30}}},
    {"motion blur off", {{SliceEnableMotionBlur, 0}}},
    {"full motion blur, wide burn", {{SliceMotionBlur, 100}, {SliceBurnWidth, 100}}},
};

TEST_F(SliceRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  const std::vector<PF_ParamDef> defaults = Instance().params;
  for (const Layout& layout : kLayouts) {
    Instance().params = defaults;
    for (const Setting& s : layout.settings) Set(s);
    for (const PrPixelFormat f : kFormats) {
      EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f))
          << layout.what << " " << FormatName(f);
      EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f))
          << layout.what << " " << FormatName(f);
    }
  }
}

TEST_F(SliceRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  Set({SliceMotionBlur, 100});
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.0, 1.0}) {
      Set({SliceEnableMotionBlur, 1});
      const Frame blurred = Render(f, progress);
      Set({SliceEnableMotionBlur, 0});
      const Frame sharp = Render(f, progress);
      // 96 and 12 equal samples of an 8-bit frame (half floats) sum exactly in the float slices
      // image; float clips round in their last bits on the way.
      EXPECT_LE(MaxDifference(blurred, sharp), f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 1e-5f)
          << progress << " " << FormatName(f);
    }
  }
}

TEST_F(SliceRenderTest, OpaqueClipsGiveOpaqueFramesWhereStripsMeetExactly) {
  // Strips parallel to the frame's edges travel exactly the frame's length: the arriving strip
  // of clip B closes up to the leaving strip of clip A. (At oblique angles the travel is cut to
  // the frame's height through its middle, and the lanes by the corners open a transparent gap
  // between the two; see the shaders' README.)
  for (const double angle : {0.0, 90.0, 180.0}) {
    Set({SliceAngle, angle});
    for (const PrPixelFormat f : kFormats) {
      for (const double progress : {0.2, 0.5, 0.8}) {
        // The strips' seams and the frame's rim are antialiased by the jitter over the samples.
        EXPECT_GE(LowestAlpha(Render(f, progress)), 0.97f)
            << angle << " " << progress << " " << FormatName(f);
      }
    }
  }
}

TEST_F(SliceRenderTest, MiddleMovesTheStripsAndBurnsTheirEdges) {
  for (const PrPixelFormat f : kFormats) {
    Set({SliceBurnAmount, 0});
    const Frame unburnt = Render(f, 0.5);
    Set({SliceBurnAmount, 100});
    Param(SliceBurnColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
    const Frame burnt = Render(f, 0.5);
    EXPECT_GT(MaxDifference(unburnt, A(f)), 0.2f) << "clip A has moved";
    EXPECT_GT(MaxDifference(unburnt, B(f)), 0.2f) << "clip B has not arrived";
    // The orange glow adds light, more red than blue (BGRA: blue is channel 0, red channel 2).
    double addedRed = 0, addedBlue = 0;
    for (size_t i = 0; i < burnt.size(); i += 4) {
      EXPECT_GE(burnt[i + 2], unburnt[i + 2] - 1.0f / 255) << i / 4;
      addedBlue += burnt[i] - unburnt[i];
      addedRed += burnt[i + 2] - unburnt[i + 2];
    }
    EXPECT_GT(addedRed, 20.0) << FormatName(f);
    EXPECT_GT(addedRed, 3 * addedBlue) << FormatName(f);
  }
}

TEST_F(SliceRenderTest, AMissingClipTakesTheStripsTheirFullWay) {
  for (const PrPixelFormat f : kFormats) {
    // Clip B missing: it stands in as transparent black, and End Center counts as 0, so the
    // frame is the same whatever End Center says.
    Set({SliceEndCenter, 100});
    const Frame full = Render(f, 0.4, true, false);
    Set({SliceEndCenter, 0});
    EXPECT_EQ(MaxDifference(Render(f, 0.4, true, false), full), 0.0f) << FormatName(f);
    Set({SliceEndCenter, 100});
    EXPECT_NE(MaxDifference(Render(f, 0.4), Render(f, 0.4, true, false)), 0.0f);
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), Frame(size_t(W) * H * 4, 0.0f)), 0.0f)
        << "clip B missing: transparent at the end";
    EXPECT_LE(MaxDifference(Render(f, 0.0, true, false), A(f)), EndTolerance(f));
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing";
    EXPECT_EQ(MaxDifference(Render(f, 0.0, false, true), Frame(size_t(W) * H * 4, 0.0f)), 0.0f);
  }
}

// A fault in the first use of the effect-API slot, and the code it paints.
struct SlotFailure {
  const char* name;
  void (*fault)();
  RenderErrorCode code;
};
void PrintTo(const SlotFailure& f, std::ostream* os) { *os << f.name; }

// The effect-API slot builds seven programs at its first use, in the order burn, step, blend,
// input prepass, mesh, motion blur, directional blur; each compiles one fragment shader.
template <unsigned EarlierBuilds>
void FailFragmentBuild() {
  CompatFailCall("glCompileShader:fragment", 1, EarlierBuilds, 1);
}

class SliceSlotFailureTest : public SliceRenderTest,
                             public testing::WithParamInterface<SlotFailure> {};

TEST_P(SliceSlotFailureTest, PaintsItsCodeAndTheNextFrameSetsTheSlotUpAgain) {
  for (const PrPixelFormat f : kFormats) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    GetParam().fault();
    const Frame failed = Render(f, 0.0);
    host::World painted;
    host::MakeWorld(&painted, W, H, f);
    MyThreadInData job{};
    job.width = W, job.height = H, job.rowBytesOut = painted.def.rowbytes;
    job.dataOut = painted.def.data;
    if (f == PrPixelFormat_BGRA_4444_8u)
      PaintErrorFrameBgra8(job, GetParam().code);
    else
      PaintErrorFrameBgra32f(job, GetParam().code);
    EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f) << GetParam().name;
    CompatReset();
    CompatGlReset();
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << "the slot is set up again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slot, SliceSlotFailureTest,
    testing::Values(
        SlotFailure{"GlVersion20", [] { CompatGlSetString(COMPAT_GL_VERSION, "2.0 Mesa"); }, 800200},
        SlotFailure{"Burn", FailFragmentBuild<0>, 400171},
        SlotFailure{"Step", FailFragmentBuild<1>, 400201},
        SlotFailure{"Blend", FailFragmentBuild<2>, 400191},
        SlotFailure{"InputPrepassWithRatio", FailFragmentBuild<3>, 400851},
        SlotFailure{"Mesh", FailFragmentBuild<4>, 400181},
        SlotFailure{"MotionBlur", FailFragmentBuild<5>, 400771},
        SlotFailure{"DirectionalBlur", FailFragmentBuild<6>, 400281}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliceRenderTest, FirstFrameBuildsSevenPrograms) {
  // An eighth fragment compile would fail; none is made.
  CompatFailCall("glCompileShader:fragment", 1, 7, 1);
  for (const PrPixelFormat f : kFormats)
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << FormatName(f);
}

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
struct GpuCase {
  PrGPUDeviceFramework framework;
  bool float32;
};
void PrintTo(const GpuCase& c, std::ostream* os) {
  *os << (c.framework == PrGPUDeviceFramework_CUDA ? "CUDA" : "OpenCL")
      << (c.float32 ? " 32f" : " 16f");
}

class SliceGpuTest : public SliceRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    SliceRenderTest::SetUp();
    host::ResetGpuDevices();
    std::string error;
    if (!host::OpenGpuRenderSession(Instance(), GetParam().framework, GetParam().float32, &session,
                                    &error))
      GTEST_SKIP() << error;
    open = true;
  }
  void TearDown() override {
    if (open) host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
    SliceRenderTest::TearDown();
    host::ResetGpuDevices();
  }

  // A device frame of the session holding a float world's picture.
  PPixHand NewGpuFrameOf(const host::World& world) {
    PPixHand frame = host::NewGpuFrame(uint32_t(session.device), session.format, W, H);
    std::vector<float> picture;
    for (int32_t y = 0; y < H; ++y) {
      const auto* row = reinterpret_cast<const float*>(world.Row(y));
      picture.insert(picture.end(), row, row + W * 4);
    }
    EXPECT_TRUE(host::WriteGpuFrame(frame, picture.data(), W * 16));
    return frame;
  }

  Frame RenderGpu(double progress) {
    host::World out;
    host::MakeWorld(&out, W, H, PrPixelFormat_BGRA_4444_32f);
    EXPECT_EQ(host::RenderGpuWorlds(session, clipA[1], clipB[1], &out, progress),
              suiteError_NoError);
    return Channels(out);
  }

  // Half-float device frames hold the clips to 11 significant bits.
  float Tolerance() const { return GetParam().float32 ? 2e-4f : 1e-3f; }

  host::GpuRenderSession session;
  bool open = false;
};

TEST_P(SliceGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  const Frame a = A(PrPixelFormat_BGRA_4444_32f), b = B(PrPixelFormat_BGRA_4444_32f);
  const std::vector<PF_ParamDef> defaults = Instance().params;
  for (const Layout& layout : {kLayouts[0], kLayouts[1], kLayouts[4], kLayouts[7]}) {
    Instance().params = defaults;
    for (const Setting& s : layout.settings) Set(s);
    EXPECT_LE(MaxDifference(RenderGpu(0.0), a), Tolerance()) << layout.what;
    EXPECT_LE(MaxDifference(RenderGpu(1.0), b), Tolerance()) << layout.what;
  }
}

TEST_P(SliceGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL, only the frames' way in and
  // out differs, and the channel order of the textures (on the GPU path texture red holds the
  // frame's blue). An orange glow must come out orange on both.
  Param(SliceBurnColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
  Set({SliceBurnWidth, 40});
  for (const double progress : {0.2, 0.5, 0.7}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 2e-4f : 4e-3f) << progress;
    EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 2e-5 : 1e-3) << progress;
  }
}

// What is compared value for value, in 32-bit device frames.
class SliceGpu32Test : public SliceGpuTest {};

TEST_P(SliceGpu32Test, AnAbsentFrameTakesTheStripsTheirFullWay) {
  // Clip B's frame absent: the worker adds MissingB to its flags, and End Center counts as 0.
  auto renderWithoutB = [&](double progress) {
    PPixHand frames[2] = {NewGpuFrameOf(clipA[1]), nullptr};
    PPixHand out = nullptr;
    const PrTime time = PrTime(std::llround(progress * double(session.duration)));
    EXPECT_EQ(host::RenderGpuFrame(session.transition, time, frames, 2, &out), suiteError_NoError);
    std::vector<float> picture(size_t(W) * H * 4, -1.0f);
    if (out) {
      EXPECT_TRUE(host::ReadGpuFrame(out, picture.data(), W * 16));
    }
    host::DisposeGpuFrame(out);
    host::DisposeGpuFrame(frames[0]);
    return picture;
  };
  Set({SliceEndCenter, 100});
  const Frame full = renderWithoutB(0.4);
  Set({SliceEndCenter, 0});
  EXPECT_EQ(renderWithoutB(0.4), full);
  EXPECT_NE(RenderGpu(0.4), full);
  EXPECT_EQ(renderWithoutB(1.0), Frame(size_t(W) * H * 4, 0.0f)) << "transparent at the end";
}

// The GPU slot's first use and the codes its builds paint, compared in 32-bit frames: the
// framework's four programs, then burn, step, blend, mesh, motion blur, directional blur.
TEST_P(SliceGpu32Test, FailedBuildsPaintTheirCodesAndTheFirstFrameBuildsTenPrograms) {
  const std::pair<unsigned, RenderErrorCode> failures[] = {{4, 400171}, {9, 400281}};
  for (const auto& [earlier, code] : failures) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall("glCompileShader:fragment", 1, earlier, 1);
    const Frame failed = RenderGpu(0.0);
    std::vector<uint8_t> painted(size_t(W) * H * 16);
    PaintErrorFrameGpu(painted.data(), W * 16, 16, W, H, code + 1);
    Frame expected(size_t(W) * H * 4);
    std::memcpy(expected.data(), painted.data(), painted.size());
    EXPECT_EQ(failed, expected) << code;
    CompatReset();
  }
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  CompatFailCall("glCompileShader:fragment", 1, 10, 1);
  EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
      << "an eleventh build would have failed";
}

std::string DeviceName(const testing::TestParamInfo<GpuCase>& info) {
  return std::string(info.param.framework == PrGPUDeviceFramework_CUDA ? "Cuda" : "OpenCl") +
         (info.param.float32 ? "32f" : "16f");
}

INSTANTIATE_TEST_SUITE_P(Devices, SliceGpuTest,
                         testing::Values(GpuCase{PrGPUDeviceFramework_CUDA, true},
                                         GpuCase{PrGPUDeviceFramework_CUDA, false},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, true},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, false}),
                         DeviceName);

INSTANTIATE_TEST_SUITE_P(Devices, SliceGpu32Test,
                         testing::Values(GpuCase{PrGPUDeviceFramework_CUDA, true},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, true}),
                         DeviceName);

}  // namespace
