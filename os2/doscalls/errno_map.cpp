/*
 * Turns errno values into the old return codes by a fixed switch, and sends file opening through a
 * replaceable call table that starts out with the real system calls.
 */
#include "errno_map.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace os2 {

APIRET ErrorFromErrno(int err) {
  switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM:
    case ENOSPC: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINTR: return ERROR_INTERRUPT;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EBUSY: return ERROR_BUSY;
    case ESRCH: return ERROR_INVALID_PROCID;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EAGAIN: return ERROR_MAX_THRDS_REACHED;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// open() is variadic, so its address does not fit the table's three-argument pointer; this wrapper
// has the exact type.
static int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

Syscalls& Sys() {
  // Built on the first call and shared by reference, so a swapped entry stays in force for later
  // callers.
  static Syscalls table = {RealOpen, ::ftruncate, ::mmap};
  return table;
}

int RobustOpen(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = Sys().open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  // On -1, errno still holds the last attempt's reason, never EINTR.
  return fd;
}

}  // namespace os2
