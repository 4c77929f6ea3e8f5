// A render on the OpenCL path in a bounded address space ends as one on the effect path does: a
// whole frame where one fits, else exit 1 with a failure that says what failed; never a hang,
// nor an abort or a crash of the OpenCL runtime, whose worker threads would otherwise take the
// room it and the GL driver need.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/support/byte_units.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;

// How the host names a failed render or device: an error frame's code, an API result's name,
// a step of its own, or a device it could not make.
const std::regex kNamedFailure(
    "kelda-host: (progress [0-9.]+: the render failed: (error frame [0-9]{6}, |suiteError_|"
    "PF_Err_|the host could not )|no OpenCL device could be made: |the OpenCL device could not "
    "be made: )");

// Limits at which PoCL, given a worker per processor, aborted or crashed, or its device's
// frames failed, in most runs; Dissolve's kernel is built under the limit from an empty cache.
TEST(OpenClAddressSpaceTest, ARenderUnderALimitEndsWithTheFrameOrANamedFailure) {
  if (kSanitizedAllocator) GTEST_SKIP() << "the sanitizer's own reservations do not fit a bound";
  const struct {
    const char* plugin;
    const char* size;
    uint64_t limitMiB;
    bool frameFits;
    const char* refusal = nullptr;  // where set, exit 1 with this before any work
  } cases[] = {
      {"AE_Kelda_Warp", "1280x720", 900, true},
      {"AE_Kelda_Slice", "1920x1080", 1126, true},
      {"AE_Kelda_Dissolve", "1280x720", 900, true},
      {"AE_Kelda_Warp", "1280x720", 500, false},
      // Below the 452 MiB that PoCL's runtime, its work and one worker take before anything the
      // host holds, whatever its cache or the processors; the host holds some 180 at the device.
      {"AE_Kelda_Dissolve", "640x360", 450, false,
       "kelda-host: no OpenCL device could be made: the address-space limit leaves no room for "
       "the OpenCL runtime and a worker thread\n"},
  };
  const TempFolder folder;
  const std::string out = folder.path + "/opencl.raw";
  std::map<std::string, std::vector<uint8_t>> unbounded;  // each render's frame without a limit
  for (const auto& c : cases) {
    const std::string render = std::string(c.plugin) + " at " + c.size;
    const std::string name = render + " under " + std::to_string(c.limitMiB) + " MiB";
    std::vector<std::string> arguments = {"render", Plugin(c.plugin), "--size",  c.size,
                                          "--path", "gpu-opencl",    "--progress", "0.5",
                                          "--out",  out};
    if (std::string(c.size) == "1920x1080") arguments.push_back("--float");
    if (!c.refusal && !unbounded.count(render)) {
      ASSERT_EQ(RunHost(arguments).exitCode, 0) << render;
      unbounded[render] = FileBytes(out);
    }

    std::remove(out.c_str());
    const TempFolder kernelCache;
    HostLimits limits;
    limits.memoryBytes = c.limitMiB * kMiB;
    limits.runSeconds = 90;
    limits.environment = {{"POCL_CACHE_DIR", kernelCache.path}};
    const HostRun run = RunHost(arguments, limits);
    EXPECT_FALSE(run.overran) << name << ": the render did not end";
    if (c.refusal) {
      EXPECT_EQ(run.exitCode, 1) << name;
      EXPECT_EQ(run.output, c.refusal) << name << ": the refusal alone, before any work";
    } else if (run.exitCode == 0) {
      EXPECT_EQ(FileBytes(out), unbounded[render]) << name << ": not the unbounded frame";
    } else {
      EXPECT_FALSE(c.frameFits) << name << ": " << run.output;
      EXPECT_EQ(run.exitCode, 1) << name << ": " << run.output;
      EXPECT_TRUE(std::regex_search(run.output, kNamedFailure)) << name << ": " << run.output;
    }
  }
}

}  // namespace
