// The Dissolve plug-in's GPU filter through the bundled host: which devices it accepts, how it
// renders the host's device frames with its kernels (OpenCL on PoCL, CUDA on the test CUDA
// device), the inputs it refuses, the CUDA failures it reports, and the kernels it loads or builds
// once per device.
#include <compat_control.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "effects/dissolve/dissolve_gpu_filter.h"
#include "framework/timing/easing.h"
#include "host/lib/gpu_devices.h"
#include "host/lib/gpu_render.h"
#include "host/lib/host_calls.h"
#include "host/lib/render.h"
#include "host/lib/suite_registry.h"
#include "tests/support/temp_folder.h"
#include "tests/dissolve/kernel_check.h"
#include "tests/fakes/cuda_driver/fake_cuda_control.h"
#include "tests/support/plugin_fixture.h"

namespace {

using testing_support::LoadedEffect;

constexpr int32_t kStart = 2, kEnd = 3, kEaseIn = 7, kEaseOut = 8, kType = 10;
// Transition length in host time units: every instance is created on a node of this length, and
// EasedCompletion divides by it, so time 400 reads as progress 0.4 and time 1200 clamps to 1.
constexpr PrTime kDuration = 1000;
// The two GPU frame formats; UploadFrame and DownloadFrame treat any format other than kFloat as
// half, four channels of 2 bytes each.
constexpr PrPixelFormat kFloat = PrPixelFormat_GPU_BGRA_4444_32f;
constexpr PrPixelFormat kHalf = PrPixelFormat_GPU_BGRA_4444_16f;
// PoCL builds the kernel with -cl-fast-relaxed-math, whose division is not correctly rounded.
constexpr float kCrossTolerance = 1e-6f;

// Recomputes the completion the kernel should be given. Progress is clamped to [0, 1], then mapped
// into the Start to End window and eased. Example: time 650, Start 10, End 90 give progress 0.65,
// window 0.1 to 0.9, input 0.8 * 0.65 + 0.1 = 0.62, then EaseBezier(0.62, 1.0, 0.2).
float EasedCompletion(PrTime time, double start, double end, double easeIn, double easeOut) {
  const float progress = std::fmin(1.0f, std::fmax(0.0f, float(time) / float(kDuration)));
  const float e = float(end / 100);
  // Start is capped at End, so a reversed window collapses to End and the completion no longer
  // depends on time.
  const float s = std::fmin(float(start / 100), e);
  return EaseBezier((e - s) * progress + s, float(easeIn / 100), float(easeOut / 100));
}

// A picture in a GPU frame of either format: floats, or halves rounded to nearest.
PPixHand UploadFrame(uint32_t device, PrPixelFormat format, int32_t width, int32_t height,
                     const std::vector<DissolvePixel>& picture, int32_t rowBytes = 0) {
  // Null is passed through when the host could not make the frame; callers either assert on it or
  // compare against null.
  PPixHand frame = host::NewGpuFrame(device, format, width, height, rowBytes);
  if (!frame) return nullptr;
  const bool half = format != kFloat;
  // Pixels are packed 8 bytes each for half (four 2-byte channels) and 16 for float (four 4-byte
  // channels), in x, y, z, w order.
  std::vector<uint8_t> bytes(picture.size() * (half ? 8 : 16));
  for (size_t i = 0; i < picture.size(); ++i) {
    const float c[4] = {picture[i].x, picture[i].y, picture[i].z, picture[i].w};
    for (int k = 0; k < 4; ++k) {
      if (half) {
        const uint16_t h = host::FloatToHalf(c[k]);
        std::memcpy(&bytes[i * 8 + 2 * k], &h, 2);
      } else {
        std::memcpy(&bytes[i * 16 + 4 * k], &c[k], 4);
      }
    }
  }
  // The bytes are handed over tightly packed, width times pixel size per row, whatever row pitch
  // the frame itself was given.
  host::WriteGpuFrame(frame, bytes.data(), width * (half ? 8 : 16));
  return frame;
}

// The inverse of UploadFrame: format and size come from the host's record of the frame, which must
// exist, and each pixel is unpacked to floats.
std::vector<DissolvePixel> DownloadFrame(PPixHand frame) {
  const host::GpuFrameInfo* info = host::FindGpuFrame(frame);
  const bool half = info->format != kFloat;
  const size_t count = size_t(info->width) * size_t(info->height);
  std::vector<uint8_t> bytes(count * (half ? 8 : 16));
  // EXPECT rather than ASSERT, so a failed read still returns a picture (of zero bytes) and the
  // caller's comparison reports the mismatch.
  EXPECT_TRUE(host::ReadGpuFrame(frame, bytes.data(), info->width * (half ? 8 : 16)));
  std::vector<DissolvePixel> picture(count);
  for (size_t i = 0; i < count; ++i) {
    float c[4];
    for (int k = 0; k < 4; ++k) {
      if (half) {
        uint16_t h;
        std::memcpy(&h, &bytes[i * 8 + 2 * k], 2);
        c[k] = host::HalfToFloat(h);
      } else {
        std::memcpy(&c[k], &bytes[i * 16 + 4 * k], 4);
      }
    }
    picture[i] = {c[0], c[1], c[2], c[3]};
  }
  return picture;
}

class DissolveGpuTest : public testing::Test {
 protected:
  // Fake CUDA and the device list are reset first, so call counts and device indices start at zero
  // for each test.
  void SetUp() override {
    FakeCudaReset();
    host::ResetGpuDevices();
    // Marker folders of the test's own: the GPU path is enabled unless a test disables it.
    CompatSetKnownFolder(&FOLDERID_RoamingAppData, roaming.path.c_str());
    // The folders are redirected before global setup; the refusal test re-sends global setup after
    // each marker change, so the marker is read there.
    CompatSetKnownFolder(&FOLDERID_ProgramData, programData.path.c_str());
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    // Every instance in these tests is created on this one node.
    node = host::AddGpuTransitionNode(effect.instance, kDuration);
  }

