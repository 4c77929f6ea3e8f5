// A lease held on a file, as a file server holds one for its client (Samba's oplocks, an NFS
// server's delegations), holds every open the host makes of that file until the holder gives it
// back, as it holds cp's: the host then writes or reads the file as it would without a lease, never
// failing at once. Each lease here is held by a child of the test, which the kernel asks for it
// back with a signal. Each host is started as a user's shell starts it (HostLimits).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/damaged_frames.h"
#include "tests/host/host_process.h"
#include "tests/support/file_access.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::FileBytes;
using testing_support::WriteBytes;
namespace fs = std::filesystem;

std::string Warp() { return Plugin("AE_Kelda_Warp"); }

// How long a holder keeps its lease once asked for it back, as a server does while it sends
// back its client's changes; and how long it waits to be asked at all.
constexpr timespec kHoldAfterAsked = {0, 500 * 1000 * 1000};
constexpr timespec kWaitToBeAsked = {60, 0};

// Nanoseconds on the clock every process of the machine shares.
int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A lease of `kind` (F_RDLCK, broken by an open to write; F_WRLCK, by any open) held on a file
// by a child of the test: the kernel asks for a lease back with SIGIO, which would end a process
// that does not wait for it. Once asked, the child keeps the lease kHoldAfterAsked longer, then
// gives it back and says when.
class HeldLease {
 public:
  struct Report {
    bool asked = false;     // an open asked for the lease back
    int64_t givenBack = 0;  // Now() as the lease was given back
  };

  HeldLease(const std::string& path, int kind) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      failure_ = errno;
      return;
    }
    holder_ = fork();
    if (holder_ == 0) Hold(path.c_str(), kind, ends[1]);
    close(ends[1]);
    reports_ = ends[0];
    if (holder_ < 0)
      failure_ = errno;
    else if (read(reports_, &failure_, sizeof failure_) != sizeof failure_)
      failure_ = ECHILD;
  }
  ~HeldLease() {
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
    if (reports_ >= 0) close(reports_);
  }
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;

  // 0 once the lease is held, else why it is not (the errno of the holder's open or
  // F_SETLEASE).
  int failure() const { return failure_; }

  // What became of the lease, once the holder is told to stop waiting to be asked for it.
  Report Finish() {
    Report report;
    if (holder_ <= 0) return report;
    kill(holder_, kStopWaiting);
    if (read(reports_, &report, sizeof report) != sizeof report) report = {};
    waitpid(holder_, nullptr, 0);
    holder_ = -1;
    return report;
  }

 private:
  // A real-time signal, which sigtimedwait takes after SIGIO where both are pending.
  static inline const int kStopWaiting = SIGRTMIN;

  // In the child, where only what a signal handler may call is safe.
  [[noreturn]] static void Hold(const char* path, int kind, int reports) {
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGIO);
    sigaddset(&awaited, kStopWaiting);
    sigprocmask(SIG_BLOCK, &awaited, nullptr);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    const int failure = fd >= 0 && fcntl(fd, F_SETLEASE, kind) == 0 ? 0 : errno;
    if (write(reports, &failure, sizeof failure) == sizeof failure && failure == 0) {
      Report report;
      report.asked = sigtimedwait(&awaited, nullptr, &kWaitToBeAsked) == SIGIO;
      if (report.asked) nanosleep(&kHoldAfterAsked, nullptr);
      report.givenBack = Now();
      fcntl(fd, F_SETLEASE, F_UNLCK);
      if (write(reports, &report, sizeof report) != sizeof report) _exit(1);
    }
    _exit(0);
  }

  pid_t holder_ = -1;
  int reports_ = -1;
  int failure_ = 0;
};

// Why no lease can be held here for a test to see an open wait for it; empty where one can.
std::string WhyNoLeaseHere(const HeldLease& lease) {
  if (lease.failure() == EINVAL)
    return "the test's folder takes no lease (a file system without leases, or "
           "/proc/sys/fs/leases-enable 0)";
  int breakSeconds = 0;
  std::ifstream("/proc/sys/fs/lease-break-time") >> breakSeconds;
  if (breakSeconds < 1)
    return "the system takes a lease back at once (/proc/sys/fs/lease-break-time 0), before "
           "its holder could give it back";
  return "";
}

// The lease was asked for by an open that met it, and given back before the program that
// opened the file ended, at `ended`.
void ExpectGivenBackWhenAsked(const std::string& what, const std::string& file, HeldLease* lease,
                              int64_t ended) {
  const HeldLease::Report report = lease->Finish();
  EXPECT_TRUE(report.asked) << what << ": no open asked for the lease on " << file;
  EXPECT_LT(report.givenBack, ended)
      << what << ": the lease on " << file << " was given back after its program ended";
}

