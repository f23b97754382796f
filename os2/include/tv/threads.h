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

// While one lives, a SIGINT, SIGTERM or SIGHUP that reaches the process is noted (and still
// handed on to the handler installed before, the interpreter's, which turns it into HALT).
// Halted() tells whether one came since the watch was made, or the calling thread is being
// killed (DosKillThread): a long call then gives up its work instead of finishing it first.
class HaltWatch {
 public:
  HaltWatch();
  ~HaltWatch();
  HaltWatch(const HaltWatch&) = delete;
  HaltWatch& operator=(const HaltWatch&) = delete;
  bool Halted() const;

 private:
  unsigned start_;
};
}  // namespace os2
