// Inside the platform layer only: errno to the old platform's return codes, in one place,
// and the system calls whose failures we report, routed through a table that tests replace.
#pragma once

#include <sys/types.h>

#include "os2def.h"
#include "os2err.h"

namespace os2 {

// The old return code for a POSIX errno. Codes without a better match answer
// ERROR_ACCESS_DENIED for permission errors and ERROR_INVALID_PARAMETER otherwise.
APIRET ErrorFromErrno(int err);

// System calls the layer reports failures of. Tests swap entries to inject faults.
struct Syscalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*ftruncate)(int fd, off_t length);
  void* (*mmap)(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
};
Syscalls& Sys();

// open() with close-on-exec, retried on EINTR.
int RobustOpen(const char* path, int flags, mode_t mode = 0);

}  // namespace os2
