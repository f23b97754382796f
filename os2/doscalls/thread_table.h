// Inside the platform layer only: the table of this process's threads, shared by thread
// control, priorities and sleep.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/futex.h"
#include "base/syscalls.h"
#include "os2def.h"
#include "os2thread.h"

namespace doscalls {

// Where a thread stands towards a suspend: running; a suspend noted that takes effect at its
// next hold point, before it runs more of its program; held; ended.
constexpr int32_t kRunning = 0, kNoted = 1, kHeld = 2, kGone = 3;

struct ThreadEntry {
  TID id = 0;
  std::atomic<pid_t> ktid{0};         // the kernel's id of the thread
  bool created = false;               // started by DosCreateThread (so it may be killed)
  std::atomic<bool>* interrupt = nullptr;  // the thread's interrupt flag
  std::atomic<int32_t> suspend{0};    // nesting count
  std::atomic<int32_t> wake{0};       // bumped by resume and kill; the held thread's futex
  std::atomic<int32_t> state{0};      // kRunning, kNoted, kHeld or kGone; a futex word
  std::atomic<int32_t> started{0};    // 1 once ktid and interrupt are set (under the lock)
  std::atomic<bool> killed{false};
  // Priority as the old platform sees it; guarded by the table's lock.
  ULONG pclass = PRTYC_REGULAR;
  int level = 0;
  bool priority_known = false;
  PFNTHREAD fn = nullptr;
  ULONG param = 0;
};

// The entry of a live thread of this process, or null. A thread just created may not have
// started yet (started is 0): it has no kernel id and no interrupt flag until it has.
std::shared_ptr<ThreadEntry> FindThread(TID tid);
void WaitStarted(ThreadEntry& e);
// The calling thread's entry; a thread the layer did not start gets one on first use.
std::shared_ptr<ThreadEntry> CurrentThread();
pid_t KernelTid();

// Priority: the class and level for the kernel's current settings of a thread, and the
// kernel settings (policy, nice, real-time priority) for a class and level.
struct KernelPriority {
  int policy;
  int nice;
  int rt;  // real-time priority, 0 unless policy is SCHED_RR
};
KernelPriority KernelFor(ULONG pclass, int level);
void ClassFor(int policy, int nice, int rt, ULONG* pclass, int* level);
// Reads the thread's settings into its entry unless known; call with the table lock held.
void LearnPriority(ThreadEntry& e);

// The signal that holds a thread while it is suspended.
int SuspendSignal();
// Brackets a blocking wait of the layer, which keeps nothing another thread needs: a suspend
// holds the thread in it at once, and the wait does not return until the thread is resumed.
// A wake-up meanwhile is not lost: the wait looks at its condition again after the hold.
class InWait {
 public:
  InWait();
  ~InWait();
  InWait(const InWait&) = delete;
  InWait& operator=(const InWait&) = delete;
};

// The lock over the table and every entry's priority fields. While it is held the calling
// thread cannot be suspended, so a suspended thread never holds it.
class ThreadsLock {
 public:
  ThreadsLock();
  ~ThreadsLock();
  ThreadsLock(const ThreadsLock&) = delete;
  ThreadsLock& operator=(const ThreadsLock&) = delete;
};
// The entry of a live thread, with the lock held by the caller.
ThreadEntry* FindThreadLocked(TID tid);

}  // namespace doscalls
