// The test control of the Win32 subset: injected faults, call counts, the per-thread last error
// and the reset to the state at load.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <thread>

#include "compat_control.h"
#include "tests/support/temp_folder.h"

namespace {

// SetUp and TearDown both reset, so faults, call counts, known-folder overrides and the
// message-box handler set by one test never reach the next, even when a test stops early on a
// failed assertion.
class FaultControl : public ::testing::Test {
 protected:
  void SetUp() override { CompatReset(); }
  void TearDown() override { CompatReset(); }
};

// CallOnce compares the last error with this value, so an 'F' can come only from the injected
// fault and never from a failure of GetModuleHandleW's own.
constexpr DWORD kInjected = 1234;

// One call of GetModuleHandleW(NULL), which succeeds unless a fault is injected: 'P' when it
// passed, 'F' when it failed with the injected error, '?' otherwise.
char CallOnce() {
  // Clearing the error first keeps a value left by an earlier call from being read as the injected
  // one.
  SetLastError(0);
  if (GetModuleHandleW(nullptr)) return 'P';
  return GetLastError() == kInjected ? 'F' : '?';
}

std::string CallFiveTimes() {
  std::string outcomes;
  for (int i = 0; i < 5; ++i) outcomes += CallOnce();
  return outcomes;
}

// Four requests return -1: a misspelt name, a call that cannot fail, an error of 0 and a null
// name. Only the well-formed request returns 0.
TEST_F(FaultControl, RejectsNamesThatCannotFail) {
  EXPECT_EQ(CompatFailCall("CreatFileW", kInjected, 0, 1), -1);   // not a call of the library
  EXPECT_EQ(CompatFailCall("CoTaskMemFree", kInjected, 0, 1), -1);  // has no failure
  EXPECT_EQ(CompatFailCall("CreateFileW", 0, 0, 1), -1);           // a failure needs an error
  EXPECT_EQ(CompatFailCall(nullptr, kInjected, 0, 1), -1);
  EXPECT_EQ(CompatFailCall("CreateFileW", kInjected, 0, 1), 0);
}

struct FaultCase {
  unsigned skipCalls;
  int failCount;
  const char* outcomes;  // of five calls
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << "skip " << c.skipCalls << ", fail " << c.failCount;
}

class FaultSchedule : public FaultControl, public ::testing::WithParamInterface<FaultCase> {};

// The first skipCalls calls pass and the next failCount fail; -1 fails every call after the skip,
// and 0 fails none. For example, {2, 1} lets calls 1 and 2 pass, fails call 3 and passes calls 4
// and 5, giving "PPFPP".
TEST_P(FaultSchedule, SkipsThenFailsThenPasses) {
  ASSERT_EQ(CompatFailCall("GetModuleHandleW", kInjected, GetParam().skipCalls,
                           GetParam().failCount),
            0);
  EXPECT_EQ(CallFiveTimes(), GetParam().outcomes);
}

INSTANTIATE_TEST_SUITE_P(Schedules, FaultSchedule,
                         ::testing::Values(FaultCase{0, 1, "FPPPP"}, FaultCase{2, 1, "PPFPP"},
                                           FaultCase{1, 2, "PFFPP"}, FaultCase{0, -1, "FFFFF"},
                                           FaultCase{3, -1, "PPPFF"}, FaultCase{0, 0, "PPPPP"}));

TEST_F(FaultControl, NewFaultReplacesTheOldAndClearingEndsAll) {
  CompatFailCall("GetModuleHandleW", kInjected, 0, -1);
  // This replaces the endless fault set just above: with both in force the result would be
  // "FFFFF", but it is "PFPPP", the schedule of {1, 1} alone.
  CompatFailCall("GetModuleHandleW", kInjected, 1, 1);
  EXPECT_EQ(CallFiveTimes(), "PFPPP");

  CompatFailCall("GetModuleHandleW", kInjected, 0, -1);
  CompatFailCall("CloseHandle", kInjected, 0, -1);
  CompatClearFaults();
  EXPECT_EQ(CallFiveTimes(), "PPPPP");
  SetLastError(0);
  // With the faults cleared, CloseHandle(nullptr) still fails by its own rule, and the error it
  // sets is ERROR_INVALID_HANDLE instead of kInjected.
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);  // its own failure, not the injected one
}

TEST_F(FaultControl, FaultsHoldOnEveryThread) {
  CompatFailCall("GetModuleHandleW", kInjected, 0, 1);
  char outcome = 0;
  // The schedule is shared by the whole process: the one failure armed here is used up by the
  // other thread's call, so the main thread's next call passes.
  std::thread([&] { outcome = CallOnce(); }).join();
  EXPECT_EQ(outcome, 'F');
  EXPECT_EQ(CallOnce(), 'P');
}

// Failed calls are counted like passing ones, and a name that is not a call counts 0 instead of
// being an error.
TEST_F(FaultControl, CountsEveryCallIncludingFailures) {
  CompatFailCall("GetModuleHandleW", kInjected, 1, 2);
  CallFiveTimes();
  EXPECT_EQ(CompatCallCount("GetModuleHandleW"), 5u);
  EXPECT_EQ(CompatCallCount("CloseHandle"), 0u);
  EXPECT_EQ(CompatCallCount("NoSuchCall"), 0u);
  CompatResetCallCounts();
  EXPECT_EQ(CompatCallCount("GetModuleHandleW"), 0u);
}

TEST_F(FaultControl, LastErrorBelongsToEachThread) {
  SetLastError(5);
  DWORD freshThread = 99, afterSet = 0;
  // A new thread starts with ERROR_SUCCESS, and its SetLastError leaves the main thread's 5
  // unchanged.
  std::thread([&] {
    freshThread = GetLastError();
    SetLastError(7);
    afterSet = GetLastError();
  }).join();
  EXPECT_EQ(freshThread, ERROR_SUCCESS);
  EXPECT_EQ(afterSet, 7u);
  EXPECT_EQ(GetLastError(), 5u);
}

// This handler answers yes to every box, so the IDNO that MessageBoxA returns after the reset
// shows that the handler was removed.
int AnswerYes(void*, const char*, const char*, UINT) { return IDYES; }

TEST_F(FaultControl, ResetRestoresTheStateAtLoad) {
  TempFolder folder;
  CompatFailCall("GetModuleHandleW", kInjected, 0, -1);
  CompatSetKnownFolder(&FOLDERID_ProgramData, folder.path.c_str());
  CompatSetMessageBoxHandler(AnswerYes, nullptr);
  CallOnce();

  CompatReset();
  EXPECT_EQ(CompatCallCount("GetModuleHandleW"), 0u);
  EXPECT_EQ(CallOnce(), 'P');
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDNO);
  PWSTR path = nullptr;
  // After the reset the lookup may fail, so the path is compared only when it succeeds.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path))) {
    EXPECT_NE(std::wstring(path), std::wstring(folder.path.begin(), folder.path.end()));
  }
  CoTaskMemFree(path);
}

}  // namespace
