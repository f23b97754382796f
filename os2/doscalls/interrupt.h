// Inside the platform layer only: how a thread that is being killed stops waiting.
//
// DosKillThread sets the target's flag and sends it kTvInterruptSignal, so a wait that is
// blocked in the kernel (futex, nanosleep, poll) returns with EINTR. Every wait of the
// layer (semaphores, sleeps) checks InterruptPending() when it wakes, and at least every
// kInterruptSliceMs, and then answers ERROR_INTERRUPT.
#pragma once

#include <atomic>
#include <csignal>

namespace os2 {

// The flag of the calling thread.
std::atomic<bool>& ThisThreadInterruptFlag();
inline bool InterruptPending() {
  return ThisThreadInterruptFlag().load(std::memory_order_acquire);
}

constexpr int kInterruptSliceMs = 50;

// The signal that breaks a thread out of a blocking call; the thread layer installs its
// handler (which must not use SA_RESTART).
int InterruptSignal();

}  // namespace os2
