// Whole Dezarir frames through the plug-in in the bundled host, on the effect-API path (8-bit and
// float) and the GPU path (CUDA and OpenCL, 32-bit and 16-bit float): the strobe alternates the
// clips and ends on clip B, a step without treatment shows its clip unchanged, opaque clips stay
// opaque, a missing shown clip is transparent black without an error, the clip a step does not
// show is never read, both paths agree, and a failed build paints its code while the next frame
// renders.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "effects/dezarir/dezarir_params.h"
#include "framework/render/error_frame.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/render.h"
#include "host/lib/timeline.h"
#include "host/lib/world.h"
#include "tests/support/plugin_fixture.h"

namespace {

constexpr int32_t W = 96, H = 54;
// A transition of 1000 frames of one time unit each, as the host's progress values give.
constexpr int32_t Frames = 1000;

using Frame = std::vector<float>;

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

struct Setting {
  int32_t index;
  double value;  // sliders, checkbox 0/1, popup 1-based, angles in degrees; points: x in pixels
  double y = 0;  // points: y in pixels
};
struct Settings {
  const char* name;
  std::vector<Setting> values;
};

const Settings kDefaults = {"defaults", {}};
const Settings kMoving = {"moving",
                          {{DezarirScaleX, 400},
                           {DezarirRotation, 30},
                           {DezarirPositionOffset, W * 0.2, H * 0.1},
                           {DezarirFlipHorizontal, 1},
                           {DezarirFlipVertical, 1}}};
const Settings kGraded = {"graded",
                          {{DezarirDesaturate, 60},
                           {DezarirContrast, 80},
                           {DezarirRgbSplit, 100},
                           {DezarirColorize, 70},
                           {DezarirHueVariation, 100},
                           {DezarirGrain, 40},
                           {DezarirHorizontalScanlines, 50},
                           {DezarirVerticalScanlines, 30}}};
// Turned about an anchor off the centre and moved by up to half the frame: parts of the frame
// lie outside the clip, where Edge Behavior answers.
const Settings kEverything = {"everything on Repeat",
                              {{DezarirRotation, -80},
                               {DezarirAnchor, W * 0.25, H * 0.75},
                               {DezarirPositionOffset, W * 0.5, H * 0.5},
                               {DezarirRgbSplit, 60},
                               {DezarirColorize, 100},
                               {DezarirGrain, 100},
                               {DezarirEdgeBehavior, 1}}};
const Settings* const kTreated[] = {&kMoving, &kGraded, &kEverything};

class DezarirRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    CompatReset();
    CompatGlReset();
    host::ResetTimeline();
    effect = std::make_unique<testing_support::LoadedEffect>("AE_Kelda_Dezarir");
    ASSERT_EQ(host::SendGlobalSetup(Instance()), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(Instance()), PF_Err_NONE);
    host::PlaceOnLayer(Instance(), W, H);
    defaults = Instance().params;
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

  // The settings on top of the defaults. `still` holds the completion at 0 in every step (End
  // 0): the effect-API path's input filter then leaves the clips untouched.
  void Apply(const Settings& s, bool still = true) {
    Instance().params = defaults;
    if (still) Param(3).u.fs_d.value = 0;
    for (const Setting& v : s.values) {
      PF_ParamDef& p = Param(v.index);
      switch (p.param_type) {
        case PF_Param_ANGLE:
          p.u.ad.value = PF_Fixed(v.value * 65536);
          break;
        case PF_Param_CHECKBOX:
          p.u.bd.value = int32_t(v.value);
          break;
        case PF_Param_POPUP:
          p.u.pd.value = int32_t(v.value);
          break;
        case PF_Param_POINT:
          p.u.td.x_value = PF_Fixed(v.value * 65536);
          p.u.td.y_value = PF_Fixed(v.y * 65536);
          break;
        default:
          p.u.fs_d.value = v.value;
      }
    }
  }

