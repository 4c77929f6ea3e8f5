// First use of GPU slots: an own window with a 2.1 context made through a legacy one, or a 2.1
// context that shares with the host's offscreen context; the interoperation rule; teardown.
#include <gtest/gtest.h>

#include "compat_control.h"
#include "compat_gl_control.h"
#include "framework/host/booooost.h"
#include "framework/render/slot_lifecycle.h"
#include "tests/render/gl_fixture.h"

namespace {

// After first use, the tests expect records[4] to hold a built program, matching the copy pass's
// entry here.
constexpr SlotProgram kGpuPrograms[] = {
    {BuildProgramOf<InputPrepass>, 3},
    {BuildProgramOf<CopyPass>, 4},
};

// The host's offscreen context: a window, its device context and a context of its own.
struct HostContext {
  // The context is made on the test thread and never made current here; its context and device
  // context are handed to the slot as the host's.
  HostContext() {
    window = CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.dwFlags = PFD_SUPPORT_OPENGL;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    context = wglCreateContext(dc);
  }
  ~HostContext() {
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
  HWND window;
  HDC dc;
  HGLRC context;
};

// First use and the frame's end on a thread of their own, as a GPU worker runs them.
RenderErrorCode FirstUse(int32_t slot, const PrGPUDeviceInfo& device) {
  // The worker thread writes `code`, and join() orders that write before the return.
  RenderErrorCode code = -1;
  // The slot is set up on a thread other than the test's, so its context is current only there, as
  // on a GPU worker.
  booooost::thread([&] {
    FrameTextures textures{};
    code = InitContextSlot(GpuContextSlots, slot, device, ProgramList(kGpuPrograms));
    EndSlotFrame(GpuContextSlots, slot, textures);
  }).join();
  return code;
}

void TearDownGpuSlots() {
  booooost::thread([] {
    // Every slot index is destroyed, including slots never initialised, on a fresh thread.
    for (int32_t i = 0; i < GpuSlotCount; ++i) DestroyContextSlot(GpuContextSlots, i);
  }).join();
}

class GpuSlotTest : public testing::Test {
 protected:
  void SetUp() override { ResetCompat(); }
  // Tear-down runs even after a failed assertion, so the global slots start empty for the next
  // test.
  void TearDown() override {
    TearDownGpuSlots();
    ResetCompat();
  }
};

TEST_F(GpuSlotTest, OwnWindowSlotsAreIndependentAndUseHostCopies) {
  PrGPUDeviceInfo device{};
  device.outDeviceFramework = PrGPUDeviceFramework_CUDA;
  ASSERT_EQ(FirstUse(0, device), 0);
  // One failure of the context-attributes call makes the next first use fail. The retry after it
  // succeeds, which shows that a failed slot stays uninitialised and can be set up again.
  CompatFailCall("wglCreateContextAttribsARB", 8, 0, 1);
  EXPECT_EQ(FirstUse(3, device), 500008);
  // Slot 3's failure leaves slot 0 initialised.
  EXPECT_EQ(GpuContextSlots[0].initialised, 1u);
  EXPECT_EQ(GpuContextSlots[3].initialised, 0u);
  EXPECT_EQ(FirstUse(3, device), 0);
  EXPECT_NE(GpuContextSlots[0].context, GpuContextSlots[3].context);
  for (int32_t slot : {0, 3}) {
    EXPECT_EQ(GpuContextSlots[slot].legacyContext, nullptr) << "deleted once 2.1 was current";
    EXPECT_EQ(GpuContextSlots[slot].interopShareContext, nullptr);
    EXPECT_NE(GpuContextSlots[slot].creationWindow, nullptr);
    EXPECT_NE(GpuContextSlots[slot].records[4].program, 0u);
  }
  // One context remains per own-window slot, with both legacy contexts already deleted.
  EXPECT_EQ(CompatCountWindowObjects().glContexts, 2u);
  TearDownGpuSlots();
  const CompatWindowObjects after = CompatCountWindowObjects();
  // After teardown, no window, device context or GL context is left.
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

TEST_F(GpuSlotTest, SharedSlotMakesNoWindowAndSharesForInteroperation) {
  HostContext host;
  PrGPUDeviceInfo device{};
  device.outDeviceFramework = PrGPUDeviceFramework_OpenCL;
  device.outOffscreenOpenGLContextHandle = host.context;
  device.outOffscreenOpenGLDeviceContextHandle = host.dc;
  // The count is taken after the host's window exists, so any change would be the slot's.
  const unsigned windows = CompatCountWindowObjects().windows;
  ASSERT_EQ(FirstUse(1, device), 0);
  EXPECT_EQ(CompatCountWindowObjects().windows, windows);
  EXPECT_EQ(GpuContextSlots[1].hostDc, host.dc);
  EXPECT_EQ(GpuContextSlots[1].interopShareContext, host.context);
  EXPECT_EQ(GpuContextSlots[1].dc, nullptr);

  // OpenCL cannot share with NVIDIA's GL: that slot moves frames by host copies.
  CompatGlSetString(COMPAT_GL_VENDOR, "NVIDIA Corporation");
  ASSERT_EQ(FirstUse(2, device), 0);
  EXPECT_EQ(GpuContextSlots[2].interopShareContext, nullptr);
  EXPECT_EQ(GpuContextSlots[2].hostDc, host.dc);
  TearDownGpuSlots();
}

TEST_F(GpuSlotTest, MissingContextAttributesEntryPoint) {
  PrGPUDeviceInfo device{};
  // The same lookup failure gives a different code depending on whether a host context was
  // supplied.
  CompatFailCall("wglGetProcAddress", 127, 0, 1);
  EXPECT_EQ(FirstUse(0, device), 500010);
  HostContext host;
  device.outOffscreenOpenGLContextHandle = host.context;
  device.outOffscreenOpenGLDeviceContextHandle = host.dc;
  CompatFailCall("wglGetProcAddress", 127, 0, 1);
  EXPECT_EQ(FirstUse(0, device), 500011);
  CompatFailCall("wglMakeCurrent", 170, 0, 1);
  EXPECT_EQ(FirstUse(0, device), 500010) << "the host's context not made current";
  EXPECT_EQ(GpuContextSlots[0].initialised, 0u);
  // None of the failed attempts left a context of the slot's own behind; the one counted belongs
  // to `host`.
  EXPECT_EQ(CompatCountWindowObjects().glContexts, 1u) << "only the host's";
}

}  // namespace
