// The system calls whose failures the layer reports, in one table that tests replace to
// make each of them fail and see what the caller answers.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/types.h>

namespace base {

struct Syscalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int dirfd, const char* path, int flags, mode_t mode);
  void* (*mmap)(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
  int (*ftruncate)(int fd, off_t length);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  // fcntl's record locks: F_OFD_SETLK, F_OFD_SETLKW, F_OFD_GETLK.
  int (*lock)(int fd, int cmd, struct flock* fl);
  int (*setscheduler)(pid_t tid, int policy, const struct sched_param* param);
  int (*setpriority)(int which, id_t who, int prio);
  int (*kill)(pid_t pid, int sig);
  int (*sigaction)(int sig, const struct sigaction* action, struct sigaction* old);
};
// The table in use; a test saves it, swaps entries and puts it back.
Syscalls& Sys();
// The real calls, for a test's stand-in that fails only some of the time.
const Syscalls& RealSys();

// open() and openat() with close-on-exec, retried on EINTR.
int RobustOpen(const char* path, int flags, mode_t mode = 0);
int RobustOpenAt(int dirfd, const char* path, int flags, mode_t mode = 0);

}  // namespace base
