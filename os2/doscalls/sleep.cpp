// DosSleep: sleeps in slices, so a thread that is killed or halted wakes within one slice
// even when the signal came just before it went to sleep.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "base/clock.h"
#include "base/errors.h"
#include "doscalls/interrupt.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "os2thread.h"

APIRET DosSleep(ULONG msec) {
  return base::Guarded([&]() -> APIRET {
    if (doscalls::InterruptPending()) return ERROR_INTERRUPT;
    if (msec == 0) {
      sched_yield();
      return NO_ERROR;
    }
    struct timespec now, deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline = base::PlusMs(deadline, msec);
    os2::WatchHalts();
    doscalls::InWait waiting;
    for (;;) {
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (!base::Before(now, deadline)) return NO_ERROR;
      struct timespec slice = base::PlusMs(now, doscalls::kInterruptSliceMs);
      if (base::Before(deadline, slice)) slice = deadline;
      // EINTR (a kill, or a resume: a suspend holds the thread inside the signal's handler)
      // just brings us back to look at the flag and the clock.
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slice, nullptr);
      if (doscalls::InterruptPending()) return ERROR_INTERRUPT;
      os2::WatchHalts();
    }
  });
}
