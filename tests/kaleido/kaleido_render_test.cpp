// Whole Kaleido frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: the transition starts on clip A and ends on clip B, upright, whatever the motion mode,
// the half-turns, the inner zoom centre and the wipe; opaque clips stay opaque; motion blur at
// the ends changes nothing; a missing clip; a failed build of each pass paints its code and the
// next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/kaleido/kaleido_params.h"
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

// Every channel of a frame as floats in [0, 1] (8-bit values / 255), rows without padding.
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
  if (x.size() != y.size()) return 1e9f;
  float worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - y[i]));
  return worst;
}

double Rms(const Frame& x, const Frame& y) {
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) sum += double(x[i] - y[i]) * (x[i] - y[i]);
  return std::sqrt(sum / double(x.size()));
}

float LowestAlpha(const Frame& f) {
  float lowest = 1;
  for (size_t i = 3; i < f.size(); i += 4) lowest = std::min(lowest, f[i]);
  return lowest;
}

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

const char* FormatName(PrPixelFormat f) {
  return f == PrPixelFormat_BGRA_4444_8u ? "8-bit" : "float";
}

// At both ends the frame is one copy of one clip, read at its texel centres through linear
// filtering: 8-bit exactly, float within the filter's rounding of slightly off-centre reads.
float EndTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 2e-4f; }

class KaleidoRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Kaleido");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    for (const PrPixelFormat f : kFormats) {
      host::MakeWorld(&clipA[Index(f)], W, H, f);
      host::MakeWorld(&clipB[Index(f)], W, H, f);
      host::FillSampleFrame(&clipA[Index(f)], 0);
      host::FillSampleFrame(&clipB[Index(f)], 1);
    }
    // Most cases need one sample per frame; the motion-blur cases turn it back on.
    Param(KaleidoEnableMotionBlur).u.bd.value = 0;
  }
  void TearDown() override {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatReset();
    CompatGlReset();
  }

  static int Index(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_32f; }
  host::EffectInstance& Instance() { return effect->instance; }
  PF_ParamDef& Param(int32_t index) { return Instance().params[index]; }

  Frame Render(PrPixelFormat format, double progress, bool withA = true, bool withB = true) {
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), withA ? &clipA[Index(format)] : nullptr,
                                      withB ? &clipB[Index(format)] : nullptr, &out,
                                      host::TimeAtProgress(progress)),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat f) { return Channels(clipA[Index(f)]); }
  Frame B(PrPixelFormat f) { return Channels(clipB[Index(f)]); }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

// Half-turn settings (Rotation, Inner Rotation) whose sum of magnitudes S is even and odd: every
// odd S leaves the pattern, and clip B in it, upside down unless the wipe mirrors B to match.
struct Turns {
  double outer, inner;
};
const Turns kTurns[] = {{-1, 1}, {0, 1}, {2, -1}, {0, 0}, {-0.5, 0}};

TEST_F(KaleidoRenderTest, ProgressZeroShowsClipAAndOneShowsClipBUpright) {
  for (int32_t motion = 1; motion <= 5; ++motion) {
    for (const Turns& turns : kTurns) {
      Param(KaleidoMotion).u.pd.value = motion;
      Param(KaleidoRotation).u.fs_d.value = turns.outer;
      Param(KaleidoInnerRotation).u.fs_d.value = turns.inner;
      for (const PrPixelFormat f : kFormats) {
        const std::string what = "motion " + std::to_string(motion) + " rotation " +
                                 std::to_string(turns.outer) + " inner " +
                                 std::to_string(turns.inner) + " " + FormatName(f);
        EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << what;
        EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << what;
      }
    }
  }
}

TEST_F(KaleidoRenderTest, EndsHoldForEverySegmentCountWipeAndZoomCentre) {
  // A zoom centre off the picture's centre with an odd number of inner half-turns; every
  // segment count; wipes that jump, span the whole transition, or feather across the frame.
  struct Case {
    const char* what;
    int32_t segments;
    double centerX, centerY;  // percent of the layer
    double wipeAngle, feather, wipeTime;
  };
  const Case cases[] = {
      {"8 segments, centre at the corner", 1, 0, 0, 0, 20, 50},
      {"12 segments, centre outside", 2, 130, -20, 90, 0, 0},
      {"20 segments, oblique full feather", 4, 20, 70, 33, 100, 100},
      {"24 segments", 5, 50, 50, -135, 50, 30},
      {"28 segments", 6, 75, 25, 180, 5, 70},
  };
  for (const Case& c : cases) {
    Param(KaleidoSegments).u.pd.value = c.segments;
    Param(KaleidoInnerZoomCenter).u.td.x_value = PF_Fixed(c.centerX / 100 * W * 65536);
    Param(KaleidoInnerZoomCenter).u.td.y_value = PF_Fixed(c.centerY / 100 * H * 65536);
    Param(KaleidoWipeAngle).u.ad.value = PF_Fixed(c.wipeAngle * 65536);
    Param(KaleidoWipeFeather).u.fs_d.value = c.feather;
    Param(KaleidoWipeTime).u.fs_d.value = c.wipeTime;
    for (const PrPixelFormat f : kFormats) {
      EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << c.what;
      EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f)) << c.what;
    }
  }
}

TEST_F(KaleidoRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.0, 1.0}) {
      Param(KaleidoEnableMotionBlur).u.bd.value = 1;
      const Frame blurred = Render(f, progress);
      Param(KaleidoEnableMotionBlur).u.bd.value = 0;
      // 66 equal samples sum in the float accumulation and are divided by 66 again.
      const float tolerance = f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 1e-5f;
      EXPECT_LE(MaxDifference(blurred, Render(f, progress)), tolerance)
          << FormatName(f) << " at " << progress;
    }
  }
}

