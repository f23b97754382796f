#include "base/errors.h"

#include <cerrno>

namespace base {
namespace {

// What most calls mean by an errno; the kinds below answer first where they differ.
APIRET Common(int err) {
  switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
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
    case EAGAIN: return ERROR_SHARING_VIOLATION;  // a file or record locked by another
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

APIRET ErrorFromErrno(Failed what, int err) {
  switch (what) {
    case Failed::kFile:
      break;
    case Failed::kNoFollow:
      if (err == ELOOP || err == ENOTDIR) return ERROR_ACCESS_DENIED;  // a link was planted
      break;
    case Failed::kLock:
      if (err == EAGAIN || err == EACCES) return ERROR_SHARING_VIOLATION;
      if (err == EDEADLK) return ERROR_TOO_MANY_SEM_REQUESTS;
      if (err == ENOLCK) return ERROR_NOT_ENOUGH_MEMORY;  // the system's table of locks is full
      break;
    case Failed::kMap:
      if (err == EAGAIN || err == ENOMEM || err == EOVERFLOW) return ERROR_NOT_ENOUGH_MEMORY;
      break;
    case Failed::kMemFile:
      // Room in such a file is memory: a file too large is memory the system will not give.
      if (err == EFBIG) return ERROR_NOT_ENOUGH_MEMORY;
      break;
    case Failed::kThread:
      if (err == EAGAIN) return ERROR_MAX_THRDS_REACHED;
      if (err == ENOMEM) return ERROR_NOT_ENOUGH_MEMORY;
      break;
    case Failed::kSignal:
      if (err == EPERM) return ERROR_NOT_DESCENDANT;  // not ours to end
      if (err == ESRCH) return ERROR_INVALID_PROCID;
      return ERROR_INVALID_PARAMETER;
  }
  return Common(err);
}

}  // namespace base
