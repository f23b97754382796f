// Inside the platform layer only: the limit calls behind DosSetMaxFH and DosSetRelMaxFH,
// in a table that tests replace to make them fail.
#pragma once

#include <sys/resource.h>

namespace doscalls {

struct LimitCalls {
  // getrlimit and setrlimit of RLIMIT_NOFILE.
  int (*get)(struct rlimit* limit);
  int (*set)(const struct rlimit* limit);
  // The highest file descriptor open in the process, or -1.
  int (*highest_fd)();
  // The most open files the system allows any process (fs.nr_open).
  unsigned long (*system_max)();
};
LimitCalls& Limits();

}  // namespace doscalls
