// Inside the platform layer only: how a thread that is being killed or halted stops waiting.
//
// DosKillThread sets the target's flag and sends it kTvInterruptSignal, so a wait that is
// blocked in the kernel (futex, nanosleep, poll) returns with EINTR. A halt the interpreter
// is asked for by a signal (Ctrl-C, SIGTERM, SIGHUP; see halt.cpp) is noted for the package
// call under way on the thread it landed on. Every wait of the layer (semaphores, sleeps,
// dialogs, locks) calls WatchHalts() as it starts, checks InterruptPending() when it wakes,
// and at least every kInterruptSliceMs, and then answers ERROR_INTERRUPT.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace doscalls {

// The flag of the calling thread.
std::atomic<bool>& ThisThreadInterruptFlag();
// A halt came while the calling thread's package call is under way (cleared as it ends).
bool HaltPending();
inline bool InterruptPending() {
  return ThisThreadInterruptFlag().load(std::memory_order_acquire) || HaltPending();
}

}  // namespace doscalls

namespace os2 {

// Puts our handler for the halt signals in front of the interpreter's, where it is not
// already (cheap when it is: one query a signal). Waits call it as they start and at each
// slice.
void WatchHalts();

}  // namespace os2

namespace doscalls {

// The outermost package call of the thread is over: the note goes, and a halt signal that
// came during it is passed on to the interpreter's handler.
void EndHalt();
// The calling thread runs REXX (it calls the package, or runs a sub-procedure's program): a
// halt signal that lands on a thread not so marked, other than the process's first, is sent
// to the process again for one that is.
void MarkInterpreterThread();
// Starts one of the layer's own helper threads (user interface, display events), on which a
// halt signal is never taken, so the kernel gives it to a thread that runs REXX. The signals
// are blocked in the caller while the thread is made, so it starts with them blocked: blocked
// by the new thread itself, its first moments were open to one (seen under load), and the
// interpreter's handler then ran on a thread the interpreter does not know and crashed.
std::thread StartHelperThread(std::function<void()> body);
// The interpreter installs a handler for a halt signal while ours is in front: it becomes
// the one ours calls, and ours stays. False when the call is not one of these; *rc is the
// answer for the caller.
bool ChainHaltHandler(int sig, const struct sigaction* act, struct sigaction* old,
                      int (*real)(int, const struct sigaction*, struct sigaction*), int* rc);

constexpr int kInterruptSliceMs = 50;

// The signal that breaks a thread out of a blocking call; the thread layer installs its
// handler (which must not use SA_RESTART).
int InterruptSignal();

}  // namespace doscalls
