// Context slots across frames: built once, a new thread and window per frame, destroyed by
// global setdown; hundreds of frames leave no window, context, thread or memory behind.
#include <dirent.h>

#include <cstdio>
#include <fstream>

#include "tests/render/passthrough_fixture.h"

namespace {

// The address sanitizer keeps freed memory in quarantine, so resident memory grows by design.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

TEST_F(PassThroughTest, SlotPersistsAcrossFramesAndSetdownDestroysIt) {
  host::World a, b, out;
  host::MakeWorld(&a, 64, 16, PrPixelFormat_BGRA_4444_32f);
  host::MakeWorld(&b, 64, 16, PrPixelFormat_BGRA_4444_32f);
  host::MakeWorld(&out, 64, 16, PrPixelFormat_BGRA_4444_32f);
  FillPattern(&a, 1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
  EXPECT_EQ(Picture(out), Picture(a));
  // Two programs, each compiled once; one context; a window per frame besides the first use's.
  EXPECT_EQ(CompatCallCount("glCompileShader:vertex"), 2u);
  EXPECT_EQ(CompatCallCount("wglCreateContext"), 1u);
  EXPECT_EQ(CompatCallCount("CreateWindowExW"), 5u);
  const CompatWindowObjects between = CompatCountWindowObjects();
  EXPECT_EQ(between.windows, 1u);
  EXPECT_EQ(between.deviceContexts, 0u);
  EXPECT_EQ(between.glContexts, 1u);

  ASSERT_EQ(Setdown(), PF_Err_NONE);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
  // A frame after setdown builds the slot anew.
  ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
  EXPECT_EQ(Picture(out), Picture(a));
  EXPECT_EQ(CompatCallCount("wglCreateContext"), 2u);
}

TEST_F(PassThroughTest, HundredsOfFramesLeakNothing) {
  host::World a, b, out;
  host::MakeWorld(&a, 96, 54, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&b, 96, 54, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&out, 96, 54, PrPixelFormat_BGRA_4444_8u);
  FillPattern(&a, 2);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
  const int threads = ThreadCount();
  const long rss = ResidentKiB();
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Render(&a, &b, &out), PF_Err_NONE);
  EXPECT_EQ(Picture(out), Picture(a));
  EXPECT_EQ(ThreadCount(), threads) << "every worker thread was joined";
  const CompatWindowObjects live = CompatCountWindowObjects();
  EXPECT_EQ(live.windows, 1u);
  EXPECT_EQ(live.deviceContexts, 0u);
  EXPECT_EQ(live.glContexts, 1u);
  // A frame's objects are all released: 300 more frames may not grow the process by a frame's
  // worth of textures each (a 96 x 54 half-float texture is 40 KiB).
  if (!kAddressSanitizer) {
    EXPECT_LT(ResidentKiB() - rss, 2048) << "KiB grown over 300 frames";
  }
  ASSERT_EQ(Setdown(), PF_Err_NONE);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

}  // namespace
