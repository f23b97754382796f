// DosSleep: sleeps in slices, so a thread that is killed wakes within one slice even when
// the interrupt signal came just before it went to sleep.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "doscalls/interrupt.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "os2thread.h"

namespace {

void Add(struct timespec* t, long ms) {
  t->tv_sec += ms / 1000;
  t->tv_nsec += (ms % 1000) * 1000000L;
  if (t->tv_nsec >= 1000000000L) {
    t->tv_sec += 1;
    t->tv_nsec -= 1000000000L;
  }
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

APIRET DosSleep(ULONG msec) {
  if (os2::InterruptPending()) return ERROR_INTERRUPT;
  if (msec == 0) {
    sched_yield();
    return NO_ERROR;
  }
  struct timespec now, deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  Add(&deadline, long(msec));
  os2::InWait waiting;
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!Before(now, deadline)) return NO_ERROR;
    struct timespec slice = now;
    Add(&slice, os2::kInterruptSliceMs);
    if (Before(deadline, slice)) slice = deadline;
    // EINTR (a kill, or a resume: a suspend holds the thread inside the signal's handler)
    // just brings us back to look at the flag and the clock.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slice, nullptr);
    if (os2::InterruptPending()) return ERROR_INTERRUPT;
  }
}
