// The number of file handles of the process: the soft limit of open files.
#include "doscalls/handles.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/errors.h"
#include "base/owners.h"
#include "os2err.h"
#include "os2file.h"

namespace doscalls {

static int RealGet(struct rlimit* l) { return ::getrlimit(RLIMIT_NOFILE, l); }
static int RealSet(const struct rlimit* l) { return ::setrlimit(RLIMIT_NOFILE, l); }

// Lists the process's own descriptors; "." and ".." fail the digit test, and the descriptor opened
// for the listing is left out because it closes on return.
static int HighestFd() {
  base::DirPtr d{opendir("/proc/self/fd")};
  if (!d) return -1;
  int high = -1, own = dirfd(d.get());
  while (struct dirent* e = readdir(d.get())) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own && fd > high) high = fd;
  }
  return high;
}

static unsigned long SystemMax() {
  unsigned long n = 1048576;  // the kernel's default when the setting cannot be read
  if (FILE* f = std::fopen("/proc/sys/fs/nr_open", "re")) {
    if (std::fscanf(f, "%lu", &n) != 1) n = 1048576;
    std::fclose(f);
  }
  return n;
}

LimitCalls& Limits() {
  static LimitCalls table = {RealGet, RealSet, HighestFd, SystemMax};
  return table;
}

// One change at a time, so that two threads adding handles both count.
static std::mutex g_limit_mu;

// Called with g_limit_mu held. The checks come before the limit is read or set, so a refused count
// changes nothing.
static APIRET SetMax(unsigned long count) {
  LimitCalls& sys = Limits();
  if (count == 0 || count > sys.system_max()) return ERROR_INVALID_PARAMETER;
  // Fewer handles than are in use would strand the open ones.
  int high = sys.highest_fd();
  // Descriptors count from 0: with 9 the highest open, a count of 9 is refused and 10 is accepted.
  // When the listing failed (-1), this check is skipped.
  if (high >= 0 && count <= static_cast<unsigned long>(high)) return ERROR_INVALID_PARAMETER;
  struct rlimit l;
  if (sys.get(&l) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  l.rlim_cur = count;
  // The hard limit is raised only when the count exceeds it, and is never lowered, so a later call
  // can go back up.
  if (l.rlim_max != RLIM_INFINITY && l.rlim_max < count) l.rlim_max = count;
  if (sys.set(&l) != 0)
    return errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY;
  return NO_ERROR;
}

}  // namespace doscalls

static APIRET SetMaxFH(ULONG count) {
  std::lock_guard<std::mutex> lock(doscalls::g_limit_mu);
  return doscalls::SetMax(count);
}

APIRET DosSetMaxFH(ULONG count) {
  return base::Guarded([&] { return SetMaxFH(count); });
}

static APIRET SetRelMaxFH(PLONG change, PULONG total) {
  if (!change || !total) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(doscalls::g_limit_mu);
  struct rlimit l;
  if (doscalls::Limits().get(&l) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  // An unlimited soft limit has no number to add to, so the system's maximum stands in for it.
  unsigned long now = l.rlim_cur == RLIM_INFINITY ? doscalls::Limits().system_max() : l.rlim_cur;
  APIRET rc = NO_ERROR;
  // A change of 0 only asks for the current limit.
  if (*change != 0) {
    // Signed arithmetic keeps a large decrease negative: 1024 with a change of -1100 gives -76,
    // which is refused instead of wrapping round.
    long long want = static_cast<long long>(now) + *change;
    rc = want < 1 ? ERROR_INVALID_PARAMETER : doscalls::SetMax(static_cast<unsigned long>(want));
    // After a refusal, the caller still gets the unchanged limit along with the error.
    if (rc == NO_ERROR) now = static_cast<unsigned long>(want);
  }
  *total = now;
  return rc;
}

APIRET DosSetRelMaxFH(PLONG change, PULONG total) {
  return base::Guarded([&] { return SetRelMaxFH(change, total); });
}
