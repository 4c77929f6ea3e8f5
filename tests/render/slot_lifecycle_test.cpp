// The slot steps as a worker runs them, on the engine's own effect-API slot: first use and its
// failures, later frames, teardown, and what many frames leave behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "framework/host/booooost.h"
#include "framework/render/error_frame.h"
#include "framework/render/passes.h"
#include "framework/render/worker_ae.h"
#include "tests/render/gl_fixture.h"

namespace {

constexpr SlotProgram kPrograms[] = {
    {BuildProgramOf<CopyPass>, 4},
    {BuildProgramOf<InputPrepassWithRatio>, 5},
};

struct NoParams {};

InputStage Inputs(const NoParams&) {
  return {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE, true};
}

// The channel order of the last frame drawn.
ChannelOrder drawnChannels;

RenderErrorCode CopyA(ChainFrame& frame, const NoParams&) {
  drawnChannels = frame.channels;
  uint32_t result = 0;
  CreateChainTexture(frame, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  return CopyPass(frame.slots, frame.slotIndex, &frame.slots[0].records[4], PassDraw, frame.inputA,
                  result, frame.width, frame.height);
}

constexpr RenderChain<NoParams> kChain = {ProgramList(kPrograms), {InputPrepassWithRatio, 5},
                                         [](const ParamReader&, NoParams&) {}, Inputs, CopyA};

int Worker(MyThreadInData* job, int slotIndex) { return RunRenderWorkerAe(kChain, job, slotIndex); }

class SlotLifecycleTest : public testing::Test {
 protected:
  static constexpr int32_t W = 120, H = 12;

  void SetUp() override {
    ResetCompat();
    clipA.assign(size_t(W) * H * 4, 0);
    for (size_t i = 0; i < clipA.size(); ++i) clipA[i] = uint8_t(i * 7 + 3);
  }
  void TearDown() override {
    ResetCompat();
    Teardown();
  }

  // One frame on a new thread, as the render command runs it; returns the output.
  std::vector<uint8_t> Frame() {
    std::vector<uint8_t> out(size_t(W) * H * 4, 0xEE);
    MyThreadInData job{};
    job.rowBytesA = job.rowBytesB = job.rowBytesOut = W * 4;
    job.width = W, job.height = H;
    job.flags = MissingB;
    job.dataA = job.dataB = clipA.data();
    job.dataOut = out.data();
    job.pixelFormat = PrPixelFormat_BGRA_4444_8u;
    job.pixelAspect = 1.0f;
    booooost::thread(Worker, &job, 0).join();
    return out;
  }
  void Teardown() { booooost::thread(Worker, nullptr, 0).join(); }

  std::vector<uint8_t> ErrorFrame(RenderErrorCode code) {
    std::vector<uint8_t> out(size_t(W) * H * 4, 0xEE);
    MyThreadInData job{};
    job.width = W, job.height = H, job.rowBytesOut = W * 4, job.dataOut = out.data();
    PaintErrorFrameBgra8(job, code);
    return out;
  }

  static bool NoWindowObjects() {
    const CompatWindowObjects o = CompatCountWindowObjects();
    return o.windows == 0 && o.deviceContexts == 0 && o.glContexts == 0;
  }

  std::vector<uint8_t> clipA;
};

struct FirstUseFault {
  const char* name;
  void (*arm)();
  RenderErrorCode code;
};

const FirstUseFault kFirstUseFaults[] = {
    {"Window", [] { CompatFailCall("CreateWindowExW", 8, 0, 1); }, 500002},
    {"PixelFormat", [] { CompatFailCall("SetPixelFormat", 2000, 0, 1); }, 500005},
    {"Context", [] { CompatFailCall("wglCreateContext", 8, 0, 1); }, 500006},
    {"OldVersion", [] { CompatGlSetString(COMPAT_GL_VERSION, "1.4 Old"); }, 800140},
    {"Extension", [] { CompatGlHideExtension("GL_ARB_half_float_pixel"); }, 900214},
    {"Framebuffer", [] { CompatFailCall("glCheckFramebufferStatusEXT", 1, 0, 1); }, 400000},
    {"ProgramBuild", [] { CompatFailCall("glLinkProgram", 1, 1, 1); }, 400850 + 2},
};

class FirstUseFailureTest : public SlotLifecycleTest,
                            public testing::WithParamInterface<FirstUseFault> {};

TEST_P(FirstUseFailureTest, LeavesNothingBehindAndTheNextFrameStartsAgain) {
  GetParam().arm();
  EXPECT_EQ(Frame(), ErrorFrame(GetParam().code));
  EXPECT_EQ(AeContextSlot.initialised, 0u);
  EXPECT_TRUE(NoWindowObjects());
  ResetCompat();
  EXPECT_EQ(Frame(), clipA);
  EXPECT_EQ(AeContextSlot.initialised, 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FirstUseFailureTest, testing::ValuesIn(kFirstUseFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotLifecycleTest, LaterFrameThatCannotMakeTheContextCurrentKeepsTheSlot) {
  ASSERT_EQ(Frame(), clipA);
  CompatFailCall("wglMakeCurrent", 170, 0, 1);
  EXPECT_EQ(Frame(), ErrorFrame(700170));
  EXPECT_EQ(AeContextSlot.initialised, 1u);
  EXPECT_EQ(CompatCountWindowObjects().windows, 1u) << "only the creation window";
  EXPECT_EQ(Frame(), clipA);
}

TEST_F(SlotLifecycleTest, FramesHoldRedInTextureRed) {
  drawnChannels = ChannelOrder::BlueInRed;
  ASSERT_EQ(Frame(), clipA);
  EXPECT_EQ(drawnChannels, ChannelOrder::RedInRed) << "BGRA frames uploaded as BGRA";
}

TEST_F(SlotLifecycleTest, SlotWithoutContextPaints818101) {
  ASSERT_EQ(Frame(), clipA);
  const HGLRC context = AeContextSlot.context;
  AeContextSlot.context = nullptr;
  EXPECT_EQ(Frame(), ErrorFrame(818101));
  AeContextSlot.context = context;
  EXPECT_EQ(Frame(), clipA);
}

// Hundreds of frames, each on its own thread, leave the slot's own objects and nothing else.
TEST_F(SlotLifecycleTest, ManyFramesLeakNoGlObjectsAndTeardownDestroysAll) {
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Frame(), clipA) << "frame " << i;
  // 3 compiles per program build would show a rebuild; two programs were built once.
  EXPECT_EQ(CompatCallCount("glCompileShader:vertex"), 2u);
  EXPECT_EQ(CompatCallCount("CreateWindowExW"), 300u) << "one creation window, 299 frame windows";

  // Count what lives in the slot's context from a thread of the test's own.
  booooost::thread([] {
    HWND window = CreateWindowExW(0, L"STATIC", L"count", 0, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.dwFlags = PFD_SUPPORT_OPENGL;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    ASSERT_TRUE(wglMakeCurrent(dc, AeContextSlot.context));
    const GlFunctionTable& gl = AeContextSlot.functions;
    int textures = 0, framebuffers = 0, programs = 0, shaders = 0;
    for (GLuint id = 1; id < 4096; ++id) {
      textures += glIsTexture(id);
      framebuffers += gl.glIsFramebufferEXT(id);
      programs += gl.glIsProgram(id);
      shaders += gl.glIsShader(id);
    }
    EXPECT_EQ(textures, 1) << "the probe texture";
    EXPECT_EQ(framebuffers, 0);
    EXPECT_EQ(programs, 2);
    EXPECT_EQ(shaders, 4);
    wglMakeCurrent(nullptr, nullptr);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }).join();

  const CompatWindowObjects live = CompatCountWindowObjects();
  EXPECT_EQ(live.windows, 1u);
  EXPECT_EQ(live.deviceContexts, 0u);
  EXPECT_EQ(live.glContexts, 1u);
  Teardown();
  EXPECT_EQ(AeContextSlot.initialised, 0u);
  EXPECT_TRUE(NoWindowObjects());
}

TEST_F(SlotLifecycleTest, TeardownOfAnUnusedSlotOnlyMarksIt) {
  Teardown();
  EXPECT_EQ(AeContextSlot.initialised, 0u);
  EXPECT_EQ(CompatCallCount("CreateWindowExW"), 0u);
}

}  // namespace
