// The hidden file a write is making, as a signal that ends the program finds it: SIGHUP, SIGINT
// and SIGTERM remove it (once RemoveTemporaryFilesOnSignals has been called) and then end the
// process by the signal, as it would have ended without this. One file at a time, as the program
// writes them; a second written at the same time by another thread is not known to the handler.
// Nothing on Windows, which ends the process as the system ends it.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace host {

#if !defined(_WIN32)
// SIGHUP, SIGINT and SIGTERM held on the calling thread for as long as this lives, so that a step
// that must not be cut short (the making of a hidden file, the copy of a frame into a file) ends
// first: one that comes meanwhile, on whichever thread it is handled (a thread of the OpenCL
// runtime, say), ends the program only once this is destroyed, with the hidden file the slot
// names removed first, as it would have ended without the hold. One hold at a time: a second,
// on another thread at the same time, blocks the signals on its own thread only.
struct HoldingEndingSignals {
  sigset_t previous;
  bool holding = false;  // the hold is this one's, not another thread's

  HoldingEndingSignals();
  HoldingEndingSignals(const HoldingEndingSignals&) = delete;
  HoldingEndingSignals& operator=(const HoldingEndingSignals&) = delete;
  ~HoldingEndingSignals();
};

// The hold kept while one hidden file is made: from just before it exists until its name is in
// the slot (Made), so that there is no moment in which it exists and a handled signal would not
// find it.
struct MakingTemporary {
  HoldingEndingSignals hold;

  // The file `name` now exists: true when the slot holds its name, and a signal from now on
  // removes it until ForgetTemporary; false where the slot holds another thread's file.
  bool Made(const std::string& name);
};
#else
struct MakingTemporary {
  bool Made(const std::string&) { return false; }
};
#endif

// The file the slot holds is gone or has taken its name: a signal no longer removes it.
void ForgetTemporary();

// From now on SIGHUP, SIGINT and SIGTERM remove the hidden file being written, if any, and then
// end the process by the signal, as it would have ended without this. A signal the process was
// started with ignored stays ignored, whatever handler a library installs later: it is blocked
// on the calling thread and so on every thread started after, so call this before any thread
// starts. Nothing on Windows.
void RemoveTemporaryFilesOnSignals();

}  // namespace host
