#include "store/internal.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/syscalls.h"

namespace store {

// ---------------------------------------------------------------- at exit and fork

// At exit the process gives up what it holds, so a process that ends normally leaves nothing
// behind either (the package never frees its globals). It keeps its shared lock on byte 0
// to the end, so that no newcomer starts the registry afresh while it still lets go of
// objects in it. (It never takes byte 0 exclusively here to give the whole file's memory
// back: a process whose exit then stalled, in a destructor that waits for a thread, say,
// would keep every new process of the user from opening the registry. The next process that
// finds itself alone starts afresh instead.) Objects stay mapped: other threads may still be
// running.
void LeaveAtExit() {
  State& s = S();
  if (!s.mu.try_lock()) return;
  if (s.base) {
    // Lowest number first: what we still hold stays one run of bytes, which the kernel
    // keeps as one lock (letting go in any other order would split it into thousands, and
    // every lock call of every process of the user walks them all).
    std::vector<Object*> held;
    try {
      for (auto& entry : s.by_data)
        if (entry.second->locked) held.push_back(entry.second);
      std::sort(held.begin(), held.end(),
                [](const Object* a, const Object* b) { return a->number < b->number; });
    } catch (...) {
      held.clear();  // no memory left: the kernel drops our locks at exit all the same
    }
    for (Object* o : held) UnlockHold(s, o);
  }
  s.mu.unlock();
}

// A child made by fork shares its parent's open file description, and with it the parent's
// locks: it would not count as a holder of its own. So the child opens the registry anew,
// which gives it locks of its own, takes them again, and keeps the inherited mapping.
void ForkPrepare() { S().mu.lock(); }
void ForkParent() { S().mu.unlock(); }
void ForkChild() {
  State& s = S();
  if (s.base) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", s.fd);
    int fd = base::RobustOpen(proc, O_RDWR);  // through the table, as the first open was
    // The parent's process slot is the parent's: the child takes one of its own.
    s.me = 0;
    ClaimSlot(s);
    if (fd >= 0) {  // without /proc the child shares the parent's locks
      close(s.fd);
      s.fd = fd;
      Lock(fd, F_RDLCK, kPresentByte);
      // One lock call per run of neighbouring numbers: a child that runs a command (fork,
      // then exec) should not pay a call for each of 100,000 globals.
      std::vector<uint32_t> numbers;
      try {
        for (auto& entry : s.by_data)
          if (entry.second->locked) numbers.push_back(entry.second->number);
      } catch (...) {
        numbers.clear();
        for (auto& entry : s.by_data)
          if (entry.second->locked) LockRun(fd, entry.second->number, 1);
      }
      std::sort(numbers.begin(), numbers.end());
      for (size_t i = 0; i < numbers.size();) {
        size_t j = i + 1;
        while (j < numbers.size() && numbers[j] <= numbers[j - 1] + 1) ++j;
        LockRun(fd, numbers[i], numbers[j - 1] - numbers[i] + 1);
        i = j;
      }
      for (auto& entry : s.by_data) {
        Object* o = entry.second;
        if (o->in_users && !TryUse(o->meta, o->gen)) o->in_users = false;
      }
    }
  }
  s.mu.unlock();
}

}  // namespace store
