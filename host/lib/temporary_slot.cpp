#include "host/lib/temporary_slot.h"

#if !defined(_WIN32)
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#endif

namespace host {

#if !defined(_WIN32)
namespace {

// The hold: free, held by one thread (HoldingEndingSignals), or held with a signal come on
// another thread, which the holder then ends the program by.
enum Hold { kFree, kHolding, kEnding };
std::atomic<int> gHold{kFree};
std::atomic<int> gEndingSignal{0};  // the signal that came during the hold

// The slot: the hidden file's name in memory of its own (a handler may neither allocate nor
// follow a string that is being freed), readable while the slot says kSlotNamed.
enum Slot { kSlotFree, kSlotFilling, kSlotNamed };
std::atomic<int> gSlot{kSlotFree};
char gSlotName[PATH_MAX];
static_assert(ATOMIC_INT_LOCK_FREE == 2, "a signal handler reads the hold and the slot");

// The signals that remove the hidden file.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void RemoveNamedTemporary() {
  if (gSlot.load() == kSlotNamed) unlink(gSlotName);
}

// SIGHUP, SIGINT and SIGTERM: the hidden file is removed, and the signal, at its default again,
// ends the process as it would have (a shell then sees 128 plus its number).
void RemoveTemporaryAndEnd(int signal) {
  const int saved = errno;
  gEndingSignal.store(signal);
  int state = kHolding;
  // Held on another thread: its holder does both.
  if (gHold.compare_exchange_strong(state, kEnding) || state == kEnding) {
    errno = saved;
    return;
  }
  RemoveNamedTemporary();
  // The handler was reset to the default as it was entered (SA_RESETHAND); the signal raised
  // again ends the process once it may be delivered.
  raise(signal);
  errno = saved;
}

}  // namespace

HoldingEndingSignals::HoldingEndingSignals() {
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  int expected = kFree;
  holding = gHold.compare_exchange_strong(expected, kHolding);
}

HoldingEndingSignals::~HoldingEndingSignals() {
  int state = kHolding;
  if (holding && !gHold.compare_exchange_strong(state, kFree) && state == kEnding) {
    RemoveNamedTemporary();
    gSlot.store(kSlotFree);
    gHold.store(kFree);
    // Delivered as the mask is restored, at its default since the handler was entered.
    raise(gEndingSignal.load());
  }
  // A signal that came to this thread meanwhile is delivered here, with the file known.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool MakingTemporary::Made(const std::string& name) {
  if (!hold.holding || name.size() >= sizeof gSlotName) return false;
  int free = kSlotFree;
  if (!gSlot.compare_exchange_strong(free, kSlotFilling)) return false;
  std::memcpy(gSlotName, name.c_str(), name.size() + 1);
  gSlot.store(kSlotNamed);
  return true;
}

void ForgetTemporary() { gSlot.store(kSlotFree); }

void RemoveTemporaryFilesOnSignals() {
  // One the program was started with ignored (nohup, a shell's background job) stays so,
  // whatever handler a library installs for it later (the compiler PoCL loads to build an OpenCL
  // kernel installs its own, and fails the build when one comes): blocked, it reaches no
  // handler. Threads inherit the mask, so it is set here, before any thread starts; so do the
  // programs they start (PoCL's linker, which gets the signal at its default, the compiler's
  // handler being reset there). One that comes stays pending and harmless: nothing in the host
  // unblocks it (HoldingEndingSignals puts back the mask it found).
  sigset_t startedIgnored;
  sigemptyset(&startedIgnored);
  for (const int signal : kEndingSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) {
      sigaddset(&startedIgnored, signal);
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    // A second ending signal waits for the first to end the process.
    action.sa_mask = EndingSignals();
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
  pthread_sigmask(SIG_BLOCK, &startedIgnored, nullptr);
}
#else
void ForgetTemporary() {}
void RemoveTemporaryFilesOnSignals() {}
#endif

}  // namespace host