  void TearDown() override {
    // Instances are disposed before their node and devices are cleared.
    for (host::GpuTransition& t : transitions) host::DisposeGpuInstance(&t);
    host::ClearGpuTransitionNodes();
    host::ResetGpuDevices();
  }

  // The new device's index, or a negative value when the machine has no device of that framework.
  int32_t AddDevice(PrGPUDeviceFramework framework, int32_t rowPadding = 0) {
    host::GpuDeviceOptions options;
    options.framework = framework;
    options.rowPadding = rowPadding;
    return host::AddGpuDevice(options);
  }

  // Creates an instance on `device`; its create-instance result.
  prSuiteError Create(int32_t device, host::GpuTransition** made = nullptr) {
    // A deque keeps the addresses returned through `made` valid while later instances are
    // appended.
    transitions.emplace_back();
    const prSuiteError result =
        host::CreateGpuInstance(&transitions.back(), effect.instance, node, uint32_t(device));
    // The entry stays in `transitions` even when creation failed, so TearDown disposes it too.
    if (made) *made = &transitions.back();
    return result;
  }

  // A device of `framework` with an instance on it; null when the machine has no such device
  // (OpenCL without a platform).
  host::GpuTransition* Instance(PrGPUDeviceFramework framework, int32_t rowPadding = 0) {
    const int32_t device = AddDevice(framework, rowPadding);
    if (device < 0) return nullptr;
    host::GpuTransition* t = nullptr;
    EXPECT_EQ(Create(device, &t), suiteError_NoError);
    // An instance whose create call succeeded but which the host does not mark as created is also
    // reported as null.
    return t && t->created ? t : nullptr;
  }

  const dissolve::OrvaneGPUtransition& FilterOf(const host::GpuTransition& t) {
    // The private data holds the plug-in's filter as its base class, so it is cast through
    // PrGPUFilterBase to reach openClKernel.
    return *static_cast<const dissolve::OrvaneGPUtransition*>(
        static_cast<PrGPUFilterBase*>(t.instance.ioPrivatePluginData));
  }

  // A reference, so a test can write values straight into the instance's parameters before a
  // render.
  PF_ParamDef& Param(int32_t index) { return effect.instance.params[index]; }

