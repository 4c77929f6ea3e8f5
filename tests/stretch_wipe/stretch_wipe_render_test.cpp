// Whole Vudurad Iror frames through the plug-in in the bundled host, 8-bit and float, and on the
// GPU path through the test CUDA device and the OpenCL device: the transition starts on clip A
// and ends on clip B whatever the angle, stretch, edge behaviour, motion blur and exposure;
// opaque clips stay opaque; a missing clip renders transparent; a failed build of each pass
// paints its code and the next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "host/lib/world.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int32_t W = 96, H = 54;

// Every channel of a frame as floats in [0, 1] (8-bit values / 255), rows without padding.
std::vector<float> Channels(const host::World& w) {
  std::vector<float> out;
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

using Frame = std::vector<float>;

float MaxDifference(const Frame& x, const Frame& y) {
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

double Rms(const Frame& x, const Frame& y) {
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i] - y[i]) * double(x[i] - y[i]);
  return std::sqrt(sum / double(x.size()));
}

float LowestAlpha(const Frame& c) {
  float lowest = 1;
  for (size_t i = 3; i < c.size(); i += 4) lowest = std::min(lowest, c[i]);
  return lowest;
}

class StretchWipeRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Stretch_Wipe");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    for (const PrPixelFormat f : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f}) {
      host::World& a = clipA[f == PrPixelFormat_BGRA_4444_32f];
      host::World& b = clipB[f == PrPixelFormat_BGRA_4444_32f];
      host::MakeWorld(&a, W, H, f);
      host::MakeWorld(&b, W, H, f);
      host::FillSampleFrame(&a, 0);
      host::FillSampleFrame(&b, 1);
    }
  }
  void TearDown() override {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatReset();
    CompatGlReset();
  }

  host::EffectInstance& Instance() { return effect->instance; }
  PF_ParamDef& Param(int32_t index) { return Instance().params[index]; }
  void SetAngle(double degrees) { Param(StretchWipeAngle).u.ad.value = PF_Fixed(degrees * 65536); }

  // The channels of one frame at `progress`; a null clip is missing.
  Frame Render(PrPixelFormat format, double progress, bool withA = true, bool withB = true) {
    const int f = format == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), withA ? &clipA[f] : nullptr,
                                      withB ? &clipB[f] : nullptr, &out,
                                      host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat format) { return Channels(clipA[format == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat format) { return Channels(clipB[format == PrPixelFormat_BGRA_4444_32f]); }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

const char* Name(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float"; }

// At both ends every sample reads one clip at its own texels and the streaks are empty: the
// 8-bit result is that clip within one step, the float one within linear filtering's rounding.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 2e-4f; }

struct Setting {
  double angle;
  double stretch;
  int32_t stretchA, stretchB;
  int32_t edge;
  double exposure;
};

const Setting kSettings[] = {
    {0, 25, 1, 1, 1, 10},   {90, 100, 1, 1, 2, 100}, {-30, 0, 1, 0, 3, 50},
    {135, 60, 0, 1, 1, 0},  {270, 100, 0, 0, 2, 10}, {217.5, 40, 1, 1, 3, 100},
};

std::string Describe(const Setting& s) {
  return "angle " + std::to_string(s.angle) + " stretch " + std::to_string(s.stretch) +
         " switches " + std::to_string(s.stretchA) + std::to_string(s.stretchB) + " edge " +
         std::to_string(s.edge) + " exposure " + std::to_string(s.exposure);
}

TEST_F(StretchWipeRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Setting& s : kSettings) {
    SetAngle(s.angle);
    Param(StretchWipeStretch).u.fs_d.value = s.stretch;
    Param(StretchWipeStretchClipA).u.bd.value = s.stretchA;
    Param(StretchWipeStretchClipB).u.bd.value = s.stretchB;
    Param(StretchWipeEdgeBehavior).u.pd.value = s.edge;
    Param(StretchWipeExposure).u.fs_d.value = s.exposure;
    for (const int32_t blur : {0, 1}) {
      Param(StretchWipeEnableMotionBlur).u.bd.value = blur;
      for (const PrPixelFormat f : kFormats) {
        const std::string what = Describe(s) + " blur " + std::to_string(blur) + Name(f);
        EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << what;
        EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << what;
      }
    }
  }
}

TEST_F(StretchWipeRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  Param(StretchWipeMotionBlur).u.fs_d.value = 100;
  Param(StretchWipeExposure).u.fs_d.value = 100;
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.0, 1.0}) {
      Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
      const Frame blurred = Render(f, progress);
      Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
      const Frame sharp = Render(f, progress);
      // 48 equal samples of an 8-bit frame (half floats) sum exactly in the 32-bit
      // accumulation; float samples round in their last bits on the way.
      EXPECT_LE(MaxDifference(blurred, sharp), f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 1e-5f)
          << progress << Name(f);
    }
  }
}

