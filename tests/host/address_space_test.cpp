// A render in a bounded address space ends, as a user with `ulimit -v` sees it: a whole frame
// where one fits, else the error frame and exit 1; never a hang or a crash in the GL driver,
// whose rasterizer threads would otherwise take the room it needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/support/byte_units.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;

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
  const TempFolder temp;
  const std::string out = temp.path + "/address_space.raw";
  std::map<std::string, std::vector<uint8_t>> unbounded;  // each plug-in's frame without a limit
  for (const auto& c : cases) {
    const std::string name = std::string(c.plugin) + " under " + std::to_string(c.limitMiB) +
                             " MiB";
    const std::vector<std::string> arguments = {"render", Plugin(c.plugin), "--size", "1280x720",
                                                "--progress", "0.5", "--out", out};
    if (!unbounded.count(c.plugin)) {
      ASSERT_EQ(RunHost(arguments).exitCode, 0) << c.plugin;
      unbounded[c.plugin] = FileBytes(out);
    }

    std::remove(out.c_str());
    HostLimits limits;
    limits.memoryBytes = c.limitMiB * kMiB;
    limits.runSeconds = 90;
    const HostRun run = RunHost(arguments, limits);
    EXPECT_FALSE(run.overran) << name << ": the render did not end";
    if (run.exitCode == 0) {
      EXPECT_EQ(FileBytes(out), unbounded[c.plugin]) << name << ": not the unbounded frame";
    } else {
      EXPECT_FALSE(c.frameFits) << name << ": " << run.output;
      EXPECT_EQ(run.exitCode, 1) << name << ": " << run.output;
      EXPECT_NE(run.output.find("the render failed: error frame "), std::string::npos)
          << name << ": " << run.output;
    }
  }
}

}  // namespace
