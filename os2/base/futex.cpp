/*
 * Passes typed waits and wakes on 32-bit atomics to the raw futex system call through one helper.
 */
#include "base/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "base/clock.h"

namespace base {
namespace {

long Futex(void* word, int op, FutexScope scope, uint32_t val, const struct timespec* ts) {
  // Waiter and waker must name the same scope: a private wake does not find a shared sleeper.
  if (scope == FutexScope::kProcess) op |= FUTEX_PRIVATE_FLAG;
  return syscall(SYS_futex, word, op, val, ts, nullptr, 0);
}

}  // namespace

int FutexWait(std::atomic<int32_t>* word, int32_t expected, int timeout_ms, FutexScope scope) {
  struct timespec span;
  // 1500 ms becomes 1 s and 500,000,000 ns; 0 gives up at once.
  if (timeout_ms >= 0) span = MsSpan(timeout_ms);
  return int(Futex(word, FUTEX_WAIT, scope, uint32_t(expected), timeout_ms >= 0 ? &span : nullptr));
}

// FUTEX_WAIT takes limit as a relative span, not a deadline; null sets no limit.
int FutexWait(std::atomic<uint32_t>* word, uint32_t expected, const struct timespec* limit,
              FutexScope scope) {
  return int(Futex(word, FUTEX_WAIT, scope, expected, limit));
}

void FutexWake(std::atomic<int32_t>* word, FutexScope scope) {
  Futex(word, FUTEX_WAKE, scope, INT_MAX, nullptr);
}

void FutexWake(std::atomic<uint32_t>* word, FutexScope scope) {
  Futex(word, FUTEX_WAKE, scope, INT_MAX, nullptr);
}

}  // namespace base
