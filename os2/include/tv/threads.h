// This layer's own thread services, beyond the old platform's (os2thread.h): marking a
// thread that runs REXX programs, keeping a thread from being suspended for a while, and
// marking the package's calls.
#pragma once

#include "os2def.h"

// Marks the calling thread as running REXX programs (TRUE) or as no longer doing so (FALSE).
// Call it with TRUE after the thread's first call of the REXX API, so that the interpreter is
// set up on it; DosKillThread then halts the program at its next clause, also when the kill
// came before the program started.
void DosRexxThread(BOOL32 on);

namespace os2 {
// While one lives, the calling thread is not held by a suspend, not even in a wait of the
// layer: use it around a lock or a one-time set-up that other threads may wait for. A
// suspend that arrives meanwhile holds the thread when the last one ends.
class NoSuspend {
 public:
  NoSuspend();
  ~NoSuspend();
  NoSuspend(const NoSuspend&) = delete;
  NoSuspend& operator=(const NoSuspend&) = delete;
};

// Brackets one call of the package from the interpreter: a suspend that arrives meanwhile
// holds the thread in a wait of the layer, or when the call ends, never in between.
class PackageCall {
 public:
  PackageCall();
  ~PackageCall();
  PackageCall(const PackageCall&) = delete;
  PackageCall& operator=(const PackageCall&) = delete;
};

// Puts the layer's halt handler in front of the interpreter's (for SIGINT, SIGTERM, SIGHUP),
// so a halt asked for during any later call of the package is seen by that call, also one
// that does not wait (HaltWatch). Waits do it themselves as they start; the package's load
// does it once, so a long first call that never waits is covered too.
void WatchHalts();

// For a long call that does not wait (a print job of many pages): Halted() tells whether the
// program has been asked to halt since the package call began (Ctrl-C, SIGTERM, SIGHUP, as
// the interpreter turns them into HALT) or the calling thread is being killed (DosKillThread),
// so the call gives up its work instead of finishing it first. The halt itself is raised by
// the interpreter once the call has returned.
class HaltWatch {
 public:
  HaltWatch();
  ~HaltWatch();
  HaltWatch(const HaltWatch&) = delete;
  HaltWatch& operator=(const HaltWatch&) = delete;
  bool Halted() const;

 private:
  mutable unsigned start_;  // questions asked
};
}  // namespace os2
