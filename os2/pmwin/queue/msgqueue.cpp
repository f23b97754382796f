// Anchor blocks, message queues and messages: posting, sending within a thread and across
// threads, the message loop's calls, and the default window procedure.
//
// A send to another thread's window puts a record on that thread's queue and waits on the
// sender's own queue (or, for a thread without one, on a private waiting place) until the
// answer comes. While it waits it serves whatever other threads send to its own windows, so
// a chain of sends that comes back to the sender is answered instead of deadlocking. When a
// queue goes, every send still waiting on it is answered with 0 and later ones fail at once.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>

#include "base/errors.h"
#include "base/lasterror.h"
#include "doscalls/interrupt.h"
#include "os2gpi.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin {
MRESULT DefWindowParams(HWND hwnd, ULONG msg, PWNDPARAMS wp);
bool TranslateInLoop(HAB hab, PQMSG pqmsg);
void DlgNoteDestroyed(HWND hwnd);
}  // namespace pmwin

namespace pmwin {
namespace {

// A request to run a function on a window's thread (RunOnWindowThread); never reaches a
// window procedure.
constexpr ULONG WM_TV_RUN = WM_TV_PRIVATE_FIRST;

void Teardown();

// A thread's anchor block and queue are its own, kept thread-locally: a thread that ends without
// WinDestroyMsgQueue still has its windows destroyed and its waiting senders answered, by this
// record's destructor.
struct ThreadState {
  HAB hab = 0;
  std::shared_ptr<Queue> q;       // the message queue
  std::shared_ptr<Queue> waiter;  // where a thread without a queue waits for answers
  int inSend = 0;
  ~ThreadState() {
    if (q) Teardown();
  }
};

thread_local ThreadState ts;

// The queues by handle, for WinPostQueueMsg. Weak references: the thread owns its queue, and a
// handle whose thread has gone names nothing. Never destroyed, since threads may end after static
// destruction.
std::mutex g_hmqLock;
std::map<HMQ, std::weak_ptr<Queue>>& Hmqs() {
  static auto* m = new std::map<HMQ, std::weak_ptr<Queue>>;
  return *m;
}
std::atomic<uint32_t> g_nextHab{1};
std::atomic<uint32_t> g_nextHmq{1};

// Message times count from the layer's start on the steady clock, so they never step back when
// someone sets the wall clock (a double click compares them).
const auto g_start = std::chrono::steady_clock::now();

std::shared_ptr<Queue> WaitPlace() {
  if (ts.q) return ts.q;
  if (!ts.waiter) ts.waiter = std::make_shared<Queue>();
  return ts.waiter;
}

// A hand-over between two threads that both run costs a few microseconds; going to sleep
// and being woken costs several times that. So a thread that waits for an answer or for its
// next message first watches for it for a short while, when there is more than one processor.
template <typename Ready>
bool SpinFor(const Ready& ready) {
  static const bool worth = std::thread::hardware_concurrency() > 1;
  if (!worth) return ready();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if ((i & 63) == 0 && std::chrono::steady_clock::now() > limit) return ready();
  }
}

// Every wake-up goes through a queue's sequence number rather than a flag: a waiter notes the
// number before it lets the lock go and waits only while it is unchanged, so a message that arrives
// in between is never slept through.
void Reply(SentMsg* s, MRESULT r) {
  // After done is set the sender may return and drop the record: keep what is needed.
  std::shared_ptr<Queue> rq = s->replyTo;
  std::lock_guard<std::mutex> lock(rq->m);
  s->result = r;
  s->done.store(true, std::memory_order_release);
  ++rq->seq;
  rq->cv.notify_all();
}

void Serve(SentMsg* s) {
  ++ts.inSend;
  MRESULT r = CallProc(s->hwnd, s->msg, s->mp1, s->mp2);
  --ts.inSend;
  Reply(s, r);
}

void Teardown() {
  std::shared_ptr<Queue> q = ts.q;
  // Windows go first, each getting its WM_DESTROY on this thread; children after parents,
  // so destroying a parent already takes its children with it.
  for (HWND h : WindowsOfQueue(q.get())) DestroyOnThisThread(h);
  std::deque<SentMsg*> pending;
  {
    std::lock_guard<std::mutex> lock(q->m);
    q->alive = false;
    pending.swap(q->sent);
    q->posted.clear();
  }
  for (SentMsg* s : pending) Reply(s, nullptr);
  {
    std::lock_guard<std::mutex> lock(g_hmqLock);
    Hmqs().erase(q->hmq);
  }
  ts.q.reset();
}

// A range whose first is above its last means everything outside it, as the old platform read it.
// WM_QUIT passes every filter, so a loop that filters still sees the program end. A filter window
// takes its descendants' messages too.
bool MatchFilter(const QMSG& m, HWND filter, ULONG first, ULONG last) {
  if (m.msg == WM_QUIT) return true;
  if (first != 0 || last != 0) {
    if (first <= last ? (m.msg < first || m.msg > last) : (m.msg < first && m.msg > last))
      return false;
  }
  if (filter == 0) return true;
  if (m.hwnd == filter) return true;
  std::lock_guard<std::mutex> lock(TreeLock());
  for (Window* w = LookupLocked(m.hwnd); w && w->parent; w = LookupLocked(w->parent))
    if (w->parent == filter) return true;
  return false;
}

bool PaintWanted(ULONG first, ULONG last) {
  if (first == 0 && last == 0) return true;
  return first <= last ? (WM_PAINT >= first && WM_PAINT <= last)
                       : (WM_PAINT >= first || WM_PAINT <= last);
}

// One step of the loop: serves sent messages, then takes a posted message or a paint.
// Answers true with *out filled, false when there is nothing (and wait is false).
// Sent messages always come first (their senders are blocked), posted ones next, and WM_PAINT last,
// made up from the invalid windows rather than queued, so any number of invalidations costs one
// paint. Without a stop function the wait is for the next message only (a thread's own loop need
// not wake for nothing); with one, it looks at it every interrupt slice.
bool NextMessage(const std::shared_ptr<Queue>& q, PQMSG out, HWND filter, ULONG first,
                 ULONG last, bool remove, bool wait,
                 const std::function<bool()>* stop = nullptr) {
  for (;;) {
    std::unique_lock<std::mutex> lock(q->m);
    if (!q->sent.empty()) {
      SentMsg* s = q->sent.front();
      q->sent.pop_front();
      lock.unlock();
      Serve(s);
      continue;
    }
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!MatchFilter(*it, filter, first, last)) continue;
      *out = *it;
      if (remove) q->posted.erase(it);
      return true;
    }
    uint64_t seen = q->seq.load(std::memory_order_relaxed);
    lock.unlock();
    if (PaintWanted(first, last)) {
      HWND p = NextToPaint(q.get());
      if (p && (filter == 0 || p == filter)) {
        *out = QMSG{};
        out->hwnd = p;
        out->msg = WM_PAINT;
        out->time = NowMs();
        return true;
      }
    }
    if (!wait) return false;
    if (SpinFor([&] { return q->seq.load(std::memory_order_acquire) != seen; })) continue;
    if (stop && (*stop)()) return false;
    lock.lock();
    auto moved = [&] { return q->seq.load(std::memory_order_relaxed) != seen; };
    if (stop) q->cv.wait_for(lock, std::chrono::milliseconds(doscalls::kInterruptSliceMs), moved);
    else q->cv.wait(lock, moved);
  }
}