  Frame Render(PrPixelFormat format, int32_t frame, int32_t total = Frames,
               const host::World* a = nullptr, const host::World* b = nullptr,
               bool withA = true, bool withB = true) {
    const int f = format == PrPixelFormat_BGRA_4444_32f;
    host::World out;
    host::MakeWorld(&out, W, H, format);
    host::RenderTime time;
    time.current = frame;
    time.total = total;
    EXPECT_EQ(host::RenderEffectFrame(Instance(), withA ? (a ? a : &clipA[f]) : nullptr,
                                      withB ? (b ? b : &clipB[f]) : nullptr, &out, time),
              PF_Err_NONE);
    return Channels(out);
  }

  Frame A(PrPixelFormat format) { return Channels(clipA[format == PrPixelFormat_BGRA_4444_32f]); }
  Frame B(PrPixelFormat format) { return Channels(clipB[format == PrPixelFormat_BGRA_4444_32f]); }

  static constexpr PrPixelFormat kFormats[] = {PrPixelFormat_BGRA_4444_8u,
                                               PrPixelFormat_BGRA_4444_32f};

  std::unique_ptr<testing_support::LoadedEffect> effect;
  std::vector<PF_ParamDef> defaults;
  host::World clipA[2], clipB[2];  // [0] 8-bit, [1] float
};

// A clip at rest is read at its own texels: the 8-bit frame comes back exactly, the float one
// to the rounding of the interpolated texture coordinate under linear filtering.
float RestTolerance(PrPixelFormat f) { return f == PrPixelFormat_BGRA_4444_8u ? 0.0f : 2e-5f; }

const char* FormatName(PrPixelFormat f) {
  return f == PrPixelFormat_BGRA_4444_8u ? " 8-bit" : " float";
}

TEST_F(DezarirRenderTest, StepsAlternateFromClipBAndEndOnClipBUnchanged) {
  // Strobe 1, four dezarirs: B A B A B A B A, then B without effect.
  const char* shown = "BABABABABB";
  for (const PrPixelFormat f : kFormats) {
    for (const Settings* s : {&kDefaults, &kMoving, &kGraded, &kEverything}) {
      Apply(*s);
      for (int32_t frame = 0; frame < 10; ++frame) {
        const Frame out = Render(f, frame);
        const Frame clip = shown[frame] == 'B' ? B(f) : A(f);
        const bool treated = s != &kDefaults && frame < 8;
        if (treated)
          EXPECT_GT(MaxDifference(out, clip), 0.02f)
              << s->name << " frame " << frame << FormatName(f);
        else
          EXPECT_LE(MaxDifference(out, clip), RestTolerance(f))
              << s->name << " frame " << frame << FormatName(f);
      }
      // The last frame, with the completion at the end of the window.
      Apply(*s, false);
      EXPECT_LE(MaxDifference(Render(f, Frames), B(f)), RestTolerance(f))
          << s->name << FormatName(f);
    }
  }
}

