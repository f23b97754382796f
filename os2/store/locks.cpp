#include "store/internal.h"

#include <linux/futex.h>

#include <cerrno>
#include <cstring>

#include "base/syscalls.h"

namespace store {

// ---------------------------------------------------------------- locks on bytes

int Lock(int fd, short type, off_t at, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  int r;
  do {
    r = base::Sys().lock(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Shared locks on the bytes of count numbers from first on, in one call.
void LockRun(int fd, uint32_t first, uint32_t count) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = LockByte(first);
  fl.l_len = off_t(count);
  while (base::Sys().lock(fd, F_OFD_SETLK, &fl) < 0 && errno == EINTR) {
  }
}

// What other processes hold on a byte: F_UNLCK (nothing), F_RDLCK (holders) or F_WRLCK
// (a process freeing it). Our own locks never show.
short Others(int fd, off_t at) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (base::Sys().lock(fd, F_OFD_GETLK, &fl) != 0) return F_RDLCK;  // cannot tell: take it as alive
  return fl.l_type;
}

// ---------------------------------------------------------------- process slots

// Takes a process slot for this process (the calling thread keeps its mutex). A process
// that finds none, or whose thread that took it ended, only loses the quick answer.
void ClaimSlot(State& s) {
  for (uint64_t k = 0; k < kProcesses; ++k) {
    uint64_t i = (uint64_t(getpid()) + k) % kProcesses;
    ProcessSlot* p = Slot(s, i);
    int r = pthread_mutex_trylock(&p->m);
    if (r == EOWNERDEAD) r = pthread_mutex_consistent(&p->m);
    if (r != 0) continue;
    uint32_t gen = p->gen.fetch_add(1) + 1;
    s.me = (i + 1) << 32 | gen;
    return;
  }
}

// True when the process an object records as a holder is certainly still running (and so
// still holds it: a holder clears the record before it lets go).
bool HolderRuns(State& s, Meta* m) {
  uint64_t h = m->holder.load(std::memory_order_acquire);
  if (h == 0) return false;
  uint64_t i = (h >> 32) - 1;
  if (i >= kProcesses) return false;
  ProcessSlot* p = Slot(s, i);
  if (p->gen.load(std::memory_order_acquire) != uint32_t(h)) return false;
  int word = __atomic_load_n(&p->m.__data.__lock, __ATOMIC_ACQUIRE);
  return (word & FUTEX_TID_MASK) != 0 && !(word & FUTEX_OWNER_DIED);
}

}  // namespace store