bool Post(const std::shared_ptr<Queue>& q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QMSG m{};
  m.hwnd = hwnd;
  m.msg = msg;
  m.mp1 = mp1;
  m.mp2 = mp2;
  m.time = NowMs();
  std::lock_guard<std::mutex> lock(q->m);
  if (!q->alive) return false;
  q->posted.push_back(m);
  ++q->seq;
  q->cv.notify_all();
  return true;
}

}  // namespace

std::shared_ptr<Queue> CurrentQueue() { return ts.q; }

void SetError(ERRORID err) { base::SetLastError(err); }

ULONG NowMs() {
  return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - g_start)
                                .count());
}

void Wake(const std::shared_ptr<Queue>& q) {
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->m);
  ++q->seq;
  q->cv.notify_all();
}

MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto w = Lookup(hwnd);
  if (!w) return nullptr;
  if (msg == WM_TV_RUN) {
    (*static_cast<const std::function<void()>*>(mp1))();
    return MRFROMLONG(1);
  }
  PFNWP proc;
  {
    std::lock_guard<std::mutex> lock(TreeLock());
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
}

MRESULT SendMsgImpl(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

bool RunOnWindowThread(HWND hwnd, const std::function<void()>& fn) {
  return SendMsgImpl(hwnd, WM_TV_RUN, MPFROMP(&fn), 0) != nullptr;
}

}  // namespace pmwin

using namespace pmwin;

// One anchor block a thread, asked for again as often as a program likes; numbers are never given
// twice.
HAB WinInitialize(ULONG) {
  return base::GuardedOr<HAB>(0, [&]() -> HAB {
    if (!ts.hab) ts.hab = g_nextHab.fetch_add(1);
    return ts.hab;
  });
}