TEST_F(StretchWipeRenderTest, OpaqueClipsGiveOpaqueFrames) {
  // Mirror Repeat and Repeat Edge Pixels fill every stretched read. Transparent shows its border
  // where a read leaves the picture: at an oblique angle the reads along the travel leave it
  // across the side edges all through the wipe.
  Param(StretchWipeStretch).u.fs_d.value = 100;
  Param(StretchWipeExposure).u.fs_d.value = 100;
  SetAngle(30);
  for (int32_t edge = 1; edge <= 3; ++edge) {
    Param(StretchWipeEdgeBehavior).u.pd.value = edge;
    for (const PrPixelFormat f : kFormats) {
      for (const double progress : {0.35, 0.5, 0.65}) {
        const float lowest = LowestAlpha(Render(f, progress));
        if (edge == 3)
          EXPECT_LT(lowest, 0.5f) << "transparent edges at " << progress << Name(f);
        else
          EXPECT_GE(lowest, 1.0f - 1e-5f) << "edge " << edge << " at " << progress << Name(f);
      }
    }
  }
}

TEST_F(StretchWipeRenderTest, MidTransitionWipesStretchesBlursAndExposes) {
  for (const PrPixelFormat f : kFormats) {
    Param(StretchWipeExposure).u.fs_d.value = 0;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.5);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip B has come in" << Name(f);
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip A is still there" << Name(f);
    Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.5);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread over time" << Name(f);
    Param(StretchWipeExposure).u.fs_d.value = 100;
    const Frame exposed = Render(f, 0.5);
    double gained = 0;
    for (size_t i = 0; i < exposed.size(); ++i) gained += exposed[i] - blurred[i];
    EXPECT_GT(gained, 0.0) << "exposure only adds light" << Name(f);
    EXPECT_GT(MaxDifference(exposed, blurred), 0.1f) << Name(f);
    Param(StretchWipeStretchClipA).u.bd.value = 0;
    Param(StretchWipeStretchClipB).u.bd.value = 0;
    EXPECT_GT(MaxDifference(Render(f, 0.5), exposed), 0.05f) << "the switches stop the stretch"
                                                             << Name(f);
    Param(StretchWipeStretchClipA).u.bd.value = 1;
    Param(StretchWipeStretchClipB).u.bd.value = 1;
  }
}

TEST_F(StretchWipeRenderTest, AMissingClipIsTransparentAndTheFrameStillRenders) {
  for (const PrPixelFormat f : kFormats) {
    Param(StretchWipeEdgeBehavior).u.pd.value = 2;  // Repeat Edge Pixels
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), Frame(size_t(W) * H * 4, 0.0f)), 0.0f)
        << "clip B stands in as transparent black" << Name(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing" << Name(f);

    // Angle 90 at 0.58 with the widest band: the front stands at 0.7 of the width and clip A's
    // last column reads beyond the picture. Repeat Edge Pixels repeats A's edge there while both
    // clips are present; with clip B missing every texture wraps with the transparent border.
    Param(StretchWipeStretch).u.fs_d.value = 100;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
    SetAngle(90);
    auto lastColumnAlpha = [&](const Frame& c) { return c[(size_t(H / 2) * W + W - 1) * 4 + 3]; };
    EXPECT_EQ(lastColumnAlpha(Render(f, 0.58)), 1.0f) << Name(f);
    EXPECT_LT(lastColumnAlpha(Render(f, 0.58, true, false)), 0.05f) << Name(f);
    Param(StretchWipeStretch).u.fs_d.value = 25;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
    SetAngle(0);
  }
}

struct BuildFailure {
  const char* call;
  unsigned skip;  // builds before the failing one: the effect-API slot builds blur, resolve,
                  // prepass, mesh, streak, exposure in this order
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.call << " " << f.code; }

class StretchWipeBuildFailureTest : public StretchWipeRenderTest,
                                    public testing::WithParamInterface<BuildFailure> {};