  LoadedEffect effect{"AE_Kelda_Dissolve"};
  TempFolder roaming, programData;
  int32_t node = 0;
  std::deque<host::GpuTransition> transitions;
};

TEST_F(DissolveGpuTest, AcceptsCudaAndOpenClDevicesAsRealtime) {
  // No CUDA driver check: even a driver that reports no version is accepted.
  FakeCudaSetDriverVersion(0);
  host::GpuTransition* cuda = nullptr;
  ASSERT_EQ(Create(AddDevice(PrGPUDeviceFramework_CUDA), &cuda), suiteError_NoError);
  EXPECT_EQ(cuda->instance.outIsRealtime, 1);

  host::GpuTransition* openCl = Instance(PrGPUDeviceFramework_OpenCL);
  ASSERT_NE(openCl, nullptr) << "no OpenCL device";
  EXPECT_EQ(openCl->instance.outIsRealtime, 1);
  // The OpenCL kernel exists as soon as the instance is created, before any frame.
  EXPECT_NE(FilterOf(*openCl).openClKernel, nullptr);

  // No kernel exists for the third framework; the host then renders on the CPU.
  EXPECT_EQ(Create(AddDevice(PrGPUDeviceFramework_Metal)), suiteError_Fail);
  EXPECT_EQ(Create(AddDevice(PrGPUDeviceFramework(7))), suiteError_Fail);
}

// Fourteen devices give indices 0 to 13; index 12 is accepted and index 13 refused.
TEST_F(DissolveGpuTest, DeviceTwelveIsTheLastAccepted) {
  for (int i = 0; i < 14; ++i) AddDevice(PrGPUDeviceFramework_CUDA);
  EXPECT_EQ(Create(12), suiteError_NoError);
  EXPECT_EQ(Create(13), suiteError_Fail);
}

TEST_F(DissolveGpuTest, RefusedWhenTheGpuPathIsDisabledOrOutsideATransition) {
  const int32_t device = AddDevice(PrGPUDeviceFramework_CUDA);
  struct Case {
    const char* what;
    PrAppVersion hostVersion;
    bool marker;
    bool transitionSuite;
    prSuiteError result;
  };
  // Only one combination succeeds: host version 12 with no marker and the transition suite
  // present. The marker refuses even on host 12, and host 7 and 8.1 are refused with or without
  // it.
  const Case cases[] = {
      {"the marker file", {12, 0}, true, true, suiteError_Fail},
      {"host 7 without the marker", {7, 1}, false, true, suiteError_Fail},
      {"host 8.1 with the marker", {8, 1}, true, true, suiteError_Fail},
      {"host 12, no marker", {12, 0}, false, true, suiteError_NoError},
      {"not a transition", {12, 0}, false, false, suiteError_Fail},
  };
  const std::string marker =
      roaming.path + "/Adobe/Premiere Pro/Orvane Plugin Data/DISABLE_GPU.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker is removed before each case, so only cases with `marker` set have it; removing a
    // file that is absent only returns an error code.
    std::remove(marker.c_str());
    if (c.marker) TempFolder::AddFileAt(marker);
    host::Settings().version = c.hostVersion;
    host::SetSuiteMissing(kPFTransitionSuite, 0, !c.transitionSuite);
    // Global setup is sent again so the new version, marker and suite are taken into account
    // before Create.
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    EXPECT_EQ(Create(device), c.result);
  }
}

TEST_F(DissolveGpuTest, FrameDependenciesAreNotImplementedInATransition) {
  host::GpuTransition* t = nullptr;
  ASSERT_EQ(Create(AddDevice(PrGPUDeviceFramework_CUDA), &t), suiteError_NoError);
  // Zeroed parameters: both calls refuse whatever they are given.
  PrGPUFilterRenderParams params{};
  PrGPUFilterFrameDependency dependency{};
  int32_t query = 0;
  EXPECT_EQ(t->filter.callbacks.GetFrameDependencies(&t->instance, &params, &query, &dependency),
            suiteError_NotImplemented);
  EXPECT_EQ(t->filter.callbacks.Precompute(&t->instance, &params, 0, nullptr),
            suiteError_NotImplemented);
}

// The renders of either kernel, on an OpenCL device and on a CUDA device.
class DissolveGpuRenderTest : public DissolveGpuTest,
                              public testing::WithParamInterface<PrGPUDeviceFramework> {};