BOOL WinTerminate(HAB hab) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!hab || hab != ts.hab) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    ts.hab = 0;
    return TRUE;
  });
}

HMQ WinCreateMsgQueue(HAB, LONG) {
  return base::GuardedOr<HMQ>(0, [&]() -> HMQ {
    if (ts.q) {
      SetError(PMERR_MSG_QUEUE_ALREADY_EXISTS);
      return 0;
    }
    auto q = std::make_shared<Queue>();
    q->msgQueue = true;
    q->tid = static_cast<TID>(syscall(SYS_gettid));
    q->hab = WinInitialize(0);
    q->hmq = g_nextHmq.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(g_hmqLock);
      Hmqs()[q->hmq] = q;
    }
    ts.q = q;
    return q->hmq;
  });
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!ts.q || ts.q->hmq != hmq) {
      SetError(PMERR_INVALID_HMQ);
      return FALSE;
    }
    Teardown();
    return TRUE;
  });
}

// For the layer's own threads and the package's: a queue if the thread has none, the one it has
// otherwise.
HMQ WinThreadQueueSetup(void) {
  return base::GuardedOr<HMQ>(0, [&]() -> HMQ {
    WinInitialize(0);
    if (ts.q) return ts.q->hmq;
    return WinCreateMsgQueue(ts.hab, 0);
  });
}

ERRORID WinGetLastError(HAB) { return base::TakeLastError(); }

HAB WinQueryAnchorBlock(HWND hwnd) {
  return base::GuardedOr<HAB>(0, [&]() -> HAB {
    auto w = Lookup(hwnd);
    if (!w) {
      SetError(PMERR_INVALID_HWND);
      return 0;
    }
    return w->queue ? w->queue->hab : ts.hab;
  });
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<Queue> q = ts.q;
    if (!q || !pqmsg) {
      SetError(q ? PMERR_INVALID_PARAMETERS : PMERR_NO_MSG_QUEUE);
      return FALSE;
    }
    NextMessage(q, pqmsg, hwndFilter, msgFirst, msgLast, true, true);
    if (pqmsg->msg == WM_CHAR) TranslateInLoop(hab, pqmsg);
    return pqmsg->msg != WM_QUIT;
  });
}

pmwin::Got pmwin::GetMsgUnless(HAB hab, PQMSG pqmsg, const std::function<bool()>& stop) {
  std::shared_ptr<Queue> q = ts.q;
  if (!q || !pqmsg) {
    SetError(q ? PMERR_INVALID_PARAMETERS : PMERR_NO_MSG_QUEUE);
    return Got::Stopped;
  }
  if (!NextMessage(q, pqmsg, 0, 0, 0, true, true, &stop)) return Got::Stopped;
  if (pqmsg->msg == WM_CHAR) TranslateInLoop(hab, pqmsg);
  return pqmsg->msg == WM_QUIT ? Got::Quit : Got::Msg;
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast,
                ULONG fl) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<Queue> q = ts.q;
    if (!q || !pqmsg) {
      SetError(q ? PMERR_INVALID_PARAMETERS : PMERR_NO_MSG_QUEUE);
      return FALSE;
    }
    if (!NextMessage(q, pqmsg, hwndFilter, msgFirst, msgLast, (fl & PM_REMOVE) != 0, false))
      return FALSE;
    if (pqmsg->msg == WM_CHAR && (fl & PM_REMOVE)) TranslateInLoop(hab, pqmsg);
    return TRUE;
  });
}

// A message for another thread's window (a QMSG a program handed over) is sent to that thread, not
// run here: a window's procedure runs on its own thread only.
MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
  return base::GuardedOr<MRESULT>(nullptr, [&]() -> MRESULT {
    if (!pqmsg || !pqmsg->hwnd) return nullptr;
    auto w = Lookup(pqmsg->hwnd);
    if (!w) return nullptr;
    if (w->queue && w->queue != ts.q)
      return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    return CallProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
  });
}

