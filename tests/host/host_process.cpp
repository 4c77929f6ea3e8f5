/*
 * Starts the command-line host in a forked child set up as a HostLimits asks: environment,
 * standard output, signals, folder, resource limits and user. It then gathers the child's standard
 * error, and its standard output unless that goes elsewhere, through one pipe until the pipe ends,
 * the deadline passes or the caller's enough callback stops it. Run does all of this. RunHost,
 * RunHostCommandLine and RunHostInBash only choose what it executes. Everything the child uses is
 * built before the fork. StoppedItself checks a running host without waiting, and PreloadIntoHost
 * and Plugin help callers build limits and arguments.
 */
#include "tests/host/host_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tests/support/byte_units.h"

extern char** environ;

namespace {

// The test's environment with `limits`' settings on top, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(const HostLimits& limits) {
  // A map makes a later setting of the same name replace an earlier one, so the settings in limits
  // override the test's own; the strings come out sorted by name.
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    // Entries without '=' are dropped.
    if (equals) variables[std::string(*e, size_t(equals - *e))] = equals + 1;
  }
  for (const auto& setting : limits.environment) variables[setting.first] = setting.second;
  if (limits.memoryBytes > 0 && kSanitizedAllocator) {
    std::string& options = variables["ASAN_OPTIONS"];
    // An existing ASAN_OPTIONS is extended with ':', not replaced; 900 * kMiB gives
    // max_allocation_size_mb=900.
    options += (options.empty() ? "" : ":") + std::string("max_allocation_size_mb=") +
               std::to_string(limits.memoryBytes / kMiB);
  }
  std::vector<std::string> strings;
  for (const auto& v : variables) strings.push_back(v.first + "=" + v.second);
  return strings;
}

// The pointers point into the strings' own buffers, so `strings` must outlive them and not change;
// execve needs the closing nullptr.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(&s[0]);
  pointers.push_back(nullptr);
  return pointers;
}