// Both frame formats, pitches wider than the frames, Cross and Film with their own windows and
// eases: the kernel's formula at the completion the CPU path computes.
TEST_P(DissolveGpuRenderTest, RendersFramesWithTheKernelAtTheEasedCompletion) {
  // Neither 19 nor 7 is a multiple of the 16-pixel launch block, so partial blocks are covered.
  constexpr int32_t kW = 19, kH = 7;
  // Device rows padded by 48 bytes, so the device pitch is wider than the frame.
  host::GpuTransition* t = Instance(GetParam(), 48);
  if (!t) GTEST_SKIP() << "no such device";
  const uint32_t device = t->instance.inDeviceIndex;
  // Different seeds give two different pictures; the range -0.2 to 1.3 includes colours outside
  // [0, 1].
  const std::vector<DissolvePixel> a = RandomPixels(kW * kH, -0.2f, 1.3f, 71);
  const std::vector<DissolvePixel> b = RandomPixels(kW * kH, -0.2f, 1.3f, 72);
  struct Case {
    const char* what;
    PrPixelFormat format;
    int32_t type;  // the popup as the effect API stores it
    PrTime time;
    double start, end, easeIn, easeOut;
  };
  // Each case varies format, type, window and ease. "Film, half" at time 1200 clamps progress to
  // 1, so its completion is EaseBezier(0.7, 0.34, 0.34).
  const Case cases[] = {
      {"Cross, float", kFloat, 1, 400, 0, 100, 34, 34},
      {"Film, float", kFloat, 2, 650, 10, 90, 100, 20},
      {"Cross, half", kHalf, 1, 250, 0, 100, 0, 0},
      {"Film, half", kHalf, 2, 1200, 0, 70, 34, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Param(kType).u.pd.value = c.type;
    Param(kStart).u.fs_d.value = c.start;
    Param(kEnd).u.fs_d.value = c.end;
    Param(kEaseIn).u.fs_d.value = c.easeIn;
    Param(kEaseOut).u.fs_d.value = c.easeOut;
    const bool half = c.format == kHalf;
    // Frame 1's rows are wider still than the device's.
    PPixHand frames[2] = {UploadFrame(device, c.format, kW, kH, a),
                          UploadFrame(device, c.format, kW, kH, b, kW * (half ? 8 : 16) + 64)};
    // Counting outstanding frames before the render checks that exactly one frame, the output, is
    // made.
    const int before = host::OutstandingGpuFrames();
    PPixHand out = nullptr;
    ASSERT_EQ(host::RenderGpuFrame(*t, c.time, frames, 2, &out), suiteError_NoError);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(host::OutstandingGpuFrames(), before + 1);
    const host::GpuFrameInfo* info = host::FindGpuFrame(out);
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(info->width, kW);
    EXPECT_EQ(info->height, kH);

    const float q = EasedCompletion(c.time, c.start, c.end, c.easeIn, c.easeOut);
    const std::vector<DissolvePixel> gpu = DownloadFrame(out);
    for (int i = 0; i < kW * kH; ++i) {
      DissolvePixel pa = a[i], pb = b[i];
      // Half frames rounded the inputs on upload, so the reference is computed from the rounded
      // values the kernel actually read.
      if (half) pa = RoundedToHalf(pa), pb = RoundedToHalf(pb);
      const reference::Pixel ra = ToReference(pa), rb = ToReference(pb);
      DissolvePixel expected = FromReference(c.type == 1 ? reference::KernelCross(ra, rb, q)
                                                         : reference::KernelFilm(ra, rb, q));
      float tolerance = c.type == 1 ? kCrossTolerance : kFilmTolerance;
      if (half) {
        // The output is stored as half too, so the expectation is rounded the same way and the
        // looser half tolerance applies.
        expected = RoundedToHalf(expected);
        tolerance = kHalfTolerance;
      }
      ASSERT_TRUE(PixelsNear(gpu[i], expected, tolerance)) << "q " << q << " pixel " << i;
    }
    host::DisposeGpuFrame(out);
    host::DisposeGpuFrame(frames[0]);
    host::DisposeGpuFrame(frames[1]);
  }
}

// On colours within [0, 1] the GPU path and the effect-API path give the same picture.
TEST_P(DissolveGpuRenderTest, AgreesWithTheCpuPathOnInRangeColours) {
  constexpr int32_t kW = 23, kH = 9;
  std::string error;
  host::GpuRenderSession session;
  // Skipped when no device of the parameter's framework can be opened; `error` says why.
  if (!host::OpenGpuRenderSession(effect.instance, GetParam(), true, &session, &error))
    GTEST_SKIP() << error;
  const std::vector<DissolvePixel> a = RandomPixels(kW * kH, 0.0f, 1.0f, 81);
  const std::vector<DissolvePixel> b = RandomPixels(kW * kH, 0.0f, 1.0f, 82);
  host::World worldA, worldB, cpu, gpu;
  for (host::World* w : {&worldA, &worldB, &cpu, &gpu})
    host::MakeWorld(w, kW, kH, PrPixelFormat_BGRA_4444_32f);
  for (int32_t i = 0; i < kW * kH; ++i) {
    // Pixel i goes to row i / kW, column i % kW, 16 bytes per pixel; with kW = 23, pixel 25 lands
    // in row 1, column 2.
    std::memcpy(worldA.Row(i / kW) + 16 * (i % kW), &a[i], 16);
    std::memcpy(worldB.Row(i / kW) + 16 * (i % kW), &b[i], 16);
  }
  for (int32_t type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "Cross" : "Film");
    Param(kType).u.pd.value = type;
    // Both paths render at progress 0.35; the CPU path is given the time that TimeAtProgress
    // derives for it from kDuration.
    ASSERT_EQ(host::RenderGpuWorlds(session, &worldA, &worldB, &gpu, 0.35), suiteError_NoError);
    ASSERT_EQ(host::RenderEffectFrame(effect.instance, &worldA, &worldB, &cpu,
                                      host::TimeAtProgress(0.35, int32_t(kDuration))),
              PF_Err_NONE);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        DissolvePixel g, c;
        std::memcpy(&g, gpu.Row(y) + 16 * x, 16);
        std::memcpy(&c, cpu.Row(y) + 16 * x, 16);
        ASSERT_TRUE(PixelsNear(g, c, type == 1 ? kCrossTolerance : kFilmTolerance))
            << x << ", " << y;
      }
  }
  host::CloseGpuRenderSession(&session);
}

