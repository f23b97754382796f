// Futex waits and wakes on 32-bit words. An event semaphore waits on the low half of its
// 64-bit state word, with a futex call of its own (doscalls/sem.cpp).
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

namespace base {

// Which waiters a word has: threads of this process only, or of every process that maps it.
enum class FutexScope { kProcess, kShared };

// Sleeps while *word holds expected, up to timeout_ms (negative: no limit). Comes back
// early on a wake, a signal (EINTR) or a changed word; the caller looks at the word again.
// Answers the system call's result (0, or -1 with errno).
int FutexWait(std::atomic<int32_t>* word, int32_t expected, int timeout_ms,
              FutexScope scope = FutexScope::kProcess);
int FutexWait(std::atomic<uint32_t>* word, uint32_t expected, const struct timespec* limit,
              FutexScope scope);
// Wakes every waiter on the word.
void FutexWake(std::atomic<int32_t>* word, FutexScope scope = FutexScope::kProcess);
void FutexWake(std::atomic<uint32_t>* word, FutexScope scope);

static_assert(sizeof(std::atomic<int32_t>) == 4 && sizeof(std::atomic<uint32_t>) == 4,
              "a futex word is a plain 32-bit word");

}  // namespace base
