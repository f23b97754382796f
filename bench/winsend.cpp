// WinSendMsg across threads: a script's thread (no queue of its own) sending to a window of a
// thread that runs a message loop, as every call of the package to a dialog does. Beside it,
// the same send within one thread (the procedure called at once) and the floor: a futex
// ping-pong between two threads, the least any hand-over and answer can cost, once sleeping
// at every turn and once watching the word for a moment first (as the layer's waits do);
// the faster of the two is the floor. No peer does this job, so there is none.
//
// Run by bench/run.sh; prints each figure per round trip and the ratios in one run.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "os2win.h"

namespace {

constexpr int kRounds = 200000;

MRESULT EchoProc(HWND, ULONG msg, MPARAM mp1, MPARAM) {
  return msg == WM_USER ? MRFROMLONG(LONGFROMMP(mp1) + 1) : nullptr;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

long Futex(std::atomic<int>* addr, int op, int val) {
  return syscall(SYS_futex, reinterpret_cast<int*>(addr), op, val, nullptr, nullptr, 0);
}

// Waits until the word holds `want`: with spin, first watching it for up to 30 us, as the
// layer's waits do, then sleeping on the futex.
void AwaitWord(std::atomic<int>* word, int want, bool spin) {
  if (spin) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
    for (unsigned i = 1; word->load(std::memory_order_acquire) != want; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      if ((i & 63) == 0 && std::chrono::steady_clock::now() > limit) break;
    }
  }
  while (word->load(std::memory_order_acquire) != want) Futex(word, FUTEX_WAIT_PRIVATE, 1 - want);
}

// Two threads hand a token back and forth through one futex word: 0 the caller's turn,
// 1 the other's. Each round trip is one hand-over each way, as a send and its answer are.
double FutexPingPong(bool spin) {
  std::atomic<int> word{0};
  std::thread other([&word, spin] {
    for (int i = 0; i < kRounds; ++i) {
      AwaitWord(&word, 1, spin);
      word.store(0, std::memory_order_release);
      Futex(&word, FUTEX_WAKE_PRIVATE, 1);
    }
  });
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    word.store(1, std::memory_order_release);
    Futex(&word, FUTEX_WAKE_PRIVATE, 1);
    AwaitWord(&word, 0, spin);
  }
  double s = Seconds(std::chrono::steady_clock::now() - start);
  other.join();
  return s;
}

}  // namespace

int main() {
  WinRegisterClass(0, "BenchEcho", EchoProc, 0, 0);

  // The window on a thread with a loop.
  std::promise<HWND> made;
  HMQ loopQueue = 0;
  std::thread loop([&made, &loopQueue] {
    HAB hab = WinInitialize(0);
    loopQueue = WinCreateMsgQueue(hab, 0);
    made.set_value(WinCreateWindow(HWND_OBJECT, "BenchEcho", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                   nullptr, nullptr));
    QMSG m;
    while (WinGetMsg(hab, &m, 0, 0, 0)) WinDispatchMsg(hab, &m);
    WinDestroyMsgQueue(loopQueue);
  });
  HWND remote = made.get_future().get();

  long check = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i)
    check += LONGFROMMR(WinSendMsg(remote, WM_USER, MPFROMLONG(i), 0));
  double cross = Seconds(std::chrono::steady_clock::now() - start);

  // The same procedure on a window of the sending thread (a thread of its own, since this
  // one stands for a script's thread without a queue).
  double sameThread = 0;
  std::thread same([&check, &sameThread] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND local = WinCreateWindow(HWND_OBJECT, "BenchEcho", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                 nullptr, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
      check += LONGFROMMR(WinSendMsg(local, WM_USER, MPFROMLONG(i), 0));
    sameThread = Seconds(std::chrono::steady_clock::now() - t0);
    WinDestroyMsgQueue(hmq);
  });
  same.join();

  double sleeping = FutexPingPong(false);
  double spinning = FutexPingPong(true);
  double floor = std::min(sleeping, spinning);
  std::printf("%d round trips each\n", kRounds);
  std::printf("cross-thread WinSendMsg  %8.3f us per round trip\n", cross / kRounds * 1e6);
  std::printf("same-thread WinSendMsg   %8.3f us per send\n", sameThread / kRounds * 1e6);
  std::printf("futex ping-pong, sleeping %7.3f us per round trip\n", sleeping / kRounds * 1e6);
  std::printf("futex ping-pong, spinning %7.3f us per round trip\n", spinning / kRounds * 1e6);
  std::printf("cross-thread / floor     %8.2f x  (floor: the faster ping-pong)\n", cross / floor);
  std::printf("cross-thread / same      %8.2f x\n", cross / sameThread);
  WinPostQueueMsg(loopQueue, WM_QUIT, 0, 0);
  loop.join();
  return check == 0 ? 1 : 0;
}
