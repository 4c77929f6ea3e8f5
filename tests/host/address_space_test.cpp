// A render in a bounded address space ends, as a user with `ulimit -v` sees it: a whole frame
// where one fits, else the error frame and exit 1; never a hang or a crash in the GL driver,
// whose rasterizer threads would otherwise take the room it needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/host_process.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

// Limits at which Mesa 22's llvmpipe, given a thread per processor, hung or crashed in most
// runs of these transitions at 1280 x 720; 400 MiB leaves the driver too little for the frame.
TEST(AddressSpaceTest, ARenderUnderALimitEndsWithTheFrameOrItsError) {
  if (kSanitizedAllocator) GTEST_SKIP() << "the sanitizer's own reservations do not fit a bound";
  const struct {
    const char* plugin;
    uint64_t limitMiB;
    bool frameFits;
  } cases[] = {
      {"AE_Kelda_Warp", 900, true},
      {"AE_Kelda_Warp", 550, true},
      {"AE_Kelda_Slice", 700, true},
      {"AE_Kelda_Slice", 400, false},
  };
  const std::string out = testing::TempDir() + "address_space.raw";
  const std::string unbounded = testing::TempDir() + "address_space_unbounded.raw";
  for (const auto& c : cases) {
    const std::string name = std::string(c.plugin) + " under " + std::to_string(c.limitMiB) +
                             " MiB";
    std::vector<std::string> arguments = {"render", Plugin(c.plugin), "--size", "1280x720",
                                          "--progress", "0.5", "--out", unbounded};
    ASSERT_EQ(RunHost(arguments).exitCode, 0) << name;

    std::remove(out.c_str());
    arguments.back() = out;
    HostLimits limits;
    limits.memoryBytes = c.limitMiB * kMiB;
    limits.runSeconds = 90;
    const HostRun run = RunHost(arguments, limits);
    EXPECT_FALSE(run.overran) << name << ": the render did not end";
    if (run.exitCode == 0) {
      EXPECT_EQ(FileBytes(out), FileBytes(unbounded)) << name << ": not the unbounded frame";
    } else {
      EXPECT_FALSE(c.frameFits) << name << ": " << run.output;
      EXPECT_EQ(run.exitCode, 1) << name << ": " << run.output;
      EXPECT_NE(run.output.find("the render failed: error frame "), std::string::npos)
          << name << ": " << run.output;
    }
  }
}

}  // namespace