HostRun Run(std::vector<std::string> argv, const HostLimits& limits) {
  HostRun run;
  // Everything the child needs is made before the fork: between fork and exec only system
  // calls are made, as other threads of the test may hold the allocator's locks.
  std::vector<std::string> environment = ChildEnvironment(limits);
  std::vector<char*> argPointers = Pointers(argv), envPointers = Pointers(environment);
  const rlimit addressSpace{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
  // Under the sanitizer the bound is passed through ASAN_OPTIONS instead.
  const bool limitAddressSpace = limits.memoryBytes > 0 && !kSanitizedAllocator;
  const rlimit data{rlim_t(limits.dataBytes), rlim_t(limits.dataBytes)};
  const rlimit fileSize{rlim_t(limits.fileBytes), rlim_t(limits.fileBytes)};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigset_t none;
  sigemptyset(&none);

  int output[2];
  // Close-on-exec keeps every pipe end out of the host except those dup2 puts on 1 and 2, because
  // dup2's copies do not keep the flag. On failure the run keeps exitCode -1.
  if (pipe2(output, O_CLOEXEC) != 0) return run;
  // Standard output elsewhere: a file, or a pipe nobody reads any more.
  int standardOutput = output[1];
  if (!limits.outputFile.empty()) {
    standardOutput = open(limits.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          0666);
  } else if (limits.closedOutput) {
    int unread[2];
    // With its reader closed at once, the host's writes to standard output meet a pipe nobody
    // reads.
    standardOutput = pipe2(unread, O_CLOEXEC) == 0 ? unread[1] : -1;
    if (standardOutput >= 0) close(unread[0]);
  }
  if (standardOutput < 0) {
    close(output[0]);
    close(output[1]);
    return run;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(standardOutput, 1);
    dup2(output[1], 2);
    // As a user's shell starts a program: every signal at its default and none blocked, but
    // for those the case starts ignored. A test runner may ignore some (SIGPIPE, SIGXFSZ), and
    // an ignored or blocked signal stays so across exec.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
    for (const int signal : limits.ignoredSignals) sigaction(signal, &ignored, nullptr);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A failed setup step ends the child with 127, as a failed execve does.
    if (!limits.folder.empty() && chdir(limits.folder.c_str()) != 0) _exit(127);
    if (limitAddressSpace && setrlimit(RLIMIT_AS, &addressSpace) != 0) _exit(127);
    if (limits.dataBytes > 0 && setrlimit(RLIMIT_DATA, &data) != 0) _exit(127);
    if (limits.fileBytes > 0 && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(127);
    // The groups must be set before setuid, since a process that has dropped root can no longer
    // change them.
    if (limits.user != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(limits.group ? limits.group : limits.user) != 0 ||
         setuid(limits.user) != 0))
      _exit(kUserNotTaken);
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  // The parent must drop its write end, or read would never see end of file once the host has
  // ended.
  close(output[1]);
  if (standardOutput != output[1]) close(standardOutput);
  if (child < 0) {
    close(output[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(limits.runSeconds));
  // Polling for 1 ms at a time is what lets whileRunning run every millisecond or so.
  const int pollMilliseconds = limits.whileRunning ? 1 : 100;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.overran = true;
      kill(child, SIGKILL);
      break;
    }
    if (limits.whileRunning) limits.whileRunning(child);
    pollfd readable{output[0], POLLIN, 0};
    // After a timeout the loop goes round to check the deadline again.
    if (poll(&readable, 1, pollMilliseconds) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(output[0], buffer, sizeof buffer);
    // 0 means every write end has closed; waitpid below then waits for the host to end.
    if (n <= 0) break;
    run.output.append(buffer, size_t(n));
    if (limits.enough && limits.enough(run.output)) {
      run.stopped = true;
      kill(child, SIGKILL);
      break;
    }
  }
  close(output[0]);
  int status = 0;
  // This also reaps a host killed above, whose exitCode then stays -1 and whose signal is SIGKILL.
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace

HostRun RunHost(const std::vector<std::string>& arguments, const HostLimits& limits) {
  std::vector<std::string> argv = {KELDA_HOST_BIN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv, limits);
}

HostRun RunHostCommandLine(const std::string& commandLine) {
  return Run({"/bin/sh", "-c", std::string(KELDA_HOST_BIN) + " " + commandLine}, {});
}

HostRun RunHostInBash(const std::string& script, HostLimits limits) {
  limits.environment.emplace_back("KELDA_HOST", KELDA_HOST_BIN);
  return Run({"/bin/bash", "-c", script}, limits);
}

// WNOHANG returns at once, and si_pid stays 0 unless the host has a stop to report, so the
// comparison tells the two apart.
bool StoppedItself(pid_t host) {
  siginfo_t state{};
  return waitid(P_PID, id_t(host), &state, WSTOPPED | WNOHANG) == 0 && state.si_pid == host;
}

void PreloadIntoHost(const std::string& library, HostLimits* limits) {
  // Beside those preloaded already.
  for (auto& setting : limits->environment)
    if (setting.first == "LD_PRELOAD") {
      setting.second += ":" + library;
      return;
    }
  limits->environment.emplace_back("LD_PRELOAD", library);
  if (!kSanitizedAllocator) return;
  // Its runtime must otherwise be the first library of the process.
  const char* options = std::getenv("ASAN_OPTIONS");
  // The sanitizer's options are taken from the test's own environment, with this one added at the
  // end.
  limits->environment.emplace_back(
      "ASAN_OPTIONS", std::string(options ? options : "") + ":verify_asan_link_order=0");
}

std::string Plugin(const char* matchName) {
  // Plugin("AE_Kelda_Warp") gives KELDA_PLUGIN_DIR + "/AE_Kelda_Warp.so".
  return std::string(KELDA_PLUGIN_DIR) + "/" + matchName + ".so";
}

std::vector<std::string> RawFrameCommand(const std::string& size, const std::string& out) {
  return {"render", Plugin("AE_Kelda_Passthrough"), "--size", size, "--out", out};
}
