// The depth buffer a slot keeps across frames (depth_buffer.h), made by a chain on the engine's
// effect-API slot as its frames run: once per size, the same buffer from frame to frame, deleted
// at the slot's teardown, and a storage that GL refuses paints its code and leaves nothing.
#include <gtest/gtest.h>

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

InputStage Inputs(const NoParams&) { return {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, false}; }

// The depth buffer each frame found in the slot once it asked for it, and that buffer's size.
struct SeenBuffer {
  uint32_t id;
  GLint width, height;
};
SeenBuffer seen;

// Clip A, copied, by a chain that asks for the slot's depth buffer of the frame's size first.
RenderErrorCode CopyWithDepthBuffer(ChainFrame& frame, const NoParams&) {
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
  uint32_t result = 0;
  CreateChainTexture(frame, &result, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER);
  return CopyPass(frame.slots, frame.slotIndex, &frame.slots[0].records[4], PassDraw,
                  frame.inputA, result, frame.width, frame.height);
}

constexpr RenderChain<NoParams> kChain = {ProgramList(kPrograms), {InputPrepassWithRatio, 5},
                                         [](const ParamReader&, NoParams&) {}, Inputs,
                                         CopyWithDepthBuffer};

int Worker(MyThreadInData* job, int slotIndex) { return RunRenderWorkerAe(kChain, job, slotIndex); }

class DepthBufferTest : public testing::Test {
 protected:
  void SetUp() override { ResetCompat(); }
  void TearDown() override {
    ResetCompat();
    Teardown();
  }

  // A w x h clip of distinct bytes.
  static std::vector<uint8_t> Clip(int32_t w, int32_t h) {
    std::vector<uint8_t> clip(size_t(w) * h * 4);
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = uint8_t(i * 7 + 3);
    return clip;
  }

  // One w x h frame of the clip on a new thread, as the render command runs it; or, with
  // `errorCode`, the error frame of that code as the worker paints it.
  static std::vector<uint8_t> Frame(int32_t w, int32_t h, RenderErrorCode errorCode = RenderOk) {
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
    if (errorCode != RenderOk)
      PaintErrorFrameBgra8(job, errorCode);
    else
      booooost::thread(Worker, &job, 0).join();
    return out;
  }
  static void Teardown() { booooost::thread(Worker, nullptr, 0).join(); }

  static unsigned Storages() { return CompatCallCount("glRenderbufferStorageEXT"); }
  static unsigned Deletions() { return CompatCallCount("glDeleteRenderbuffersEXT"); }
};

TEST_F(DepthBufferTest, MadeOncePerSizeKeptAcrossFramesAndDeletedAtTeardown) {
  ASSERT_EQ(Frame(40, 12), Clip(40, 12));
  const uint32_t buffer = seen.id;
  EXPECT_NE(buffer, 0u);
  EXPECT_EQ(Frame(40, 12), Clip(40, 12));
  EXPECT_EQ(Storages(), 1u) << "two frames of one size, one storage";
  EXPECT_EQ(seen.id, buffer);
  EXPECT_EQ(seen.width, 40);
  EXPECT_EQ(seen.height, 12);

  // Another size makes the storage again, once, in the same buffer.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Frame(24, 30), Clip(24, 30));
  EXPECT_EQ(Storages(), 2u);
  EXPECT_EQ(seen.id, buffer);
  EXPECT_EQ(seen.width, 24);
  EXPECT_EQ(seen.height, 30);
  EXPECT_EQ(Deletions(), 0u) << "kept from frame to frame";

  Teardown();
  EXPECT_EQ(Deletions(), 1u);
  EXPECT_EQ(AeContextSlot.depthBuffer, 0u);
  // A new slot makes a buffer of its own.
  ASSERT_EQ(Frame(24, 30), Clip(24, 30));
  EXPECT_EQ(Storages(), 3u);
}

TEST_F(DepthBufferTest, RefusedStoragePaintsItsCodeAndTheNextFrameMakesItAgain) {
  // Refused at the first frame, then at a frame of a new size: the frame is the error frame of
  // RenderbufferNotMadeBase + 5 (GL_OUT_OF_MEMORY), the slot keeps no buffer, and the next frame
  // makes one.
  for (const int32_t w : {40, 24}) {
    SCOPED_TRACE(w);
    CompatResetCallCounts();
    CompatFailCall("glRenderbufferStorageEXT", 1, 0, 1);
    EXPECT_EQ(Frame(w, 12), Frame(w, 12, RenderbufferNotMadeBase + 5));
    EXPECT_EQ(AeContextSlot.depthBuffer, 0u);
    EXPECT_EQ(Deletions(), 1u) << "the buffer whose storage was refused";
    EXPECT_EQ(Frame(w, 12), Clip(w, 12));
    EXPECT_NE(AeContextSlot.depthBuffer, 0u);
    EXPECT_EQ(Storages(), 2u);
  }
}

}  // namespace