// A render that fails because the host could not give the plug-in its output frame returns the
// API's generic failure, and the host says what it saw.
TEST_P(DissolveGpuRenderTest, AFrameTheHostCouldNotGiveIsSaid) {
  constexpr int32_t kW = 4, kH = 2;
  std::string error;
  host::GpuRenderSession session;
  if (!host::OpenGpuRenderSession(effect.instance, GetParam(), true, &session, &error))
    GTEST_SKIP() << error;
  host::World a, b, out;
  for (host::World* w : {&a, &b, &out}) host::MakeWorld(w, kW, kH, PrPixelFormat_BGRA_4444_32f);
  // The host's output-frame call is made to fail once, so only the first of the two renders below
  // is affected.
  host::FailCall("CreateGPUPPix", suiteError_Fail, 1);
  std::string explained;
  EXPECT_EQ(host::RenderGpuWorldsAt(session, &a, &b, &out, 350, 1, &explained), suiteError_Fail);
  EXPECT_EQ(explained,
            "suiteError_Fail (-2147483648), the GPU filter API's generic failure; the host could "
            "not give the plug-in a frame it asked for");
  explained.clear();
  // The failure was used up by the first render, so the same render now succeeds and nothing is
  // explained.
  EXPECT_EQ(host::RenderGpuWorldsAt(session, &a, &b, &out, 350, 1, &explained),
            suiteError_NoError);
  EXPECT_EQ(explained, "") << "nothing to say of a frame that rendered";
  // Faults are cleared before the session closes, so no injected failure reaches later tests.
  host::ClearFaults();
  host::CloseGpuRenderSession(&session);
}