TEST_F(KaleidoRenderTest, OpaqueClipsGiveOpaqueFramesAllTheWay) {
  for (const PrPixelFormat f : kFormats) {
    for (const double progress : {0.1, 0.3, 0.5, 0.7, 0.9}) {
      const Frame c = Render(f, progress);
      EXPECT_GE(LowestAlpha(c), 1.0f - 1e-3f) << FormatName(f) << " at " << progress;
      EXPECT_GT(MaxDifference(c, A(f)), 0.2f) << "the kaleidoscope moves at " << progress;
    }
  }
  Param(KaleidoEnableMotionBlur).u.bd.value = 1;
  Param(KaleidoMotionBlur).u.fs_d.value = 40;
  const Frame blurred = Render(PrPixelFormat_BGRA_4444_32f, 0.4);
  EXPECT_GE(LowestAlpha(blurred), 1.0f - 1e-3f);
  Param(KaleidoEnableMotionBlur).u.bd.value = 0;
  EXPECT_GT(MaxDifference(blurred, Render(PrPixelFormat_BGRA_4444_32f, 0.4)), 0.02f)
      << "the samples spread over time";
}

TEST_F(KaleidoRenderTest, AMissingClipIsTransparentAndTheOtherClipKeepsItsEnd) {
  const Frame clear(size_t(W) * H * 4, 0.0f);
  for (const PrPixelFormat f : kFormats) {
    // Clip B missing: the kaleidoscope runs its first half only, from clip A to the middle of
    // the pattern, where the wipe has given the whole picture to the transparent stand-in.
    EXPECT_LE(MaxDifference(Render(f, 0.0, true, false), A(f)), EndTolerance(f));
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), clear), 0.0f);
    // Clip A missing: its second half, from the transparent stand-in to clip B.
    EXPECT_EQ(MaxDifference(Render(f, 0.0, false, true), clear), 0.0f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f));
  }
}

struct BuildFailure {
  const char* call;
  unsigned skip;  // earlier calls of the same kind: the programs built before this one
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.code; }

class KaleidoBuildFailureTest : public KaleidoRenderTest,
                                public testing::WithParamInterface<BuildFailure> {};

TEST_P(KaleidoBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // A new effect-API slot builds the mesh pass, the resolve, the wipe, then the prepass.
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
    EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f) << FormatName(f);
    CompatReset();
    EXPECT_LE(MaxDifference(Render(f, 0.0), A(f)), EndTolerance(f)) << "the slot is built again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, KaleidoBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400220},
                    BuildFailure{"glCompileShader:fragment", 0, 400221},
                    BuildFailure{"glLinkProgram", 0, 400222},
                    BuildFailure{"glCompileShader:vertex", 1, 400830},
                    BuildFailure{"glCompileShader:vertex", 2, 400230},
                    BuildFailure{"glCompileShader:fragment", 2, 400231},
                    BuildFailure{"glLinkProgram", 2, 400232},
                    BuildFailure{"glCompileShader:fragment", 3, 400851}),
    [](const auto& info) { return std::to_string(info.param.code); });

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

class KaleidoGpuTest : public KaleidoRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    KaleidoRenderTest::SetUp();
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
    KaleidoRenderTest::TearDown();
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

TEST_P(KaleidoGpuTest, ProgressZeroShowsClipAAndOneShowsClipBUpright) {
  for (const int32_t motion : {1, 2, 5}) {
    for (const Turns& turns : {Turns{-1, 1}, Turns{0, 1}}) {
      Param(KaleidoMotion).u.pd.value = motion;
      Param(KaleidoRotation).u.fs_d.value = turns.outer;
      Param(KaleidoInnerRotation).u.fs_d.value = turns.inner;
      const std::string what = "motion " + std::to_string(motion) + " inner " +
                               std::to_string(turns.inner);
      EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance())
          << what;
      EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
          << what;
    }
  }
}

TEST_P(KaleidoGpuTest, AgreesWithTheEffectApiFloatPath) {
  // The same passes on the same GL; only the frames' way in and out differs, and a 16-bit
  // device frame rounds the clips and the result to half floats.
  Param(KaleidoEnableMotionBlur).u.bd.value = 1;
  for (const double progress : {0.2, 0.55}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << progress;
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f) << progress;
    EXPECT_LE(Rms(gpu, effectApi), GetParam().float32 ? 1e-5 : 1e-3) << progress;
  }
}

TEST_P(KaleidoGpuTest, FailedBuildPaintsItsCodeAndTheNextFrameRenders) {
  // A new GPU slot builds the input copy, the copy, the two measuring passes, then Kaleido's
  // mesh pass, the resolve and the wipe: the seventh vertex shader is the wipe's.
  const std::pair<unsigned, RenderErrorCode> failures[] = {{0, 400940}, {6, 400230}};
  for (const auto& [skip, code] : failures) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall("glCompileShader:vertex", 1, skip, 1);
    const Frame failed = RenderGpu(0.0);
    // The GPU worker paints its error frame into host memory in the device frame's layout and
    // copies it into the frame, which the session reads back into the float world as it is.
    Frame painted(size_t(W) * H * 4);
    PaintErrorFrameGpu(painted.data(), W * 16, 16, W, H, code);
    EXPECT_EQ(MaxDifference(failed, painted), 0.0f) << code;
    CompatReset();
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, KaleidoGpuTest,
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
