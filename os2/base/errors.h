// errno to the old platform's return codes, in one place, and the guard that keeps C++
// exceptions from leaving the layer.
//
// One errno can mean different things to different calls: EAGAIN is a thread limit to
// pthread_create, a lock held by someone else to a lock, and locked memory used up to mmap;
// ELOOP is a link too many on a path, but a planted link where a call refused to follow
// one. So a caller says what kind of call failed, and the table answers for that kind.
#pragma once

#include <new>

#include "os2def.h"
#include "os2err.h"

namespace base {

enum class Failed {
  kFile,     // open, stat, mkdir, unlink, readlink, ftruncate: files and paths
  kNoFollow, // an open or walk that refused to follow a link (O_NOFOLLOW, openat2), or a
             // folder that must be ours made where a file or a link loop is in the way
  kLock,     // record locks and mutexes
  kMap,      // mmap, mremap
  kMemFile,  // ftruncate, fallocate of a file whose pages are memory (/dev/shm)
  kThread,   // pthread_create and other thread set-up
  kSignal,   // kill, tgkill
};

// The old return code for errno `err` after a call of kind `what`. Codes without a better
// match answer ERROR_ACCESS_DENIED for permission errors and ERROR_INVALID_PARAMETER
// otherwise.
APIRET ErrorFromErrno(Failed what, int err);
// The same for files and paths, the most common kind.
inline APIRET ErrorFromErrno(int err) { return ErrorFromErrno(Failed::kFile, err); }

// Runs body() and answers its return code; an exception never leaves: running out of
// memory answers ERROR_NOT_ENOUGH_MEMORY, anything else ERROR_INVALID_PARAMETER. The
// layer's services are plain functions called from code that knows no exceptions (the
// interpreter, the old platform's callers), where one would end the process.
template <typename Body>
APIRET Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INVALID_PARAMETER;
  }
}

// The same for a service whose answer is a value rather than a return code (a count, a
// BOOL): `failed` when body throws, so the caller sees the call fail as for any other reason.
template <typename T, typename Body>
T GuardedOr(T failed, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

}  // namespace base