TEST_P(DissolveGpuRenderTest, AnAbsentFirstFrameReadsAsTransparentBlack) {
  constexpr int32_t kW = 8, kH = 5;
  host::GpuTransition* t = Instance(GetParam());
  if (!t) GTEST_SKIP() << "no such device";
  const std::vector<DissolvePixel> b = RandomPixels(kW * kH, 0.0f, 1.0f, 91);
  // Frame 0 is absent; frame 1 is half, and the output copies its format and size.
  PPixHand frames[2] = {nullptr, UploadFrame(t->instance.inDeviceIndex, kHalf, kW, kH, b)};
  PPixHand out = nullptr;
  ASSERT_EQ(host::RenderGpuFrame(*t, 300, frames, 2, &out), suiteError_NoError);
  // The output is made like frame 1.
  const host::GpuFrameInfo* info = host::FindGpuFrame(out);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->format, kHalf);
  EXPECT_EQ(info->width, kW);
  EXPECT_EQ(info->height, kH);
  // At time 300 with the full window and default eases, progress 0.3 becomes EaseBezier(0.3, 0.34,
  // 0.34).
  const float q = EasedCompletion(300, 0, 100, 34, 34);
  const std::vector<DissolvePixel> gpu = DownloadFrame(out);
  for (int i = 0; i < kW * kH; ++i) {
    // The reference cross-dissolves from transparent black into the rounded second frame.
    const reference::Pixel none{0, 0, 0, 0}, rb = ToReference(RoundedToHalf(b[i]));
    ASSERT_TRUE(PixelsNear(
        gpu[i], RoundedToHalf(FromReference(reference::KernelCross(none, rb, q))), kHalfTolerance))
        << i;
  }
  host::DisposeGpuFrame(out);
  host::DisposeGpuFrame(frames[1]);
}

TEST_P(DissolveGpuRenderTest, RefusesFramesItCannotRenderAndMakesNoOutput) {
  host::GpuTransition* t = Instance(GetParam());
  if (!t) GTEST_SKIP() << "no such device";
  const uint32_t device = t->instance.inDeviceIndex;
  // Zero-filled pictures: only the frames' sizes and formats matter here.
  const std::vector<DissolvePixel> big(12 * 6), small(11 * 6), narrow(12 * 5);
  PPixHand a = UploadFrame(device, kFloat, 12, 6, big);
  struct Case {
    const char* what;
    PPixHand second;
    size_t count;
  };
  // Each case breaks one condition: a single frame, a second clip narrower, shorter or of the
  // other format, or a pitch of 11 * 16 bytes, shorter than the 12 * 16 = 192 a row needs.
  const Case cases[] = {
      {"one frame", UploadFrame(device, kFloat, 12, 6, big), 1},
      {"a narrower second clip", UploadFrame(device, kFloat, 11, 6, small), 2},
      {"a shorter second clip", UploadFrame(device, kFloat, 12, 5, narrow), 2},
      {"a second clip of the other format", UploadFrame(device, kHalf, 12, 6, big), 2},
      {"rows shorter than the output's width", UploadFrame(device, kFloat, 12, 6, big, 11 * 16), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.second, nullptr);
    PPixHand frames[2] = {a, c.second};
    const int before = host::OutstandingGpuFrames();
    PPixHand out = nullptr;
    EXPECT_EQ(host::RenderGpuFrame(*t, 500, frames, c.count, &out), suiteError_Fail);
    EXPECT_EQ(out, nullptr);
    // A refused frame leaves no output behind.
    EXPECT_EQ(host::OutstandingGpuFrames(), before);
  }
  // Two absent frames give no size to make the output from, so the render is refused.
  PPixHand none[2] = {nullptr, nullptr};
  PPixHand out = nullptr;
  EXPECT_EQ(host::RenderGpuFrame(*t, 500, none, 2, &out), suiteError_Fail);
  EXPECT_EQ(out, nullptr);
  // A larger second clip is read within itself.
  PPixHand larger[2] = {a, UploadFrame(device, kFloat, 13, 7, std::vector<DissolvePixel>(13 * 7))};
  // A second clip larger than the first, 13 by 7 against 12 by 6, is accepted.
  EXPECT_EQ(host::RenderGpuFrame(*t, 500, larger, 2, &out), suiteError_NoError);
  host::DisposeGpuFrame(out);
}

INSTANTIATE_TEST_SUITE_P(Devices, DissolveGpuRenderTest,
                         testing::Values(PrGPUDeviceFramework_OpenCL, PrGPUDeviceFramework_CUDA),
                         [](const testing::TestParamInfo<PrGPUDeviceFramework>& info) {
                           // Names the instantiated tests by framework.
                           return info.param == PrGPUDeviceFramework_CUDA ? "Cuda" : "OpenCl";
                         });

