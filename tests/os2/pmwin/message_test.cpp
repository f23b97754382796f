// Message queues: posting and the loop's calls, sends within a thread and across threads,
// and what happens to senders when a thread goes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "os2win.h"
#include "pmwin/wintree.h"

namespace {

std::mutex g_ownersLock;
std::map<HWND, std::thread::id> g_owners;  // each window's creating thread

void NoteOwner(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_ownersLock);
  g_owners[hwnd] = std::this_thread::get_id();
}

bool OnOwnThread(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_ownersLock);
  return g_owners[hwnd] == std::this_thread::get_id();
}

std::atomic<int> g_calls{0};
std::atomic<int> g_wrongThread{0};

// WM_USER with n: answers 1000 when n is 0, else sends n - 1 to its partner (window word 0)
// and answers that plus one, so the chain crosses between threads at every step.
MRESULT PingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER) {
    ++g_calls;
    if (!OnOwnThread(hwnd)) ++g_wrongThread;
    LONG n = LONGFROMMP(mp1);
    if (n == 0) return MRFROMLONG(1000);
    HWND partner = WinQueryWindowULong(hwnd, 0);
    return MRFROMLONG(LONGFROMMR(WinSendMsg(partner, WM_USER, MPFROMLONG(n - 1), 0)) + 1);
  }
  if (msg == WM_DESTROY && !OnOwnThread(hwnd)) ++g_wrongThread;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND MakePing() {
  WinRegisterClass(0, "TvMsgTestPing", PingProc, 0, 4);
  HWND h = WinCreateWindow(HWND_OBJECT, "TvMsgTestPing", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                           nullptr, nullptr);
  NoteOwner(h);
  return h;
}

// A thread with a queue, a ping window and a message loop, until WM_QUIT.
class LoopThread {
 public:
  LoopThread() {
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] {
      hab_ = WinInitialize(0);
      hmq_ = WinCreateMsgQueue(hab_, 0);
      hwnd_ = MakePing();
      ready.set_value();
      QMSG m;
      while (WinGetMsg(hab_, &m, 0, 0, 0)) WinDispatchMsg(hab_, &m);
      WinDestroyMsgQueue(hmq_);
    });
    ready.get_future().wait();
  }
  ~LoopThread() {
    WinPostQueueMsg(hmq_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  HMQ hmq() const { return hmq_; }

 private:
  std::thread thread_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND hwnd_ = 0;
};

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    WinThreadQueueSetup();
    hab_ = WinInitialize(0);
    QMSG m;
    while (WinPeekMsg(hab_, &m, 0, 0, 0, PM_REMOVE)) {
    }
    g_calls = 0;
    g_wrongThread = 0;
  }
  HAB hab_ = 0;
};

