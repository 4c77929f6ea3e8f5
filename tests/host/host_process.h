// The command-line host run as a user runs it, in a child process started as a shell starts one
// (signals at their defaults): its exit, its output, and bounds on its memory and its run; where
// a case asks, its output sent elsewhere, its folder and user, signals it starts with ignored,
// and what the test does while it runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct HostRun {
  int exitCode = -1;     // -1 when the host did not exit by itself
  int signal = 0;        // the signal that ended it, where one did
  bool stopped = false;  // stopped by the caller once its output was enough
  bool overran = false;  // stopped because it ran past HostLimits::runSeconds
  std::string output;    // stdout (unless HostLimits sends it elsewhere) and stderr as written
};

// The exit code of a child that could not become HostLimits::user.
constexpr int kUserNotTaken = 125;

// AddressSanitizer reserves terabytes of address space at start, so an address-space limit
// cannot bound the host there; it bounds each allocation instead (max_allocation_size_mb), and a
// larger one ends the host rather than failing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif

struct HostLimits {
  // At most this much memory: the host's address space (RLIMIT_AS), or, with
  // kSanitizedAllocator, each allocation. 0: unbounded.
  uint64_t memoryBytes = 0;
  // At most this much data (RLIMIT_DATA, which on Linux bounds the heap and private writable
  // mappings), as `ulimit -d` in a shell sets it. A sanitized host cannot start under one (its
  // shadow memory is such a mapping, of terabytes): cases that set it skip there. 0: unbounded.
  uint64_t dataBytes = 0;
  // The largest file the host may write (RLIMIT_FSIZE), as `ulimit -f` in a shell sets it; the
  // host starts with SIGXFSZ at its default, as every signal. 0: unbounded.
  uint64_t fileBytes = 0;
  // Set in the host's environment on top of the test's.
  std::vector<std::pair<std::string, std::string>> environment;
  // Called with the output so far; true stops the host at once.
  std::function<bool(const std::string& output)> enough;
  // A host still running after this long is stopped and its run marked as overrun.
  double runSeconds = 120;
  // Where its standard output goes instead of into HostRun::output: a file opened for writing
  // (made or emptied), as a shell's ">" opens it; or, with closedOutput, a pipe whose reader has
  // gone (as with "| head -1" once head has ended).
  std::string outputFile;
  bool closedOutput = false;
  // Its current folder; empty: the test's.
  std::string folder;
  // The user it runs as (the test must be root to give another); 0: the test's own. Its group
  // is `group`, or the number of the user where that is 0, and it has no other.
  uid_t user = 0;
  gid_t group = 0;
  // Signals it is started with ignored, as nohup or a shell's background job starts a program.
  std::vector<int> ignoredSignals;
  // Called every millisecond or so while it runs, with its process id.
  std::function<void(pid_t host)> whileRunning;
};

// Runs the host with these arguments (no shell between).
HostRun RunHost(const std::vector<std::string>& arguments, const HostLimits& limits = {});
// Runs "<host> <commandLine>" through /bin/sh, for arguments written as a shell would quote them.
HostRun RunHostCommandLine(const std::string& commandLine);
// Runs a bash script in which $KELDA_HOST names the host, for what a user's shell adds around
// it (pipes, <(...)).
HostRun RunHostInBash(const std::string& script, HostLimits limits = {});

// Whether the host, started with a preloaded fake that stops it (SIGSTOP) at a chosen step, has
// stopped since it last went on: the caller acts there, then lets it go on (SIGCONT).
bool StoppedItself(pid_t host);

// Has the host start with `library` preloaded (LD_PRELOAD), a fake standing in for calls of the
// C library, beside any preloaded already; a sanitized host is told to let it come before the
// sanitizer's runtime.
void PreloadIntoHost(const std::string& library, HostLimits* limits);

// The installed plug-in with this match name ("AE_Kelda_Warp").
std::string Plugin(const char* matchName);

// The command that renders the Pass Through plug-in's frame of `size` ("1024x1024") into `out`,
// a raw frame dump (".raw"): 4 bytes a pixel, so that its length is known before it is written.
std::vector<std::string> RawFrameCommand(const std::string& size, const std::string& out);
