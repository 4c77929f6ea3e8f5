// Whole Zodovi frames through the plug-in in the bundled host: 8-bit and float on the effect-API
// path, CUDA and OpenCL devices in 32-bit and 16-bit frames on the GPU path. Both ends show one
// clip unchanged for every setting, opaque clips stay opaque, Strobe holds the frame, a missing
// clip runs half the transition, the GPU path agrees with the float effect-API path (tint
// included), and a failed build of each pass paints its code while the next frame renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/grunge/grunge_params.h"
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

float LowestAlpha(const Frame& f) {
  float lowest = 1;
  for (size_t i = 3; i < f.size(); i += 4) lowest = std::min(lowest, f[i]);
  return lowest;
}
float HighestAlpha(const Frame& f) {
  float highest = 0;
  for (size_t i = 3; i < f.size(); i += 4) highest = std::max(highest, f[i]);
  return highest;
}

const PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_32f};

// Settings by row index and value, applied over the defaults.
struct Setting {
  int32_t row;
  double value;
};
struct Settings {
  const char* name;
  std::vector<Setting> values;
};
void PrintTo(const Settings& s, std::ostream* os) { *os << s.name; }

const Settings kSettings[] = {
    {"defaults", {}},
    {"rolled", {{GrungeRoll, 3}}},
    {"cut", {{GrungeDissolveTime, 0}}},
    {"whole dissolve", {{GrungeDissolveTime, 100}}},
    {"everything at full",
     {{GrungeWiggleX, 100}, {GrungeWiggleY, 100}, {GrungeWiggleScale, 100}, {GrungeRoll, -6},
      {GrungeColorGrunge, 100}, {GrungeDirt, 100}, {GrungeScratches, 100}, {GrungeDetail, 0},
      {GrungeFlashIntensity, 100}, {GrungeColorize, 100}, {GrungeVignette, 100},
      {GrungeSeed, 1000}}},
};

class GrungeRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Grunge");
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
  void Apply(const Settings& s) {
    for (const Setting& v : s.values) Param(v.row).u.fs_d.value = v.value;
  }

  Frame RenderAt(PrPixelFormat format, const host::RenderTime& time, bool withA = true,
                 bool withB = true) {
    const int f = format == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, format);
    EXPECT_EQ(host::RenderEffectFrame(Instance(), withA ? &clipA[f] : nullptr,
                                      withB ? &clipB[f] : nullptr, &out, time),
              PF_Err_NONE);
    return Channels(out);
  }
  Frame Render(PrPixelFormat format, double progress) {
    return RenderAt(format, host::TimeAtProgress(progress));
  }

  Frame A(PrPixelFormat f) { return Channels(clipA[f == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat f) { return Channels(clipB[f == PrPixelFormat_BGRA_4444_32f]); }

  std::unique_ptr<testing_support::LoadedEffect> effect;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

class GrungeSettingsTest : public GrungeRenderTest,
                           public testing::WithParamInterface<Settings> {};

TEST_P(GrungeSettingsTest, ProgressZeroShowsClipAAndOneShowsClipBUnchanged) {
  // Each end reads one clip at its own texels and the composite is at rest: exact on both
  // formats (8-bit clips pass through half-float work textures that hold their 8-bit values).
  Apply(GetParam());
  for (const PrPixelFormat f : kFormats) {
    EXPECT_EQ(MaxDifference(Render(f, 0.0), A(f)), 0.0f) << f;
    EXPECT_EQ(MaxDifference(Render(f, 1.0), B(f)), 0.0f) << f;
  }
}

TEST_P(GrungeSettingsTest, OpaqueClipsGiveOpaqueFramesThroughout) {
  Apply(GetParam());
  for (const PrPixelFormat f : kFormats)
    for (const double progress : {0.2, 0.45, 0.5, 0.8})
      EXPECT_EQ(LowestAlpha(Render(f, progress)), 1.0f) << f << " at " << progress;
}

INSTANTIATE_TEST_SUITE_P(Settings, GrungeSettingsTest, testing::ValuesIn(kSettings),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

TEST_F(GrungeRenderTest, MiddleIsOldFilmAndTheSeedDecidesItsRandomness) {
  for (const PrPixelFormat f : kFormats) {
    const Frame middle = Render(f, 0.45);
    EXPECT_GT(MaxDifference(middle, A(f)), 0.2f);
    EXPECT_GT(MaxDifference(middle, B(f)), 0.2f);
    EXPECT_EQ(Render(f, 0.45), middle) << "the same seed and progress give the same frame";
    Param(GrungeSeed).u.fs_d.value = 445;
    EXPECT_GT(MaxDifference(Render(f, 0.45), middle), 0.05f) << "another seed, other grunge";
    Param(GrungeSeed).u.fs_d.value = 444;
  }
}

TEST_F(GrungeRenderTest, StrobeHoldsTheFrameForItsStepLength) {
  // Ten frames of one time step each.
  auto frame = [&](int32_t i) {
    host::RenderTime t;
    t.current = i, t.step = 1, t.total = 10;
    return RenderAt(PrPixelFormat_BGRA_4444_32f, t);
  };
  Param(GrungeStrobe).u.fs_d.value = 3;
  const Frame three = frame(3);
  EXPECT_EQ(frame(4), three);
  EXPECT_EQ(frame(5), three);
  EXPECT_GT(MaxDifference(frame(6), three), 0.05f);
  EXPECT_EQ(frame(1), frame(0)) << "frames 0 to 2 hold progress 0";
  Param(GrungeStrobe).u.fs_d.value = 2.49;  // steps of 2
  EXPECT_EQ(frame(5), frame(4));
  EXPECT_GT(MaxDifference(frame(6), frame(5)), 0.05f);
  Param(GrungeStrobe).u.fs_d.value = 1;
  EXPECT_GT(MaxDifference(frame(4), frame(3)), 0.05f);
}

TEST_F(GrungeRenderTest, MissingClipRunsHalfTheTransitionOverTransparency) {
  for (const PrPixelFormat f : kFormats) {
    // Clip A missing: progress 0 is the middle of the grunge over the transparent stand-in,
    // progress 1 shows clip B unchanged.
    EXPECT_EQ(HighestAlpha(RenderAt(f, host::TimeAtProgress(0.0), false, true)), 0.0f) << f;
    EXPECT_EQ(MaxDifference(RenderAt(f, host::TimeAtProgress(1.0), false, true), B(f)), 0.0f);
    // Clip B missing: progress 0 shows clip A unchanged, progress 1 has faded to transparency.
    EXPECT_EQ(MaxDifference(RenderAt(f, host::TimeAtProgress(0.0), true, false), A(f)), 0.0f);
    EXPECT_EQ(HighestAlpha(RenderAt(f, host::TimeAtProgress(1.0), true, false)), 0.0f) << f;
  }
}

struct BuildFailure {
  const char* call;
  unsigned skip;  // builds of that stage before the failing one, in the slot's build order
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.code; }

class GrungeBuildFailureTest : public GrungeRenderTest,
                               public testing::WithParamInterface<BuildFailure> {};

TEST_P(GrungeBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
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
    EXPECT_EQ(MaxDifference(failed, Channels(painted)), 0.0f) << GetParam().code;
    CompatReset();
    EXPECT_EQ(MaxDifference(Render(f, 0.0), A(f)), 0.0f) << "the slot is built again";
  }
}

// The effect-API slot builds the scratch, composite, blur, blend and 3 x 3 passes in that order.
INSTANTIATE_TEST_SUITE_P(
    EffectApiSlot, GrungeBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400350},
                    BuildFailure{"glCompileShader:fragment", 1, 400361},
                    BuildFailure{"glCompileShader:vertex", 2, 400280},
                    BuildFailure{"glLinkProgram", 3, 400342},
                    BuildFailure{"glCompileShader:fragment", 4, 400861}),
    [](const auto& info) { return std::to_string(info.param.code); });