TEST_F(Messages, PostedMessagesComeInOrderThroughFilters) {
  HWND w = MakePing();
  for (ULONG i = 1; i <= 3; ++i) ASSERT_TRUE(WinPostMsg(w, WM_USER + i, MPFROMLONG(i), 0));
  QMSG m;
  // A range filter skips the others but keeps them.
  ASSERT_TRUE(WinPeekMsg(hab_, &m, 0, WM_USER + 2, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(m.msg, WM_USER + 2u);
  ASSERT_TRUE(WinGetMsg(hab_, &m, 0, WM_USER + 2, WM_USER + 2));
  EXPECT_EQ(m.msg, WM_USER + 2u);
  ASSERT_TRUE(WinGetMsg(hab_, &m, 0, 0, 0));
  EXPECT_EQ(m.msg, WM_USER + 1u);
  EXPECT_EQ(m.hwnd, w);
  ASSERT_TRUE(WinGetMsg(hab_, &m, w, 0, 0));
  EXPECT_EQ(m.msg, WM_USER + 3u);
  EXPECT_EQ(LONGFROMMP(m.mp1), 3);
  EXPECT_FALSE(WinPeekMsg(hab_, &m, 0, 0, 0, PM_REMOVE));
  // WM_QUIT ends the loop, whatever the filter.
  WinPostMsg(0, WM_QUIT, 0, 0);
  EXPECT_FALSE(WinGetMsg(hab_, &m, w, WM_USER, WM_USER));
  EXPECT_EQ(m.msg, static_cast<ULONG>(WM_QUIT));
  // The layer's own requests cannot be posted from outside.
  EXPECT_FALSE(WinPostMsg(w, WM_TV_PRIVATE_FIRST, 0, 0));
  EXPECT_EQ(WinSendMsg(w, WM_TV_PRIVATE_FIRST, MPFROMLONG(12345), 0), nullptr);
  WinDestroyWindow(w);
  EXPECT_FALSE(WinPostMsg(w, WM_USER, 0, 0));
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
}

TEST_F(Messages, SendsCrossThreadsBothWays) {
  LoopThread other;
  HWND mine = MakePing();
  WinSetWindowULong(mine, 0, other.hwnd());
  WinSetWindowULong(other.hwnd(), 0, mine);
  // Same thread: the procedure runs at once.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mine, WM_USER, MPFROMLONG(0), 0)), 1000);
  // Eleven calls alternating between the two threads; each waits on the other and serves it.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(other.hwnd(), WM_USER, MPFROMLONG(10), 0)), 1010);
  EXPECT_EQ(g_calls, 12);
  EXPECT_EQ(g_wrongThread, 0);
  WinDestroyWindow(mine);
}

TEST_F(Messages, TwoThreadsSendingToEachOtherAtOnce) {
  HWND mine = MakePing();
  std::promise<HWND> theirs;
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  LONG theirAnswer = 0;
  std::thread peer([&] {
    WinThreadQueueSetup();
    HWND h = MakePing();
    WinSetWindowULong(h, 0, mine);
    theirs.set_value(h);
    start.wait();
    // Both threads are inside WinSendMsg to each other's windows at the same time.
    theirAnswer = LONGFROMMR(WinSendMsg(mine, WM_USER, MPFROMLONG(20), 0));
    // The other chain may still need this thread: say so, and serve until told to stop.
    WinPostMsg(mine, WM_USER + 50, 0, 0);
    QMSG m;
    while (WinGetMsg(0, &m, 0, 0, 0)) WinDispatchMsg(0, &m);
    WinDestroyWindow(h);
  });
  HWND peerWin = theirs.get_future().get();
  WinSetWindowULong(mine, 0, peerWin);
  go.set_value();
  LONG myAnswer = LONGFROMMR(WinSendMsg(peerWin, WM_USER, MPFROMLONG(20), 0));
  // Serve the peer's chain until its send is answered, then let it go.
  QMSG m;
  EXPECT_TRUE(WinGetMsg(hab_, &m, 0, WM_USER + 50, WM_USER + 50));
  WinPostMsg(peerWin, WM_QUIT, 0, 0);
  peer.join();
  EXPECT_EQ(myAnswer, 1020);
  EXPECT_EQ(theirAnswer, 1020);
  EXPECT_EQ(g_wrongThread, 0);
  WinDestroyWindow(mine);
}

TEST_F(Messages, ThreadEndingWithSendsWaitingReleasesThem) {
  std::promise<HWND> made;
  std::promise<void> queued;
  std::thread owner([&] {
    WinThreadQueueSetup();
    HWND h = MakePing();
    made.set_value(h);
    // Wait, without serving, until the send below sits in this thread's queue.
    auto q = pmwin::CurrentQueue();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(q->m);
        if (!q->sent.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Ends with the message waiting and the window still there.
  });
  HWND h = made.get_future().get();
  MRESULT answer = reinterpret_cast<MRESULT>(1);
  // A thread without a queue (as a script's main thread) can send to any window.
  std::thread sender([&] { answer = WinSendMsg(h, WM_USER, MPFROMLONG(5), 0); });
  sender.join();
  owner.join();
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(g_calls, 0);  // the procedure never ran for it
  EXPECT_FALSE(WinIsWindow(0, h));
  EXPECT_EQ(WinSendMsg(h, WM_USER, 0, 0), nullptr);
}

TEST_F(Messages, DestroyFromAnotherThreadRunsOnTheOwner) {
  LoopThread other;
  HWND h = other.hwnd();
  ASSERT_TRUE(WinDestroyWindow(h));
  EXPECT_FALSE(WinIsWindow(0, h));
  EXPECT_EQ(g_wrongThread, 0);
}

TEST_F(Messages, DestroyingTheQueueDestroysItsWindows) {
  std::thread t([] {
    HMQ hmq = WinThreadQueueSetup();
    HWND h = MakePing();
    HWND child = WinCreateWindow(h, "TvMsgTestPing", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                 nullptr, nullptr);
    EXPECT_EQ(WinThreadQueueSetup(), hmq);  // a second call keeps the queue
    EXPECT_EQ(WinCreateMsgQueue(0, 0), 0u);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_MSG_QUEUE_ALREADY_EXISTS));
    EXPECT_TRUE(WinDestroyMsgQueue(hmq));
    EXPECT_FALSE(WinIsWindow(0, h));
    EXPECT_FALSE(WinIsWindow(0, child));
    EXPECT_FALSE(WinPostQueueMsg(hmq, WM_USER, 0, 0));
  });
  t.join();
}

}  // namespace