TEST_F(DezarirRenderTest, WithoutALimitTheLastFrameShowsTheClipOfItsStep) {
  for (const PrPixelFormat f : kFormats) {
    Apply(kMoving, false);
    Param(DezarirLimitDezarirs).u.bd.value = 0;
    // 1000 frames end on an even step (clip B), 999 on an odd one (clip A), both treated.
    const Frame even = Render(f, Frames, Frames);
    const Frame odd = Render(f, Frames - 1, Frames - 1);
    EXPECT_GT(MaxDifference(even, B(f)), 0.02f) << FormatName(f);
    EXPECT_GT(MaxDifference(odd, A(f)), 0.02f) << FormatName(f);
    // Untreated, the clips show through.
    Apply(kDefaults, false);
    Param(DezarirLimitDezarirs).u.bd.value = 0;
    EXPECT_LE(MaxDifference(Render(f, Frames, Frames), B(f)), RestTolerance(f)) << FormatName(f);
    EXPECT_LE(MaxDifference(Render(f, Frames - 1, Frames - 1), A(f)), RestTolerance(f))
        << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, AStepDrawsOneTransformAndTheNextAnother) {
  // Strobe 2 holds the completion, and so the random transform, for two frames.
  for (const PrPixelFormat f : kFormats) {
    Apply(kMoving, false);
    Param(DezarirStrobe).u.fs_d.value = 2;
    const Frame first = Render(f, 0), second = Render(f, 1), nextB = Render(f, 4);
    EXPECT_EQ(MaxDifference(first, second), 0.0f) << FormatName(f);
    EXPECT_GT(MaxDifference(first, nextB), 0.02f) << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, OpaqueClipsGiveOpaqueFramesUnlessTransparentEdgesShow) {
  for (const PrPixelFormat f : kFormats) {
    for (const Settings* s : kTreated) {
      Apply(*s);
      for (int32_t frame = 0; frame < 10; ++frame)
        EXPECT_GE(LowestAlpha(Render(f, frame)), 1.0f - 1e-6f)
            << s->name << " frame " << frame << FormatName(f);
    }
    // Transparent edges: where the moved picture does not reach, transparent black.
    Apply(kEverything);
    Param(DezarirEdgeBehavior).u.pd.value = 4;
    EXPECT_EQ(LowestAlpha(Render(f, 0)), 0.0f) << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, EdgeBehaviorChangesOnlyWhatLiesOutsideTheClip) {
  for (const PrPixelFormat f : kFormats) {
    std::vector<Frame> byMode;
    for (int32_t mode = 1; mode <= 4; ++mode) {
      Apply(kEverything);
      Param(DezarirEdgeBehavior).u.pd.value = mode;
      byMode.push_back(Render(f, 2));
    }
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        EXPECT_GT(MaxDifference(byMode[size_t(i)], byMode[size_t(j)]), 0.02f)
            << "modes " << i + 1 << " and " << j + 1 << FormatName(f);
    // Without a transform nothing lies outside: every mode shows the clip.
    for (int32_t mode = 1; mode <= 4; ++mode) {
      Apply(kDefaults);
      Param(DezarirEdgeBehavior).u.pd.value = mode;
      EXPECT_LE(MaxDifference(Render(f, 1), A(f)), RestTolerance(f)) << mode << FormatName(f);
    }
  }
}

TEST_F(DezarirRenderTest, AMissingShownClipIsTransparentBlackWithoutAnError) {
  const Frame transparent(size_t(W) * H * 4, 0.0f);
  for (const PrPixelFormat f : kFormats) {
    for (const Settings* s : {&kDefaults, &kEverything}) {
      Apply(*s);
      EXPECT_EQ(MaxDifference(Render(f, 0, Frames, nullptr, nullptr, true, false), transparent),
                0.0f)
          << "clip B's step without clip B, " << s->name << FormatName(f);
      EXPECT_EQ(MaxDifference(Render(f, 1, Frames, nullptr, nullptr, false, true), transparent),
                0.0f)
          << "clip A's step without clip A, " << s->name << FormatName(f);
    }
    Apply(kDefaults);
    EXPECT_LE(MaxDifference(Render(f, 1, Frames, nullptr, nullptr, true, false), A(f)),
              RestTolerance(f))
        << "the shown clip is there" << FormatName(f);
  }
}

// A world whose pixels cannot be read: any read of them ends the test process.
struct UnreadableWorld {
  explicit UnreadableWorld(PrPixelFormat format) {
    host::MakeWorld(&world, W, H, format);
    size = size_t(world.def.rowbytes) * H;
    memory = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    world.def.data = memory;
  }
  ~UnreadableWorld() { munmap(memory, size); }
  host::World world;
  void* memory;
  size_t size;
};

TEST_F(DezarirRenderTest, TheClipAStepDoesNotShowIsNeverRead) {
  for (const PrPixelFormat f : kFormats) {
    Apply(kGraded);
    UnreadableWorld unreadable(f);
    EXPECT_GT(MaxDifference(Render(f, 0, Frames, &unreadable.world, nullptr), B(f)), 0.0f)
        << "clip B's step, clip A unreadable" << FormatName(f);
    EXPECT_GT(MaxDifference(Render(f, 1, Frames, nullptr, &unreadable.world), A(f)), 0.0f)
        << "clip A's step, clip B unreadable" << FormatName(f);
  }
}

TEST_F(DezarirRenderTest, An8BitFrameOf160By120IsCappedAt90Percent) {
  host::World a, b, out;
  host::MakeWorld(&a, 160, 120, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&b, 160, 120, PrPixelFormat_BGRA_4444_8u);
  host::FillSampleFrame(&a, 0);
  host::FillSampleFrame(&b, 1);
  host::MakeWorld(&out, 160, 120, PrPixelFormat_BGRA_4444_8u);
  Apply(kDefaults);
  host::RenderTime time;
  time.total = Frames;
  ASSERT_EQ(host::RenderEffectFrame(Instance(), &a, &b, &out, time), PF_Err_NONE);
  int capped = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      const uint8_t* px = out.Row(y) + x * 4;
      const uint8_t* in = b.Row(y) + x * 4;
      EXPECT_EQ(px[0], in[0]);
      for (int c = 1; c < 4; ++c) {
        ASSERT_EQ(px[c], std::min<uint8_t>(in[c], 229)) << x << "," << y;
        capped += in[c] > 229;
      }
    }
  EXPECT_GT(capped, 0) << "clip B has channels above the cap";
}

TEST_F(DezarirRenderTest, SetdownLeavesNoContextWindowOrDeviceContext) {
  Apply(kDefaults);
  Render(PrPixelFormat_BGRA_4444_8u, 0);
  EXPECT_EQ(CompatCountWindowObjects().windows, 1u) << "the slot's creation window";
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

struct BuildFailure {
  const char* what;
  const char* call;
  unsigned skip;  // compiles or links of the programs built before
  RenderErrorCode code;
};
void PrintTo(const BuildFailure& f, std::ostream* os) { *os << f.what; }

class DezarirBuildFailureTest : public DezarirRenderTest,
                                public testing::WithParamInterface<BuildFailure> {};

TEST_P(DezarirBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  for (const PrPixelFormat f : kFormats) {
    Apply(kDefaults);
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall(GetParam().call, 1, GetParam().skip, 1);
    const Frame failed = Render(f, 0);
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
    EXPECT_LE(MaxDifference(Render(f, 0), B(f)), RestTolerance(f)) << "the slot is built again";
  }
}

// A new effect-API slot builds the input filter, the pattern, then the composite.
INSTANTIATE_TEST_SUITE_P(
    Passes, DezarirBuildFailureTest,
    testing::Values(BuildFailure{"FilterVertex", "glCompileShader:vertex", 0, 400860},
                    BuildFailure{"FilterLink", "glLinkProgram", 0, 400862},
                    BuildFailure{"PatternVertex", "glCompileShader:vertex", 1, 400120},
                    BuildFailure{"PatternFragment", "glCompileShader:fragment", 1, 400121},
                    BuildFailure{"PatternLink", "glLinkProgram", 1, 400122},
                    BuildFailure{"CompositeVertex", "glCompileShader:vertex", 2, 400130},
                    BuildFailure{"CompositeFragment", "glCompileShader:fragment", 2, 400131},
                    BuildFailure{"CompositeLink", "glLinkProgram", 2, 400132}),
    [](const auto& info) { return std::string(info.param.what); });

// --- The GPU path ----------------------------------------------------------------------------

struct GpuCase {
  PrGPUDeviceFramework framework;
  bool float32;
};
void PrintTo(const GpuCase& c, std::ostream* os) {
  *os << (c.framework == PrGPUDeviceFramework_CUDA ? "CUDA" : "OpenCL")
      << (c.float32 ? " 32f" : " 16f");
}

class DezarirGpuTest : public DezarirRenderTest, public testing::WithParamInterface<GpuCase> {
 protected:
  void SetUp() override {
    DezarirRenderTest::SetUp();
    host::ResetGpuDevices();
    session.duration = Frames;
    std::string error;
    if (!host::OpenGpuRenderSession(Instance(), GetParam().framework, GetParam().float32,
                                    &session, &error))
      GTEST_SKIP() << error;
    open = true;
  }
  void TearDown() override {
    if (open) host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
    DezarirRenderTest::TearDown();
    host::ResetGpuDevices();
  }

  // Frame `frame` of the transition (one tick per frame) through the filter's render, with the
  // float clips moved into device frames of the session's format; an absent clip is no frame.
  Frame RenderGpu(int64_t frame, bool withA = true, bool withB = true) {
    const bool half = session.format != PrPixelFormat_GPU_BGRA_4444_32f;
    const int32_t bpp = host::GpuFrameBytesPerPixel(session.format);
    const uint32_t device = uint32_t(session.device);
    auto upload = [&](const host::World& world) {
      std::vector<uint8_t> picture(size_t(W) * H * size_t(bpp));
      for (int32_t y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const float*>(world.Row(y));
        for (int32_t i = 0; i < W * 4; ++i) {
          uint8_t* at = picture.data() + (size_t(y) * W * 4 + size_t(i)) * (half ? 2 : 4);
          if (half) {
            const uint16_t v = host::FloatToHalf(row[i]);
            std::memcpy(at, &v, 2);
          } else {
            std::memcpy(at, &row[i], 4);
          }
        }
      }
      PPixHand f = host::NewGpuFrame(device, session.format, W, H);
      EXPECT_TRUE(host::WriteGpuFrame(f, picture.data(), W * bpp));
      return f;
    };
    PPixHand frames[2] = {withA ? upload(clipA[1]) : nullptr, withB ? upload(clipB[1]) : nullptr};
    PrGPUFilterRenderParams params{};
    params.inClipTime = frame;
    params.inSequenceTime = frame;
    params.inRenderTicksPerFrame = 1;
    params.inRenderPARNum = params.inRenderPARDen = 1.0f;
    PPixHand out = nullptr;
    EXPECT_EQ(session.transition.filter.callbacks.Render(&session.transition.instance, &params,
                                                         frames, 2, &out),
              suiteError_NoError);
    Frame result;
    std::vector<uint8_t> picture(size_t(W) * H * size_t(bpp));
    if (out && host::ReadGpuFrame(out, picture.data(), W * bpp)) {
      for (size_t i = 0; i < size_t(W) * H * 4; ++i) {
        if (half) {
          uint16_t v;
          std::memcpy(&v, picture.data() + i * 2, 2);
          result.push_back(host::HalfToFloat(v));
        } else {
          float v;
          std::memcpy(&v, picture.data() + i * 4, 4);
          result.push_back(v);
        }
      }
    }
    for (PPixHand f : {frames[0], frames[1], out})
      if (f) host::DisposeGpuFrame(f);
    return result;
  }

  // Half-float device frames hold the clips to 11 significant bits.
  float Tolerance() const { return GetParam().float32 ? 2e-5f : 1e-3f; }

  host::GpuRenderSession session;
  bool open = false;
};

TEST_P(DezarirGpuTest, StepsAlternateFromClipBAndEndOnClipBUnchanged) {
  const Frame a = A(PrPixelFormat_BGRA_4444_32f), b = B(PrPixelFormat_BGRA_4444_32f);
  Apply(kDefaults, false);
  const char* shown = "BABABABABB";
  for (int32_t frame = 0; frame < 10; ++frame)
    EXPECT_LE(MaxDifference(RenderGpu(frame), shown[frame] == 'B' ? b : a), Tolerance())
        << "frame " << frame;
  Apply(kEverything, false);
  EXPECT_GT(MaxDifference(RenderGpu(0), b), 0.02f);
  EXPECT_LE(MaxDifference(RenderGpu(Frames), b), Tolerance());
}

TEST_P(DezarirGpuTest, AMissingShownClipIsTransparentBlack) {
  Apply(kEverything);
  const Frame transparent(size_t(W) * H * 4, 0.0f);
  EXPECT_EQ(MaxDifference(RenderGpu(0, true, false), transparent), 0.0f);
  EXPECT_EQ(MaxDifference(RenderGpu(1, false, true), transparent), 0.0f);
  EXPECT_GT(LowestAlpha(RenderGpu(1, true, false)), 0.0f) << "clip A's step has clip A";
}

TEST_P(DezarirGpuTest, AgreesWithTheEffectApiFloatPath) {
  // One picture through both paths: the same passes on the same GL; only the frames' way in and
  // out differs, and the GPU textures' channel order, which no step tells apart. The completion
  // stays at 0 (End 0), where the effect-API path's input filter leaves the clips untouched. A
  // 16-bit device frame rounds the clips and the result to half floats.
  for (const Settings* s : {&kDefaults, &kMoving, &kGraded, &kEverything}) {
    Apply(*s);
    for (const int32_t frame : {0, 1, 2, 3, 8}) {
      const Frame gpu = RenderGpu(frame);
      const Frame effectApi = Render(PrPixelFormat_BGRA_4444_32f, frame);
      ASSERT_EQ(gpu.size(), effectApi.size());
      double sum = 0;
      for (size_t i = 0; i < gpu.size(); ++i)
        sum += double(gpu[i] - effectApi[i]) * (gpu[i] - effectApi[i]);
      const double rms = std::sqrt(sum / double(gpu.size()));
      EXPECT_LE(MaxDifference(gpu, effectApi), GetParam().float32 ? 1e-4f : 4e-3f)
          << s->name << " frame " << frame;
      EXPECT_LE(rms, GetParam().float32 ? 1e-5 : 1e-3) << s->name << " frame " << frame;
    }
  }
}

// A new GPU slot builds the input prepass, the framework's copy, emptiness and content-bounds
// passes, then the pattern and the composite; each failed build paints its code into the device
// frame (compared in 32-bit frames), and a seventh build would have failed.
TEST_P(DezarirGpuTest, FailedBuildsPaintTheirCodesAndTheSlotBuildsSixPrograms) {
  if (!GetParam().float32) GTEST_SKIP() << "compared in 32-bit frames";
  Apply(kDefaults, false);
  const std::pair<unsigned, RenderErrorCode> failures[] = {
      {0, 400971}, {4, 400121}, {5, 400131}};
  for (const auto& [earlier, code] : failures) {
    host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
    CompatFailCall("glCompileShader:fragment", 1, earlier, 1);
    const Frame failed = RenderGpu(0);
    std::vector<uint8_t> painted(size_t(W) * H * 16);
    PaintErrorFrameGpu(painted.data(), W * 16, 16, W, H, code);
    Frame expected(size_t(W) * H * 4);
    std::memcpy(expected.data(), painted.data(), painted.size());
    EXPECT_EQ(failed, expected) << code;
    CompatReset();
    EXPECT_LE(MaxDifference(RenderGpu(0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance())
        << "the slot is built again after " << code;
  }
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  CompatFailCall("glCompileShader:fragment", 1, 6, 1);
  EXPECT_LE(MaxDifference(RenderGpu(0), B(PrPixelFormat_BGRA_4444_32f)), Tolerance());
}

INSTANTIATE_TEST_SUITE_P(Devices, DezarirGpuTest,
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
