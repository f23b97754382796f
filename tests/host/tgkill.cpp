// tv_tgkill PID TID SIGNAL: sends a signal to one thread of a process, as the kernel may give
// a process's signal to any of its threads. The halt tests use it to reach a sub-procedure
// thread, which `kill` cannot name.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tv_tgkill PID TID SIGNAL\n");
    return 2;
  }
  long pid = std::strtol(argv[1], nullptr, 10), tid = std::strtol(argv[2], nullptr, 10);
  int sig = int(std::strtol(argv[3], nullptr, 10));
  if (syscall(SYS_tgkill, pid, tid, sig) != 0) {
    std::fprintf(stderr, "tv_tgkill: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