// --- GPU path -----------------------------------------------------------------------------

struct GpuCase {
  PrGPUDeviceFramework framework;
  bool float32;
};
void PrintTo(const GpuCase& c, std::ostream* os) {
  *os << (c.framework == PrGPUDeviceFramework_CUDA ? "CUDA" : "OpenCL")
      << (c.float32 ? " 32f" : " 16f");
}

class GrungeGpuTest : public GrungeRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    GrungeRenderTest::SetUp();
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
    GrungeRenderTest::TearDown();
    host::ResetGpuDevices();
  }

  Frame RenderGpu(double progress) {
    host::World out;
    host::MakeWorld(&out, W, H, PrPixelFormat_BGRA_4444_32f);
    EXPECT_EQ(host::RenderGpuWorlds(session, clipA[1], clipB[1], &out, progress),
              suiteError_NoError);
    return Channels(out);
  }

  // One frame at `clipTime` with the render's ticks per frame, the float clips in device frames.
  Frame RenderGpuTicks(PrTime clipTime, PrTime ticksPerFrame) {
    const int32_t bpp = host::GpuFrameBytesPerPixel(session.format);
    const uint32_t device = uint32_t(session.device);
    PPixHand frames[2] = {host::NewGpuFrame(device, session.format, W, H),
                          host::NewGpuFrame(device, session.format, W, H)};
    for (int i = 0; i < 2; ++i) {
      const Frame clip = Channels(i == 0 ? clipA[1] : clipB[1]);
      std::vector<uint8_t> picture(size_t(W) * H * bpp);
      for (size_t k = 0; k < clip.size(); ++k) {
        if (bpp == 16) {
          std::memcpy(&picture[k * 4], &clip[k], 4);
        } else {
          const uint16_t half = host::FloatToHalf(clip[k]);
          std::memcpy(&picture[k * 2], &half, 2);
        }
      }
      EXPECT_TRUE(host::WriteGpuFrame(frames[i], picture.data(), W * bpp));
    }
    PrGPUFilterRenderParams params{};
    params.inClipTime = params.inSequenceTime = clipTime;
    params.inRenderTicksPerFrame = ticksPerFrame;
    params.inRenderPARNum = params.inRenderPARDen = 1.0f;
    PPixHand out = nullptr;
    host::GpuTransition& t = session.transition;
    EXPECT_EQ(t.filter.callbacks.Render(&t.instance, &params, frames, 2, &out),
              suiteError_NoError);
    std::vector<uint8_t> picture(size_t(W) * H * bpp);
    EXPECT_TRUE(host::ReadGpuFrame(out, picture.data(), W * bpp));
    Frame result(size_t(W) * H * 4);
    for (size_t k = 0; k < result.size(); ++k) {
      if (bpp == 16) {
        std::memcpy(&result[k], &picture[k * 4], 4);
      } else {
        uint16_t half = 0;
        std::memcpy(&half, &picture[k * 2], 2);
        result[k] = host::HalfToFloat(half);
      }
    }
    host::DisposeGpuFrame(out);
    host::DisposeGpuFrame(frames[0]);
    host::DisposeGpuFrame(frames[1]);
    return result;
  }

  // Half-float device frames hold the clips to 11 significant bits.
  float Tolerance() const { return GetParam().float32 ? 0.0f : 1e-3f; }

  host::GpuRenderSession session;
  bool open = false;
};

