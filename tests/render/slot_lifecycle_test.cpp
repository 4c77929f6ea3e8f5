// The slot steps as a worker runs them, on the engine's own effect-API slot: first use and its
// failures, later frames, teardown, what many frames leave behind, and the depth buffer a chain
// keeps in the slot (depth_buffer.h).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "framework/host/booooost.h"
#include "framework/render/depth_buffer.h"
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

// The depth buffer the last frame of the depth chain found in the slot, and that buffer's size.
struct SeenBuffer {
  uint32_t id;
  GLint width, height;
};
SeenBuffer seen;

// CopyA, once the slot's depth buffer of the frame's size is there.
RenderErrorCode CopyAWithDepthBuffer(ChainFrame& frame, const NoParams& params) {
  if (RenderErrorCode code =
          MakeSlotDepthBuffer(frame.slots, frame.slotIndex, frame.width, frame.height))
    return code;
  const GlContextSlot& slot = frame.slots[frame.slotIndex];
  seen = {slot.depthBuffer, 0, 0};
  slot.functions.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, slot.depthBuffer);
  slot.functions.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT,
                                                 &seen.width);
  slot.functions.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT,
                                                 &seen.height);
  slot.functions.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  return CopyA(frame, params);
}

constexpr RenderChain<NoParams> kDepthChain = {ProgramList(kPrograms), {InputPrepassWithRatio, 5},
                                              [](const ParamReader&, NoParams&) {}, Inputs,
                                              CopyAWithDepthBuffer};

int DepthWorker(MyThreadInData* job, int slotIndex) {
  return RunRenderWorkerAe(kDepthChain, job, slotIndex);
}

using WorkerFunction = int (*)(MyThreadInData* job, int slotIndex);

// A w x h clip of distinct bytes.
std::vector<uint8_t> Clip(int32_t w, int32_t h) {
  std::vector<uint8_t> clip(size_t(w) * h * 4);
  for (size_t i = 0; i < clip.size(); ++i) clip[i] = uint8_t(i * 7 + 3);
  return clip;
}

class SlotLifecycleTest : public testing::Test {
 protected:
  static constexpr int32_t W = 120, H = 12;

  void SetUp() override { ResetCompat(); }
  void TearDown() override {
    ResetCompat();
    Teardown();
  }

  // One w x h frame of Clip(w, h) by `worker` on a new thread, as the render command runs it;
  // returns the output.
  static std::vector<uint8_t> Frame(int32_t w = W, int32_t h = H, WorkerFunction worker = Worker) {
    std::vector<uint8_t> clip = Clip(w, h);
    std::vector<uint8_t> out(clip.size(), 0xEE);
    MyThreadInData job{};
    job.rowBytesA = job.rowBytesB = job.rowBytesOut = w * 4;
    job.width = w, job.height = h;
    job.flags = MissingB;
    job.dataA = job.dataB = clip.data();
    job.dataOut = out.data();
    job.pixelFormat = PrPixelFormat_BGRA_4444_8u;
    job.pixelAspect = 1.0f;
    booooost::thread(worker, &job, 0).join();
    return out;
  }
  static void Teardown() { booooost::thread(Worker, nullptr, 0).join(); }

  static std::vector<uint8_t> ErrorFrame(RenderErrorCode code, int32_t w = W, int32_t h = H) {
    std::vector<uint8_t> out(size_t(w) * h * 4, 0xEE);
    MyThreadInData job{};
    job.width = w, job.height = h, job.rowBytesOut = w * 4, job.dataOut = out.data();
    PaintErrorFrameBgra8(job, code);
    return out;
  }

  static bool NoWindowObjects() {
    const CompatWindowObjects o = CompatCountWindowObjects();
    return o.windows == 0 && o.deviceContexts == 0 && o.glContexts == 0;
  }

  const std::vector<uint8_t> clipA = Clip(W, H);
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

// --- The depth buffer a chain keeps in the slot --------------------------------------------

TEST_F(SlotLifecycleTest, TheDepthBufferIsMadeOncePerSizeKeptAcrossFramesAndDeletedAtTeardown) {
  ASSERT_EQ(Frame(40, 12, DepthWorker), Clip(40, 12));
  const uint32_t buffer = seen.id;
  EXPECT_NE(buffer, 0u);
  EXPECT_EQ(Frame(40, 12, DepthWorker), Clip(40, 12));
  EXPECT_EQ(CompatCallCount("glRenderbufferStorageEXT"), 1u) << "two frames of one size";
  EXPECT_EQ(seen.id, buffer);
  EXPECT_EQ(seen.width, 40);
  EXPECT_EQ(seen.height, 12);

  // Another size makes the storage again, once, in the same buffer.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(24, 30, DepthWorker), Clip(24, 30));
  EXPECT_EQ(CompatCallCount("glRenderbufferStorageEXT"), 2u);
  EXPECT_EQ(seen.id, buffer);
  EXPECT_EQ(seen.width, 24);
  EXPECT_EQ(seen.height, 30);
  EXPECT_EQ(CompatCallCount("glDeleteRenderbuffersEXT"), 0u) << "kept from frame to frame";

  Teardown();
  EXPECT_EQ(CompatCallCount("glDeleteRenderbuffersEXT"), 1u);
  EXPECT_EQ(AeContextSlot.depthBuffer, 0u);
  // A new slot makes a buffer of its own.
  ASSERT_EQ(Frame(24, 30, DepthWorker), Clip(24, 30));
  EXPECT_EQ(CompatCallCount("glRenderbufferStorageEXT"), 3u);
}

TEST_F(SlotLifecycleTest, ARefusedDepthBufferPaintsItsCodeAndTheNextFrameMakesItAgain) {
  // Refused at the first frame, then at a frame of a new size: the frame is the error frame of
  // RenderbufferNotMadeBase + 5 (GL_OUT_OF_MEMORY), the buffer is deleted and the slot keeps none,
  // and the next frame makes one.
  for (const int32_t w : {40, 24}) {
    SCOPED_TRACE(w);
    CompatResetCallCounts();
    CompatFailCall("glRenderbufferStorageEXT", GL_OUT_OF_MEMORY, 0, 1);
    EXPECT_EQ(Frame(w, 12, DepthWorker), ErrorFrame(RenderbufferNotMadeBase + 5, w, 12));
    EXPECT_EQ(CompatCallCount("glDeleteRenderbuffersEXT"), 1u);
    EXPECT_EQ(AeContextSlot.depthBuffer, 0u);
    EXPECT_EQ(Frame(w, 12, DepthWorker), Clip(w, 12));
    EXPECT_NE(AeContextSlot.depthBuffer, 0u);
    EXPECT_EQ(CompatCallCount("glRenderbufferStorageEXT"), 2u);
  }
}

}  // namespace