TEST_P(StretchWipeBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  for (const PrPixelFormat f : kFormats) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall(GetParam().call, 1, GetParam().skip, 1);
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
    EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f) << GetParam().code << Name(f);
    CompatReset();
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << "the slot is built again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, StretchWipeBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400280},
                    BuildFailure{"glCompileShader:vertex", 1, 400840},
                    BuildFailure{"glCompileShader:fragment", 1, 400841},
                    BuildFailure{"glLinkProgram", 1, 400842},
                    BuildFailure{"glCompileShader:vertex", 3, 400140},
                    BuildFailure{"glCompileShader:fragment", 3, 400141},
                    BuildFailure{"glLinkProgram", 3, 400142},
                    BuildFailure{"glCompileShader:vertex", 4, 400150},
                    BuildFailure{"glCompileShader:fragment", 4, 400151},
                    BuildFailure{"glLinkProgram", 4, 400152},
                    BuildFailure{"glCompileShader:vertex", 5, 400160},
                    BuildFailure{"glCompileShader:fragment", 5, 400161},
                    BuildFailure{"glLinkProgram", 5, 400162}),
    [](const auto& info) { return std::to_string(info.param.code); });

TEST_F(StretchWipeRenderTest, AContextThatCannotBeMadePaintsItsCodeAndBuildsNoMesh) {
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  CompatFailCall("wglCreateContext", ERROR_INVALID_PARAMETER, 0, 1);
  const Frame failed = Render(PrPixelFormat_BGRA_4444_8u, 0.5);
  EXPECT_EQ(CompatCallCount("wglCreateContext"), 1u);
  host::World painted;
  host::MakeWorld(&painted, W, H, PrPixelFormat_BGRA_4444_8u);
  MyThreadInData job{};
  job.width = W, job.height = H, job.rowBytesOut = painted.def.rowbytes;
  job.dataOut = painted.def.data;
  PaintErrorFrameBgra8(job, ContextNotCreated);
  EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f);
  CompatReset();
  EXPECT_LE(MaxDifference(Render(PrPixelFormat_BGRA_4444_8u, 1.0), B(PrPixelFormat_BGRA_4444_8u)),
            EndTolerance(PrPixelFormat_BGRA_4444_8u));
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

class StretchWipeGpuTest : public StretchWipeRenderTest,
                           public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    StretchWipeRenderTest::SetUp();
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
    StretchWipeRenderTest::TearDown();
    host::ResetGpuDevices();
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

TEST_P(StretchWipeGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Setting& s : {kSettings[0], kSettings[1], kSettings[5]}) {
    SetAngle(s.angle);
    Param(StretchWipeStretch).u.fs_d.value = s.stretch;
    Param(StretchWipeEdgeBehavior).u.pd.value = s.edge;
    Param(StretchWipeExposure).u.fs_d.value = s.exposure;
    for (const int32_t blur : {0, 1}) {
      Param(StretchWipeEnableMotionBlur).u.bd.value = blur;
      const std::string what = Describe(s) + " blur " + std::to_string(blur);
      EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
          << what;
      EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
          << what;
    }
  }
}

TEST_P(StretchWipeGpuTest, OpaqueAndBlurredAtTheEndsLikeUnblurred) {
  EXPECT_GE(LowestAlpha(RenderGpu(0.5)), 1.0f - 1e-3f);
  Param(StretchWipeMotionBlur).u.fs_d.value = 100;
  const Frame blurred = RenderGpu(1.0);
  Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
  EXPECT_LE(MaxDifference(blurred, RenderGpu(1.0)), 1e-5f);
}

TEST_P(StretchWipeGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL, only the frames' way in and
  // out differs (the GPU path's textures hold the frame's blue in red, which no shader mixes). A
  // 16-bit device frame rounds the clips and every work texture to half floats.
  Param(StretchWipeExposure).u.fs_d.value = 60;
  SetAngle(30);
  for (const double progress : {0.2, 0.45, 0.7}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 8e-3f) << progress;
    EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 1e-5 : 1e-3) << progress;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, StretchWipeGpuTest,
                         testing::Values(GpuCase{PrGPUDeviceFramework_CUDA, true},
                                         GpuCase{PrGPUDeviceFramework_CUDA, false},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, true},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, false}),
                         [](const auto& info) {
                           return std::string(info.param.framework == PrGPUDeviceFramework_CUDA
                                                  ? "Cuda"
                                                  : "OpenCl") +
                                  (info.param.float32 ? "32f" : "16f");
                         });

}  // namespace