// A post to window 0 goes to the calling thread's own queue (how WM_QUIT is posted). A post to a
// queue that has gone fails; the message is not kept anywhere.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (msg >= WM_TV_PRIVATE_FIRST && msg <= WM_TV_PRIVATE_LAST) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    std::shared_ptr<Queue> q;
    if (hwnd == 0) {
      q = ts.q;
      if (!q) {
        SetError(PMERR_NO_MSG_QUEUE);
        return FALSE;
      }
    } else {
      auto w = Lookup(hwnd);
      if (!w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
      }
      q = w->queue;
      if (!q) {
        SetError(PMERR_INVALID_PARAMETERS);  // the desktop and object window have no queue
        return FALSE;
      }
    }
    return Post(q, hwnd, msg, mp1, mp2) ? TRUE : FALSE;
  });
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (msg >= WM_TV_PRIVATE_FIRST && msg <= WM_TV_PRIVATE_LAST) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    std::shared_ptr<Queue> q;
    {
      std::lock_guard<std::mutex> lock(g_hmqLock);
      auto it = Hmqs().find(hmq);
      if (it != Hmqs().end()) q = it->second.lock();
    }
    if (!q) {
      SetError(PMERR_INVALID_HMQ);
      return FALSE;
    }
    return Post(q, 0, msg, mp1, mp2) ? TRUE : FALSE;
  });
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return base::GuardedOr<MRESULT>(nullptr, [&]() -> MRESULT {
    // The layer's own requests carry addresses of its own: nobody else may make one up.
    if (msg >= WM_TV_PRIVATE_FIRST && msg <= WM_TV_PRIVATE_LAST) {
      SetError(PMERR_INVALID_PARAMETERS);
      return nullptr;
    }
    // Another program's window on the display takes an icon; nothing else reaches it.
    if (ForeignWindows* f = ForeignFor(hwnd)) {
      if (msg == WM_SETICON) return MRFROMLONG(f->SetForeignIcon(hwnd, HWNDFROMMP(mp1)) ? TRUE : FALSE);
      if (!f->IsWindow(hwnd)) SetError(PMERR_INVALID_HWND);
      return nullptr;
    }
    return SendMsgImpl(hwnd, msg, mp1, mp2);
  });
}

// The record lives on the sender's stack: the sender does not return before it is answered, and a
// queue that ends answers every record it holds, so the wait needs no time limit. The reference to
// the window is dropped before the wait, so a window destroyed meanwhile is freed on time.
MRESULT pmwin::SendMsgImpl(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto w = Lookup(hwnd);
  if (!w) {
    SetError(PMERR_INVALID_HWND);
    return nullptr;
  }
  std::shared_ptr<Queue> target = w->queue;
  w.reset();
  if (!target || target == ts.q) return CallProc(hwnd, msg, mp1, mp2);

  std::shared_ptr<Queue> me = WaitPlace();
  SentMsg s;
  s.hwnd = hwnd;
  s.msg = msg;
  s.mp1 = mp1;
  s.mp2 = mp2;
  s.replyTo = me;
  {
    std::lock_guard<std::mutex> lock(target->m);
    if (!target->alive) return nullptr;
    target->sent.push_back(&s);
    ++target->seq;
    target->cv.notify_all();
  }
  uint64_t seen = me->seq.load(std::memory_order_acquire);
  SpinFor([&] {
    return s.done.load(std::memory_order_acquire) ||
           me->seq.load(std::memory_order_acquire) != seen;
  });
  std::unique_lock<std::mutex> lock(me->m);
  while (!s.done.load(std::memory_order_relaxed)) {
    if (!me->sent.empty()) {
      SentMsg* in = me->sent.front();
      me->sent.pop_front();
      lock.unlock();
      Serve(in);
      lock.lock();
      continue;
    }
    me->cv.wait(lock);
  }
  return s.result;
}

BOOL WinInSendMsg(HAB) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
   return ts.inSend > 0 ? TRUE : FALSE; 
  });
}

// What a window does with what its procedure leaves. WM_CLOSE that nobody answered ends the
// thread's loop: a frame hands it to its client, which may ask first, and a program's main
// window closing ends the program; a dialog answers it itself (WinDefDlgProc).
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return base::GuardedOr<MRESULT>(nullptr, [&]() -> MRESULT {
    switch (msg) {
      case WM_QUERYWINDOWPARAMS:
      case WM_SETWINDOWPARAMS:
        return DefWindowParams(hwnd, msg, static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1)));
      case WM_PAINT: {
        // Nothing to draw: the window counts as painted.
        WinValidateRect(hwnd, nullptr, FALSE);
        return nullptr;
      }
      case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return nullptr;
      case WM_CHAR: {
        // Keys a window does not use go to its owner.
        HWND owner = WinQueryWindow(hwnd, QW_OWNER);
        return owner ? WinSendMsg(owner, msg, mp1, mp2) : nullptr;
      }
      case WM_QUERYICON:
        return nullptr;
      case WM_TV_WHEEL: {
        // The wheel a window does not use scrolls what it lies in; a frame passes it no further.
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        if (parent && parent != HWND_DESKTOP && parent != HWND_OBJECT)
          return WinSendMsg(parent, msg, mp1, mp2);
        return nullptr;
      }
      default:
        (void)mp2;
        return nullptr;
    }
  });
}
