// This layer's own thread services, beyond the old platform's (os2thread.h): marking a
// thread that runs REXX programs, and keeping a thread from being suspended for a while.
#pragma once

#include "os2def.h"

// Marks the calling thread as running REXX programs (TRUE) or as no longer doing so (FALSE).
// Call it with TRUE after the thread's first call of the REXX API, so that the interpreter is
// set up on it; DosKillThread then halts the program at its next clause, also when the kill
// came before the program started.
void DosRexxThread(BOOL32 on);

namespace os2 {
// While one lives, DosSuspendThread cannot hold the calling thread: use it around a lock or
// a one-time set-up that other threads may wait for. The hold comes when it ends.
class NoSuspend {
 public:
  NoSuspend();
  ~NoSuspend();
  NoSuspend(const NoSuspend&) = delete;
  NoSuspend& operator=(const NoSuspend&) = delete;

 private:
  unsigned long saved_[16];  // the signal mask before (a sigset_t)
};
}  // namespace os2
