// CreateFileW and CloseHandle: opening existing files for reading, share modes, and failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <string>

#include "compat_control.h"
#include "tests/support/temp_folder.h"

namespace {

// The Windows spelling of a Linux path: every '/' after the first written as '\'.
std::wstring WindowsPath(const std::string& path) {
  // The loop starts at index 1 so a leading root '/' stays as it is: "/tmp/a/b" becomes
  // "/tmp\a\b".
  std::wstring wide = Wide(path);
  for (size_t i = 1; i < wide.size(); ++i)
    if (wide[i] == L'/') wide[i] = L'\\';
  return wide;
}

// A share mode of 0 is the default, so an open that passes no share mode is exclusive.
HANDLE OpenForReading(const std::wstring& path, DWORD shareMode = 0) {
  return CreateFileW(path.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override { CompatReset(); }
  void TearDown() override { CompatReset(); }
  TempFolder temp;
};

TEST_F(Files, OpensAnExistingFileNamedWithBackslashes) {
  const std::string file = temp.AddFile("Adobe/Premiere Pro/DISABLE_GPU.xml", "<x/>");
  HANDLE handle = OpenForReading(WindowsPath(file));
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(CloseHandle(handle));
}

struct OpenFailure {
  const char* what;
  std::string (*make)(const TempFolder&);  // the path to open
  DWORD error;
};

// Each path is built when the test runs, because AddFolder and AddFile create their entries inside
// the fixture's folder. A folder opened as a file gives ERROR_ACCESS_DENIED, while a file used as
// a path component and an empty path both give ERROR_PATH_NOT_FOUND.
const OpenFailure kOpenFailures[] = {
    {"missing file", [](const TempFolder& t) { return t.path + "/missing.xml"; },
     ERROR_FILE_NOT_FOUND},
    {"folder", [](const TempFolder& t) { return t.AddFolder("DISABLE_GPU.xml"); },
     ERROR_ACCESS_DENIED},
    {"file used as a folder",
     [](const TempFolder& t) { return t.AddFile("plain") + "/DISABLE_GPU.xml"; },
     ERROR_PATH_NOT_FOUND},
    {"empty path", [](const TempFolder&) { return std::string(); }, ERROR_PATH_NOT_FOUND},
};

TEST_F(Files, FailuresReportTheirWindowsError) {
  for (const OpenFailure& failure : kOpenFailures) {
    // Clearing the error first means the value checked below can only have been set by this open.
    SetLastError(0);
    EXPECT_EQ(OpenForReading(WindowsPath(failure.make(temp))), INVALID_HANDLE_VALUE)
        << failure.what;
    EXPECT_EQ(GetLastError(), failure.error) << failure.what;
  }
}

TEST_F(Files, OnlyReadingAnExistingFileIsSupported) {
  const std::wstring file = Wide(temp.AddFile("file"));
  // Each row changes one thing from a plain read of an existing file: write access, a creating
  // disposition, or the backup-semantics flag. Each row must fail with ERROR_NOT_SUPPORTED, not
  // open the file.
  const struct {
    DWORD access, disposition, flags;
  } unsupported[] = {
      {GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},
      {GENERIC_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL},
      {GENERIC_READ, OPEN_EXISTING, 0x02000000 /* FILE_FLAG_BACKUP_SEMANTICS */},
  };
  for (const auto& call : unsupported) {
    SetLastError(0);
    EXPECT_EQ(CreateFileW(file.c_str(), call.access, 0, nullptr, call.disposition, call.flags,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }
}

struct ShareCase {
  DWORD first, second;
  bool secondOpens;
};

TEST_F(Files, ShareModesDecideWhetherASecondOpenSucceeds) {
  const std::wstring file = Wide(temp.AddFile("shared"));
  // With both opens reading, a second open succeeds only when both the first and the second allow
  // FILE_SHARE_READ; a refused open sets ERROR_SHARING_VIOLATION.
  const ShareCase cases[] = {
      {0, 0, false},
      {0, FILE_SHARE_READ, false},
      {FILE_SHARE_READ, 0, false},
      {FILE_SHARE_READ, FILE_SHARE_READ, true},
      {FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_SHARE_READ, true},
  };
  for (const ShareCase& c : cases) {
    HANDLE first = OpenForReading(file, c.first);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(0);
    HANDLE second = OpenForReading(file, c.second);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens) << c.first << " then " << c.second;
    if (second != INVALID_HANDLE_VALUE)
      CloseHandle(second);
    else
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The first handle must release its hold when it closes, so the reopen below succeeds whatever
    // the two share modes were.
    CloseHandle(first);

    // Closing the first handle lets the second in.
    second = OpenForReading(file, c.second);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
  }
}

// Another process that holds the file without sharing does so through the same lock.
TEST_F(Files, FileLockedByAnotherOpenIsASharingViolation) {
  const std::string file = temp.AddFile("locked");
  const int fd = open(file.c_str(), O_RDONLY);
  // The lock is a plain flock on a separate descriptor, yet it refuses even a FILE_SHARE_READ
  // open. Once that descriptor closes, an exclusive open succeeds.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(OpenForReading(Wide(file), FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  close(fd);
  HANDLE handle = OpenForReading(Wide(file));
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
}

TEST_F(Files, FifoOpensWithoutWaitingForAWriter) {
  const std::string fifo = temp.path + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A plain POSIX read-only open of a FIFO blocks until a writer appears, so this test would hang
  // if CreateFileW opened it that way.
  HANDLE handle = OpenForReading(Wide(fifo));
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
}

TEST_F(Files, ClosingAnUnknownOrClosedHandleFails) {
  HANDLE handle = OpenForReading(Wide(temp.AddFile("file")));
  ASSERT_TRUE(CloseHandle(handle));
  // A handle already closed, a null handle and INVALID_HANDLE_VALUE are each refused with
  // ERROR_INVALID_HANDLE.
  for (HANDLE h : {handle, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(Files, InjectedFaultFailsTheOpen) {
  const std::wstring file = Wide(temp.AddFile("file"));
  // With no calls skipped and one failure, only the first open fails, with the injected error; the
  // second opens normally.
  CompatFailCall("CreateFileW", ERROR_SHARING_VIOLATION, 0, 1);
  EXPECT_EQ(OpenForReading(file), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  HANDLE handle = OpenForReading(file);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
}

}  // namespace