// Bob, who is not root, renders over a file of Alice's shared with him through its ACL, in her
// own folder, which he may not write: the host writes the frame into the file, as cp does. A
// lease held on the file holds the host's open for writing until it is given back, as it holds
// cp's open of a twin under the same lease; then the file holds the whole frame and keeps its
// owner, mode and ACL, as cp leaves the twin.
TEST(CliLeaseTest, AFrameWrittenIntoAFileUnderALeaseWaitsForItAsCpDoes) {
  if (geteuid() != 0)
    GTEST_SKIP() << "the test gives files to other users and starts the host as one, which "
                    "takes root; it runs as user "
                 << geteuid();
  constexpr uid_t kBob = 65534, kAlice = 65533;
  constexpr gid_t kProject = 65532;
  constexpr char kSharedWithBob[] = "user::rw-,user:65534:rw-,group::rw-,mask::rw-,other::---";
  const struct {
    const char* what;
    int kind;
  } leases[] = {
      {"a read lease, which an open to write breaks", F_RDLCK},
      {"a write lease, which any open breaks", F_WRLCK},
  };
  const TempFolder temp;
  ASSERT_EQ(chmod(temp.path.c_str(), 0755), 0);
  const std::string source = temp.AddFile("source", "frame"), frame = temp.path + "/frame.png";
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  const auto renderTo = [](const std::string& out) {
    return std::vector<std::string>{"render", Warp(), "--size", "8x4", "--out", out};
  };
  const HostRun made = RunHost(renderTo(frame));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  for (const auto& c : leases) {
    const TempFolder row;
    ASSERT_EQ(chmod(row.path.c_str(), 0755), 0) << c.what;
    const std::string folder = row.AddFolder("alice");
    const std::string written = folder + "/host.png", twin = folder + "/twin.png";
    for (const std::string& file : {written, twin}) {
      WriteBytes(file, {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
      ASSERT_EQ(chown(file.c_str(), kAlice, kProject), 0) << c.what;
      ASSERT_EQ(chmod(file.c_str(), 0660), 0) << c.what;
      ASSERT_TRUE(testing_support::SetAcl(file, kSharedWithBob)) << c.what;
    }
    ASSERT_EQ(chown(folder.c_str(), kAlice, kProject), 0) << c.what;
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0) << c.what;
    HeldLease onWritten(written, c.kind), onTwin(twin, c.kind);
    const std::string noLease = WhyNoLeaseHere(onWritten);
    if (!noLease.empty()) GTEST_SKIP() << noLease;
    ASSERT_EQ(onWritten.failure(), 0) << c.what << ": " << std::strerror(onWritten.failure());
    ASSERT_EQ(onTwin.failure(), 0) << c.what << ": " << std::strerror(onTwin.failure());
    HostLimits bob;
    bob.user = kBob;
    const HostRun byCp = RunHostInBash("cp '" + source + "' '" + twin + "'", bob);
    const int64_t cpEnded = Now();
    const HostRun run = RunHost(renderTo(written), bob);
    const int64_t hostEnded = Now();
    if (run.exitCode == kUserNotTaken)
      GTEST_SKIP() << "the host could not be started as user " << kBob << " here";
    ExpectGivenBackWhenAsked(c.what, twin, &onTwin, cpEnded);
    ExpectGivenBackWhenAsked(c.what, written, &onWritten, hostEnded);
    EXPECT_EQ(byCp.exitCode, 0) << c.what << "\n" << byCp.output;
    EXPECT_EQ(FileBytes(twin), FileBytes(source)) << c.what;
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, "[1/1] progress 0.5000: " + written + "\n") << c.what;
    EXPECT_EQ(FileBytes(written), FileBytes(frame)) << c.what;
    EXPECT_EQ(testing_support::AccessOf(written), testing_support::AccessOf(twin)) << c.what;
  }
}

// A clip, a plug-in file and a PiPL under a write lease, which any open breaks, are read once
// the lease is given back: the host says what it says of them unleased, and each lease was asked
// for.
TEST(CliLeaseTest, AFileReadUnderALeaseIsReadOnceTheLeaseIsGivenBack) {
  const TempFolder temp;
  const std::string a = temp.path + "/a.png", b = temp.path + "/b.png";
  WriteBytes(a, test_frames::SamplePng(32, 18));
  WriteBytes(b, test_frames::OneColourPng(32, 18, 40, 160, 90));
  const std::string plugin = temp.path + "/w.so", pipl = temp.path + "/w.pipl";
  const std::string built = Warp();
  fs::copy_file(built, plugin);
  fs::copy_file(built.substr(0, built.size() - 3) + ".pipl", pipl);
  const struct {
    const char* what;
    std::vector<std::string> leased;
    std::vector<std::string> command;
  } cases[] = {
      {"clips A and B", {a, b}, {"render", Warp(), "--hash", "--a", a, "--b", b}},
      {"a plug-in file", {plugin}, {"info", plugin}},
      {"a PiPL", {pipl}, {"info", plugin}},
  };
  for (const auto& c : cases) {
    const HostRun unleased = RunHost(c.command);
    ASSERT_EQ(unleased.exitCode, 0) << c.what << "\n" << unleased.output;
    std::deque<HeldLease> leases;
    for (const std::string& file : c.leased) {
      const HeldLease& lease = leases.emplace_back(file, F_WRLCK);
      const std::string noLease = WhyNoLeaseHere(lease);
      if (!noLease.empty()) GTEST_SKIP() << noLease;
      ASSERT_EQ(lease.failure(), 0)
          << c.what << ": " << file << ": " << std::strerror(lease.failure());
    }
    const HostRun run = RunHost(c.command);
    const int64_t ended = Now();
    for (size_t i = 0; i < leases.size(); ++i)
      ExpectGivenBackWhenAsked(c.what, c.leased[i], &leases[i], ended);
    EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
    EXPECT_EQ(run.output, unleased.output) << c.what;
  }
}

}  // namespace