// One launch per frame over the output in 16 x 16 blocks, on the host's stream, in the host's
// context, which is current only for the launch: the host's thread is left as it was. The image
// is loaded once per device context, whatever the number of instances and frames.
TEST_F(DissolveGpuTest, CudaFramesLaunchOnTheHostsStreamAndLoadTheImageOncePerContext) {
  // 19 by 33 in 16 x 16 blocks needs a grid of ceil(19 / 16) = 2 by ceil(33 / 16) = 3.
  constexpr int32_t kW = 19, kH = 33;
  const int32_t device = AddDevice(PrGPUDeviceFramework_CUDA);
  host::GpuTransition *first = nullptr, *second = nullptr;
  ASSERT_EQ(Create(device, &first), suiteError_NoError);
  ASSERT_EQ(Create(device, &second), suiteError_NoError);
  PrGPUDeviceInfo info{};
  ASSERT_TRUE(host::GetGpuDeviceInfo(uint32_t(device), &info));
  ASSERT_NE(info.outCommandQueueHandle, nullptr);
  const std::vector<DissolvePixel> picture(kW * kH, DissolvePixel{0.5f, 0.25f, 1.0f, 1.0f});
  PPixHand frames[2] = {UploadFrame(uint32_t(device), kFloat, kW, kH, picture), nullptr};
  // Three renders across two instances on one device: three launches but one module load.
  for (host::GpuTransition* t : {first, second, first}) {
    PPixHand out = nullptr;
    ASSERT_EQ(host::RenderGpuFrame(*t, 500, frames, 2, &out), suiteError_NoError);
    host::DisposeGpuFrame(out);
    const FakeCudaLaunch launch = FakeCudaLastLaunch();
    ASSERT_NE(launch.kernel, nullptr);
    EXPECT_STREQ(launch.kernel, "kCrossDissolveCUDA");
    EXPECT_EQ(launch.grid[0], 2u);
    EXPECT_EQ(launch.grid[1], 3u);
    EXPECT_EQ(launch.grid[2], 1u);
    EXPECT_EQ(launch.block[0], 16u);
    EXPECT_EQ(launch.block[1], 16u);
    EXPECT_EQ(launch.block[2], 1u);
    EXPECT_EQ(launch.sharedMemoryBytes, 0u);
    // The launch goes on the command queue the host reported for the device.
    EXPECT_EQ(launch.stream, static_cast<CUstream>(info.outCommandQueueHandle));
    // No context is left current on the host's thread after the render.
    EXPECT_EQ(FakeCudaCurrentContext(), nullptr);
  }
  EXPECT_EQ(FakeCudaCallCount("cuLaunchKernel"), 3u);
  EXPECT_EQ(FakeCudaCallCount("cuModuleLoadData"), 1u);
  host::DisposeGpuFrame(frames[0]);

  // The host replaces the device, and with it the context, at the same index: the image is
  // loaded into the new context.
  for (host::GpuTransition& t : transitions) host::DisposeGpuInstance(&t);
  // The device is reset and added again at the same index, with a fresh context.
  host::ResetGpuDevices();
  host::GpuTransition* replaced = Instance(PrGPUDeviceFramework_CUDA);
  ASSERT_NE(replaced, nullptr);
  ASSERT_EQ(replaced->instance.inDeviceIndex, uint32_t(device));
  frames[0] = UploadFrame(uint32_t(device), kFloat, kW, kH, picture);
  PPixHand out = nullptr;
  ASSERT_EQ(host::RenderGpuFrame(*replaced, 500, frames, 2, &out), suiteError_NoError);
  host::DisposeGpuFrame(out);
  host::DisposeGpuFrame(frames[0]);
  // The counts were not reset, so 2 means one more load, into the new context.
  EXPECT_EQ(FakeCudaCallCount("cuModuleLoadData"), 2u);
}