TEST_P(GrungeGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& s : kSettings) {
    Apply(s);
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << s.name;
    EXPECT_LE(MaxDifference(RenderGpu(1.0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << s.name;
  }
}

TEST_P(GrungeGpuTest, OpaqueInTheMiddle) {
  for (const double progress : {0.3, 0.5, 0.7}) {
    const Frame f = RenderGpu(progress);
    EXPECT_EQ(LowestAlpha(f), 1.0f) << progress;
  }
}

TEST_P(GrungeGpuTest, AgreesWithTheEffectApiFloatPathTintIncluded) {
  // The same passes on the same GL; only the frames' way in and out and the channel order of
  // the textures differ. An orange tint shows whether the colour lands on the same channels.
  Param(GrungeColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
  Param(GrungeColorize).u.fs_d.value = 100;
  for (const double progress : {0.3, 0.45, 0.6}) {
    const Frame gpu = RenderGpu(progress);
    const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, progress);
    double sum = 0;
    for (size_t i = 0; i < gpu.size(); ++i)
      sum += double(gpu[i] - effectApi[i]) * (gpu[i] - effectApi[i]);
    const double rms = std::sqrt(sum / double(gpu.size()));
    // Half floats round the clips, the work textures and the result; the grunge's thresholds
    // (speck edges, frame line) may then fall a texel apart.
    EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 0.25f) << progress;
    EXPECT_LE(rms, GetParam().float32 ? 1e-5 : 5e-3) << progress;
  }
}

TEST_P(GrungeGpuTest, StrobeHoldsTheFrameInRenderTicks) {
  // 24 frames a second in ticks; the session's transition is 1000 ticks long, so a frame of 100
  // ticks makes ten frames.
  Param(GrungeStrobe).u.fs_d.value = 3;
  const Frame three = RenderGpuTicks(300, 100);
  EXPECT_EQ(RenderGpuTicks(400, 100), three);
  EXPECT_EQ(RenderGpuTicks(599, 100), three);
  EXPECT_GT(MaxDifference(RenderGpuTicks(600, 100), three), 0.05f);
  // A host that names no frame length: no stepping.
  EXPECT_GT(MaxDifference(RenderGpuTicks(400, 0), RenderGpuTicks(300, 0)), 0.05f);
}

// The painted values are compared in 32-bit frames.
class GrungeGpuFailureTest : public GrungeGpuTest {};

TEST_P(GrungeGpuFailureTest, FailedInputCopyBuildPaintsItsCodeAndTheNextFrameRetries) {
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  // InputCopyPass is the GPU slot's first build.
  CompatFailCall("glCompileShader:fragment", 1, 0, 1);
  const Frame failed = RenderGpu(0.0);
  std::vector<uint8_t> painted(size_t(W) * H * 16);
  PaintErrorFrameGpu(painted.data(), W * 16, 16, W, H, 400941);
  Frame expected(size_t(W) * H * 4);
  std::memcpy(expected.data(), painted.data(), painted.size());
  EXPECT_EQ(failed, expected);
  CompatReset();
  EXPECT_EQ(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), 0.0f);
}

const auto DeviceName = [](const testing::TestParamInfo<GpuCase>& info) {
  return std::string(info.param.framework == PrGPUDeviceFramework_CUDA ? "Cuda" : "OpenCl") +
         (info.param.float32 ? "32f" : "16f");
};

INSTANTIATE_TEST_SUITE_P(Devices, GrungeGpuFailureTest,
                         testing::Values(GpuCase{PrGPUDeviceFramework_CUDA, true},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, true}),
                         DeviceName);

INSTANTIATE_TEST_SUITE_P(Devices, GrungeGpuTest,
                         testing::Values(GpuCase{PrGPUDeviceFramework_CUDA, true},
                                         GpuCase{PrGPUDeviceFramework_CUDA, false},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, true},
                                         GpuCase{PrGPUDeviceFramework_OpenCL, false}),
                         DeviceName);

}  // namespace
