// The floor of an event ping-pong between two processes: two words in shared memory and the
// futex calls that wait on them, nothing else. Beside it, the same ping-pong through the
// platform layer's named events, called from C++ (no interpreter).
//   bench_events_floor [--quiet] [round trips]
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2sem.h"

namespace {

// The ops passed here lack FUTEX_PRIVATE_FLAG, so the kernel matches waiters across processes, and
// the null timeout lets a wait last until it is woken.
long Futex(std::atomic<uint32_t>* w, int op, uint32_t v) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(w), op, v, nullptr, nullptr, 0);
}

// The store must come before the wake: a waiter about to sleep has the kernel compare the word
// with 0, finds 1 and returns at once, so no wake is lost.
void Post(std::atomic<uint32_t>* w) {
  w->store(1);
  Futex(w, FUTEX_WAKE, 1);
}

// Loops because FUTEX_WAIT can return early. The plain reset loses no post, since the other side
// posts again only after this side has answered.
void WaitAndReset(std::atomic<uint32_t>* w) {
  while (w->load() == 0) Futex(w, FUTEX_WAIT, 0);
  w->store(0);
}

double Seconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double FutexPingPong(int n) {
  // MAP_SHARED keeps both processes on the same page after fork; with private copies neither would
  // see the other's posts.
  void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* ping = new (p) std::atomic<uint32_t>(0);
  // 64 bytes apart, so the two words do not share a cache line where lines are that long.
  auto* pong = new (static_cast<char*>(p) + 64) std::atomic<uint32_t>(0);
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < n; ++i) {
      WaitAndReset(ping);
      Post(pong);
    }
    // _exit leaves out the exit handlers and stdio flushing inherited from the parent.
    _exit(0);
  }
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    Post(ping);
    WaitAndReset(pong);
  }
  double s = Seconds(t);
  waitpid(child, nullptr, 0);
  munmap(p, 4096);
  return s;
}

// Each side opens the other's event by name for every call, as the REXX functions do.
void Side(const std::string& mine, const std::string& theirs, int n, bool first) {
  // Exactly one side may pass first = true: it posts before it waits, while the other waits before
  // it posts. Two waiters would block forever.
  for (int i = 0; i < n; ++i) {
    HEV h = 0;
    ULONG count;
    if (first) {
      DosOpenEventSem(theirs.c_str(), &h);
      DosPostEventSem(h);
      DosCloseEventSem(h);
    }
    DosOpenEventSem(mine.c_str(), &h);
    DosWaitEventSem(h, SEM_INDEFINITE_WAIT);
    // Reset before answering, or it could wipe out the partner's next post.
    DosResetEventSem(h, &count);
    DosCloseEventSem(h);
    if (!first) {
      DosOpenEventSem(theirs.c_str(), &h);
      DosPostEventSem(h);
      DosCloseEventSem(h);
    }
  }
}

double LayerPingPong(int n) {
  std::string tag = "\\SEM32\\BENCH\\" + std::to_string(getpid());
  std::string ping = tag + ".PING", pong = tag + ".PONG";
  HEV a = 0;
  // Made before the fork, so the name exists when the child first posts to it.
  DosCreateEventSem(pong.c_str(), &a, 0, 0);
  int go[2];
  if (pipe(go) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    HEV b = 0;
    DosCreateEventSem(ping.c_str(), &b, 0, 0);
    char c = 'y';
    if (write(go[1], &c, 1) != 1) _exit(1);
    Side(ping, pong, n, false);
    _exit(0);
  }
  char c;
  // Blocks until the child has created its own event, which Side then opens by name.
  if (read(go[0], &c, 1) != 1) return 0;
  auto t = std::chrono::steady_clock::now();
  Side(pong, ping, n, true);
  double s = Seconds(t);
  waitpid(child, nullptr, 0);
  DosCloseEventSem(a);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  int n = 10000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0) quiet = true;
    else n = std::atoi(argv[i]);
  }
  double f = FutexPingPong(n);
  double l = LayerPingPong(n);
  if (quiet) {
    std::printf("%.6f %.6f\n", f, l);
  } else {
    std::printf("event ping-pong floor, %d round trips between two processes\n", n);
    // Seconds to microseconds per trip: 0.05 s over 10000 trips gives 5.00.
    std::printf("  futex in C++            %8.4f s  %6.2f us/round trip\n", f, f * 1e6 / n);
    std::printf("  platform layer from C++ %8.4f s  %6.2f us/round trip  (%.2f x the floor)\n", l,
                l * 1e6 / n, l / f);
  }
  return 0;
}