// Each failing driver call fails the frame as the GPU filter's failures do, with no frame left
// behind and the host's thread left as it was. A failed load is remembered: the next frame fails
// without loading the image again. After any other failure the next frame renders.
TEST_F(DissolveGpuTest, CudaFailuresFailTheFrameAndAFailedLoadIsNotRepeated) {
  struct Case {
    const char* call;
    CUresult result;
    bool loadFailed;
  };
  // `loadFailed` marks the calls whose failure belongs to loading the image (cuModuleLoadData and
  // cuModuleGetFunction); only those make the next frame fail as well.
  const Case cases[] = {
      {"cuCtxPushCurrent_v2", CUDA_ERROR_INVALID_CONTEXT, false},
      {"cuModuleLoadData", CUDA_ERROR_INVALID_IMAGE, true},
      {"cuModuleLoadData", CUDA_ERROR_NO_BINARY_FOR_GPU, true},
      {"cuModuleGetFunction", CUDA_ERROR_NOT_FOUND, true},
      {"cuLaunchKernel", CUDA_ERROR_INVALID_VALUE, false},
      {"cuStreamSynchronize", CUDA_ERROR_LAUNCH_FAILED, false},
  };
  const std::vector<DissolvePixel> picture(4 * 4, DissolvePixel{0.5f, 0.5f, 0.5f, 1.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Resetting before each case clears counts and injected failures; each case also adds its own
    // device, and so gets a fresh context.
    FakeCudaReset();
    host::GpuTransition* t = Instance(PrGPUDeviceFramework_CUDA);  // a context of its own
    ASSERT_NE(t, nullptr);
    const uint32_t device = t->instance.inDeviceIndex;
    PPixHand frames[2] = {UploadFrame(device, kFloat, 4, 4, picture),
                          UploadFrame(device, kFloat, 4, 4, picture)};
    // Arms a single failure of the case's call; a return of 0 shows it was accepted.
    ASSERT_EQ(FakeCudaFailCall(c.call, c.result, 0, 1), 0);
    const int before = host::OutstandingGpuFrames();
    for (int frame = 0; frame < 2; ++frame) {
      SCOPED_TRACE(frame == 0 ? "the failing call" : "the next frame");
      PPixHand out = nullptr;
      const prSuiteError result = host::RenderGpuFrame(*t, 500, frames, 2, &out);
      EXPECT_EQ(FakeCudaCurrentContext(), nullptr);
      // A launch, push or synchronise failure affects only its own frame, so frame 1 renders;
      // after a failed load frame 1 fails again.
      if (frame == 1 && !c.loadFailed) {
        EXPECT_EQ(result, suiteError_NoError);
        host::DisposeGpuFrame(out);
        continue;
      }
      EXPECT_EQ(result, suiteError_Fail);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(host::OutstandingGpuFrames(), before);
    }
    // A load that failed is not retried: at most one load across both frames.
    EXPECT_LE(FakeCudaCallCount("cuModuleLoadData"), 1u);
    host::DisposeGpuFrame(frames[0]);
    host::DisposeGpuFrame(frames[1]);
  }
}

TEST_F(DissolveGpuTest, InstancesOnOneDeviceShareOneKernel) {
  const int32_t device = AddDevice(PrGPUDeviceFramework_OpenCL);
  if (device < 0) GTEST_SKIP() << "no OpenCL device";
  // Several instances initialise at once; one kernel is built for all of them.
  constexpr int kInstances = 6;
  std::vector<host::GpuTransition*> made(kInstances);
  // All entries are appended before any thread starts, so the deque never grows while threads
  // write through `made`.
  for (int i = 0; i < kInstances; ++i) transitions.emplace_back();
  std::vector<std::thread> threads;
  // Pre-filled with failures, so a thread that never stored its result shows up as a failure.
  std::vector<prSuiteError> results(kInstances, suiteError_Fail);
  for (int i = 0; i < kInstances; ++i) {
    made[i] = &transitions[transitions.size() - kInstances + i];
    threads.emplace_back([&, i] {
      results[i] = host::CreateGpuInstance(made[i], effect.instance, node, uint32_t(device));
    });
  }
  // Every thread is joined before results and kernels are read.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kInstances; ++i) {
    ASSERT_EQ(results[i], suiteError_NoError) << i;
    // Every concurrently created instance holds the same kernel pointer.
    EXPECT_EQ(FilterOf(*made[i]).openClKernel, FilterOf(*made[0]).openClKernel) << i;
  }
  // A later instance on the device reuses it.
  host::GpuTransition* later = nullptr;
  ASSERT_EQ(Create(device, &later), suiteError_NoError);
  EXPECT_EQ(FilterOf(*later).openClKernel, FilterOf(*made[0]).openClKernel);
}

}  // namespace
