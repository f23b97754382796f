/*
 * Fills the system call table with thin forwarders and hands out a constant copy and a writable
 * one that starts equal to it, through which the two retrying opens make their calls.
 */
#include "base/syscalls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace base {
namespace {

// open, openat and fcntl take variable arguments, so their addresses do not fit the table's fixed
// signatures; these forwarders give them one.
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealOpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  return ::openat(dirfd, path, flags, mode);
}
int RealFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int RealFallocate(int fd, int mode, off_t offset, off_t length) {
  return ::fallocate(fd, mode, offset, length);
}
int RealLock(int fd, int cmd, struct flock* fl) { return ::fcntl(fd, cmd, fl); }
int RealSetScheduler(pid_t tid, int policy, const struct sched_param* param) {
  return ::sched_setscheduler(tid, policy, param);
}
int RealSetPriority(int which, id_t who, int prio) { return ::setpriority(which, who, prio); }
int RealKill(pid_t pid, int sig) { return ::kill(pid, sig); }
int RealSigaction(int sig, const struct sigaction* action, struct sigaction* old) {
  return ::sigaction(sig, action, old);
}

// Filled by position: the order must match the fields of Syscalls.
const Syscalls kReal = {RealOpen,         RealOpenAt,      ::mmap,   RealFtruncate,
                        RealFallocate,    RealLock,        RealSetScheduler,
                        RealSetPriority,  RealKill,        RealSigaction};

}  // namespace

const Syscalls& RealSys() { return kReal; }

Syscalls& Sys() {
  static Syscalls table = kReal;
  return table;
}

int RobustOpen(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = Sys().open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int RobustOpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = Sys().openat(dirfd, path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace base
