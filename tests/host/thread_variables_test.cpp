// Thread counts the user sets for the GL driver's rasterizer (LP_NUM_THREADS) and the OpenCL
// runtime (POCL_MAX_PTHREAD_COUNT), as a user with `ulimit -v` sees them: a count that does not
// fit the limit is lowered, said, and the render ends with its frame as with the runtimes' own
// counts; a value the runtime would misread or crash on is refused by name before any work, and so
// are workers that cannot start, where the OpenCL runtime would abort.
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

TEST(ThreadVariablesTest, AUsersCountEndsAsTheRuntimesOwnDo) {
  const struct {
    const char* path;  // --path, or null for the effect path
    const char* variable;
    const char* value;
    uint64_t limitMiB;         // 0: no limit
    const char* says;          // on stderr, or null where the frame comes without a word
    bool refused = false;      // exit 1 before any work, else the unbounded frame
    unsigned threadLimit = 0;  // the threads the host may run at once, as `ulimit -u` sets; 0: any
  } cases[] = {
      // Hung, crashed or painted error frame 500006 where each count stood as set.
      {nullptr, "LP_NUM_THREADS", "16", 1000,
       "LP_NUM_THREADS=16: the address-space limit leaves room for "},
      {nullptr, "LP_NUM_THREADS", "64", 700,
       "LP_NUM_THREADS=64: the address-space limit leaves room for "},
      {"gpu-opencl", "POCL_MAX_PTHREAD_COUNT", "16", 1500,
       "POCL_MAX_PTHREAD_COUNT=16: the address-space limit leaves room for "},
      // Counts that fit stand as set, without a word: here they stand from some 1050 and 1440 MiB.
      {nullptr, "LP_NUM_THREADS", "2", 1500, nullptr},
      {"gpu-opencl", "POCL_MAX_PTHREAD_COUNT", "3", 2000, nullptr},
      // Counts Mesa holds at its most of 32, where the budget tried billions of threads.
      {nullptr, "LP_NUM_THREADS", "-1", 0, nullptr},
      {"gpu-opencl", "LP_NUM_THREADS", "99999999999", 0, nullptr},
      // PoCL crashes on a negative count and reads one without digits as 0.
      {"gpu-opencl", "POCL_MAX_PTHREAD_COUNT", "-5", 0,
       "kelda-host: POCL_MAX_PTHREAD_COUNT=\"-5\" is not a count of worker threads", true},
      {"gpu-opencl", "POCL_MAX_PTHREAD_COUNT", "abc", 1500,
       "kelda-host: POCL_MAX_PTHREAD_COUNT=\"abc\" is not a count of worker threads", true},
      // PoCL reads a "+" before the number as its sign.
      {"gpu-opencl", "POCL_MAX_PTHREAD_COUNT", "+3", 0, nullptr},
      // PoCL aborts where a worker does not start: its workers are tried first.
      {"gpu-opencl", "POCL_MAX_PTHREAD_COUNT", "1000", 0,
       "kelda-host: no OpenCL device could be made: its 1000 worker threads "
       "(POCL_MAX_PTHREAD_COUNT) cannot start",
       true, 300},
  };
  const TempFolder folder;
  const std::string out = folder.path + "/frame.raw";
  std::map<std::string, std::vector<uint8_t>> unbounded;  // each path's frame without either
  for (const auto& c : cases) {
    const std::string path = c.path ? c.path : "the effect path";
    const std::string name = path + " with " + c.variable + "=" + c.value + " under " +
                             (c.limitMiB ? std::to_string(c.limitMiB) + " MiB" : "no limit") +
                             (c.threadLimit ? ", " + std::to_string(c.threadLimit) + " threads" : "");
    if (c.limitMiB && kSanitizedAllocator) continue;  // its reservations do not fit a bound
    if (c.threadLimit && kSanitizedAllocator) continue;  // ASan must be the first library loaded
    std::vector<std::string> arguments = {"render", Plugin("AE_Kelda_Warp"), "--size", "1280x720",
                                          "--progress", "0.5", "--out", out};
    if (c.path) arguments.insert(arguments.end(), {"--path", c.path});
    const TempFolder kernelCache;  // PoCL's, which is otherwise the user's
    HostLimits limits;
    limits.environment = {{"POCL_CACHE_DIR", kernelCache.path}};
    if (!unbounded.count(path)) {
      ASSERT_EQ(RunHost(arguments, limits).exitCode, 0) << path;
      unbounded[path] = FileBytes(out);
    }

    std::remove(out.c_str());
    limits.memoryBytes = c.limitMiB * kMiB;
    limits.runSeconds = 90;
    limits.environment.push_back({c.variable, c.value});
    if (c.threadLimit) {
      limits.environment.push_back({"LD_PRELOAD", KELDA_FAKE_THREAD_LIMIT_LIB});
      limits.environment.push_back({"KELDA_FAKE_THREAD_LIMIT", std::to_string(c.threadLimit)});
    }
    const HostRun run = RunHost(arguments, limits);
    EXPECT_FALSE(run.overran) << name << ": the render did not end";
    if (c.says) {
      EXPECT_NE(run.output.find(c.says), std::string::npos) << name << ": " << run.output;
    } else {
      EXPECT_EQ(run.output.find("kelda-host: "), std::string::npos) << name << ": " << run.output;
    }
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 1) << name;
      EXPECT_EQ(run.output.find("progress"), std::string::npos) << name << ": before any work";
    } else {
      EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output;
      EXPECT_EQ(FileBytes(out), unbounded[path]) << name << ": not the unbounded frame";
    }
  }
}

}  // namespace
