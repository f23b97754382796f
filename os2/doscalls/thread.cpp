// Threads of the stand-in platform: ids, creation, suspend, resume and kill.
//
// Every thread the layer knows has an entry in one table, found by its small id.
//
// Suspend holds a thread only where it keeps nothing another thread needs (see
// safepoint.h for the hold points and how a thread knows it is at one). DosSuspendThread
// raises the nesting count and sends the thread the suspend signal once; the handler holds
// the thread on a futex right there when that is safe, or notes the suspend for the next
// hold point. Either way the thread runs no more of its REXX program until the count falls
// to 0 again. The signal restarts the system call it interrupts, so a suspend never changes
// what the suspended code gets from the system.
//
// Kill never cancels a thread: it sets the thread's interrupt flag and sends the interrupt
// signal, so the layer's waits return ERROR_INTERRUPT, and the handler asks the REXX
// interpreter to halt the program running on that thread, which then stops at its next
// clause and unwinds normally.
#include <linux/futex.h>
#include <pthread.h>
#include <ucontext.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <mutex>
#include <unordered_map>

#define INCL_RXARI
#include <rexxsaa.h>

#include "base/errors.h"
#include "base/futex.h"
#include "base/syscalls.h"
#include "doscalls/interrupt.h"
#include "doscalls/safepoint.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "tv/threads.h"

using base::ErrorFromErrno;
using base::Failed;
using base::FutexWait;
using base::FutexWake;
using base::Guarded;
using base::Sys;
using doscalls::EndHalt;
using doscalls::Place;

namespace doscalls {
namespace {

struct Table {
  std::mutex mu;
  std::unordered_map<TID, std::shared_ptr<ThreadEntry>> live;
  TID next = 2;
  // False when the signal handlers could not be installed: the layer's signals would then
  // end the process (their default action), so none is ever sent.
  bool handlers = false;
};

// Read by the signal handlers, so initial-exec: a plain load, never a lazy allocation.
thread_local ThreadEntry* tls_entry __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local volatile sig_atomic_t tls_rexx __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<ThreadEntry*> g_main_entry{nullptr};

void OnSuspend(int, siginfo_t*, void*);
void OnInterrupt(int);

bool Install(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*), int flags) {
  struct sigaction sa {};
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO | flags;
  } else {
    sa.sa_handler = handler;
    sa.sa_flags = flags;
  }
  sigemptyset(&sa.sa_mask);
  return Sys().sigaction(sig, &sa, nullptr) == 0;
}

// Never destroyed: threads may still run while the process exits.
Table& T() {
  static Table* table = [] {
    auto* t = new Table;
    auto main = std::make_shared<ThreadEntry>();
    main->id = 1;
    main->ktid = getpid();
    main->started = 1;
    g_main_entry = main.get();
    t->live[1] = main;
    // A suspend restarts what it interrupts: the suspended code gets the same answers from
    // the system as without it. A kill must break a blocked call instead.
    t->handlers = Install(SuspendSignal(), nullptr, OnSuspend, SA_RESTART) &&
                  Install(InterruptSignal(), OnInterrupt, nullptr, 0);
    return t;
  }();
  return *table;
}

void SetState(ThreadEntry& e, int32_t state) {
  e.state.store(state);
  FutexWake(&e.state);
}

// Holds the calling thread while its suspend count is above 0 and it has not been killed.
// It marks itself held, and running again only as it leaves; a suspend that comes as it
// leaves (after a resume) keeps it here. So a suspender that sees the mark knows the thread
// runs nothing more until resumed.
void Park(ThreadEntry& e) {
  if (e.state.load() != kHeld) SetState(e, kHeld);
  for (;;) {
    // Read the word before the conditions: a resume or kill after this changes it, so the
    // wait below cannot miss them.
    int32_t seen = e.wake.load();
    if (e.suspend.load() <= 0 || e.killed.load()) {
      e.state.store(kRunning);
      // Suspended again since the look above: the suspender may have seen the old mark.
      if (e.suspend.load() > 0 && !e.killed.load()) {
        SetState(e, kHeld);
        continue;
      }
      FutexWake(&e.state);
      return;
    }
    FutexWait(&e.wake, seen, -1);
  }
}

void Wake(ThreadEntry& e) {
  e.wake.fetch_add(1);
  FutexWake(&e.wake);
}

// The calling thread's entry, from a signal handler too: the main thread may not have
// looked its entry up yet.
ThreadEntry* HeldEntry() {
  ThreadEntry* e = tls_entry;
  if (!e && KernelTid() == getpid()) e = g_main_entry.load();
  return e;
}

bool Suspended(const ThreadEntry& e) { return e.suspend.load() > 0 && !e.killed.load(); }

uintptr_t InterruptedPc(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return uintptr_t(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;  // unknown: never taken for the interpreter's own code
#endif
}

void OnSuspend(int, siginfo_t*, void* context) {
  int saved = errno;
  ThreadEntry* e = HeldEntry();
  ThreadPlace& p = Place();
  // Already held (the signal of a suspend that came just as a resume let it go): nothing to do.
  if (e && Suspended(*e) && !p.ending && e->state.load() != kHeld) {
    bool clear = !p.critical && !p.rlocks;
    if (p.waiting && clear) {
      Park(*e);  // in a wait of the layer, which keeps nothing
    } else if (clear && !p.frame && !p.top && ImportsTracked() && InInterpreter(InterruptedPc(context))) {
      Park(*e);  // between the interpreter's own instructions, in no outside call
    } else {
      p.pending = 1;
      // In a package call, a lock of the layer or the interpreter, or an outside call of
      // the interpreter: each ends in a hold point before the program goes on, so the
      // suspend has taken effect. Elsewhere (the host's own code, another package) the
      // suspender waits for the hold itself.
      if (p.frame || p.critical || p.rlocks || p.top) {
        int32_t running = kRunning;
        if (e->state.compare_exchange_strong(running, kNoted)) FutexWake(&e->state);
      }
    }
  }
  errno = saved;
}

void OnInterrupt(int) {
  int saved = errno;
  // Only a thread whose interpreter is set up: RexxSetHalt then merely sets a flag that the
  // interpreter tests before each clause.
  if (tls_rexx) RexxSetHalt(0, 0);
  errno = saved;
}

// Whether a thread of this process sleeps in the kernel (a read, a wait for a child): the
// state letter of its stat line is S.
bool SleepsInKernel(pid_t ktid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(ktid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* paren = std::strrchr(buf, ')');  // the name may hold anything but ends here
  return paren && paren[1] == ' ' && paren[2] == 'S';
}

int SignalThread(pid_t ktid, int sig) {
  return int(syscall(SYS_tgkill, getpid(), ktid, sig));
}

TID NextId(Table& t) {
  for (;;) {
    TID id = t.next++;
    if (t.next < 2) t.next = 2;  // wrapped: 0 is "the calling thread", 1 the main thread
    if (id >= 2 && t.live.find(id) == t.live.end()) return id;
  }
}

struct Start {
  std::shared_ptr<ThreadEntry> entry;
};

void* ThreadMain(void* arg) {
  std::shared_ptr<ThreadEntry> e = std::move(static_cast<Start*>(arg)->entry);
  delete static_cast<Start*>(arg);
  tls_entry = e.get();
  std::atomic<bool>* flag = &ThisThreadInterruptFlag();
  {
    // Until now the thread could only be marked: suspended, killed or given a priority.
    ThreadsLock lock;
    e->interrupt = flag;
    e->ktid = KernelTid();
    if (e->killed.load()) flag->store(true, std::memory_order_release);
    e->started.store(1);
  }
  FutexWake(&e->started);
  if (e->suspend.load() > 0) Park(*e);  // CREATE_SUSPENDED, or suspended before it began
  try {
    e->fn(e->param);
  } catch (...) {
    // The procedure is the old platform's plain function: nothing may unwind past it.
  }
  {
    ThreadsLock lock;
    Place().ending = 1;  // nothing more to hold: a suspend now waits for the end
    T().live.erase(e->id);
    tls_rexx = 0;
    tls_entry = nullptr;
    SetState(*e, kGone);
  }
  return nullptr;
}

// Threads the layer did not start, seen calling it: they get an id, dropped at their end.
struct Adopted {
  TID id = 0;
  ~Adopted() {
    if (!id) return;
    ThreadsLock lock;
    Place().ending = 1;
    if (tls_entry) SetState(*tls_entry, kGone);  // a suspend waiting for it answers so
    T().live.erase(id);
    tls_entry = nullptr;
  }
};
thread_local Adopted tls_adopted;

}  // namespace

int SuspendSignal() { return SIGRTMIN + 3; }

pid_t KernelTid() { return pid_t(syscall(SYS_gettid)); }

void HoldPoint() {
  ThreadPlace& p = Place();
  if (!p.pending || p.frame || p.critical || p.rlocks || p.top || p.ending) return;
  p.pending = 0;
  ThreadEntry* e = HeldEntry();
  if (e && Suspended(*e)) Park(*e);
}

InWait::InWait() {
  ThreadPlace& p = Place();
  // A suspend noted just before the wait began holds the thread here, before it waits.
  if (p.pending && !p.critical && !p.rlocks) {
    p.pending = 0;
    ThreadEntry* e = HeldEntry();
    if (e && Suspended(*e)) Park(*e);
  }
  ++p.waiting;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

InWait::~InWait() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  --Place().waiting;
}

namespace {

// The brackets a suspend waits out: the count goes up before what it guards, as the signal
// handler sees it, and the thread is held, if a suspend came meanwhile, once it is back to 0.
void EnterBracket(uint32_t& count) {
  ++count;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void LeaveBracket(uint32_t& count) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--count == 0) HoldPoint();
}

}  // namespace

}  // namespace doscalls

namespace os2 {

NoSuspend::NoSuspend() { doscalls::EnterBracket(Place().critical); }
NoSuspend::~NoSuspend() { doscalls::LeaveBracket(Place().critical); }

PackageCall::PackageCall() {
  doscalls::MarkInterpreterThread();
  doscalls::EnterBracket(Place().frame);
}
PackageCall::~PackageCall() {
  doscalls::LeaveBracket(Place().frame);
  // A halt signal that came during the call goes to the interpreter now, which raises the
  // halt at its next clause; a wait after that (in the program's halt handler) waits as usual.
  if (Place().frame == 0) EndHalt();
}

}  // namespace os2

namespace doscalls {

ThreadsLock::ThreadsLock() {
  Table& t = T();
  ++Place().critical;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t.mu.lock();
}

ThreadsLock::~ThreadsLock() {
  T().mu.unlock();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--Place().critical == 0) HoldPoint();
}

ThreadEntry* FindThreadLocked(TID tid) {
  Table& t = T();
  auto it = t.live.find(tid);
  return it == t.live.end() ? nullptr : it->second.get();
}

std::shared_ptr<ThreadEntry> FindThread(TID tid) {
  ThreadsLock lock;
  Table& t = T();
  auto it = t.live.find(tid);
  return it == t.live.end() ? nullptr : it->second;
}

void WaitStarted(ThreadEntry& e) {
  while (e.started.load() == 0) FutexWait(&e.started, 0, 10);
}

std::shared_ptr<ThreadEntry> CurrentThread() {
  Table& t = T();
  if (ThreadEntry* e = tls_entry) return FindThread(e->id);
  ThreadsLock lock;
  if (KernelTid() == getpid()) {
    std::shared_ptr<ThreadEntry> main = t.live[1];
    if (!main->interrupt) main->interrupt = &ThisThreadInterruptFlag();
    tls_entry = main.get();
    return main;
  }
  auto e = std::make_shared<ThreadEntry>();
  e->id = NextId(t);
  e->ktid = KernelTid();
  e->interrupt = &ThisThreadInterruptFlag();
  e->started = 1;
  t.live[e->id] = e;
  tls_adopted.id = e->id;
  tls_entry = e.get();
  return e;
}

}  // namespace doscalls

using namespace doscalls;

static APIRET CreateThread(PTID ptid, PFNTHREAD fn, ULONG param, ULONG flags, ULONG cbStack) {
  if (!ptid || !fn) return ERROR_INVALID_PARAMETER;
  // The interpreter's outside calls are bracketed from the process's first thread on, before
  // any thread can be suspended in the middle of one. Later would be unsound: a lock of the
  // interpreter taken before the brackets is not counted (a thread held with it would stop
  // every thread that reads a program), and a call under way then does not count either. Now
  // the thread in the interpreter is this one, inside a package call, which the interpreter
  // makes without any lock of its own (a host's own REXX threads aside). A process that starts no thread never
  // pays for them.
  TrackImports();
  Table& t = T();
  if (!t.handlers) return ERROR_INVALID_PARAMETER;  // it could be neither held nor killed
  auto e = std::make_shared<ThreadEntry>();
  e->created = true;
  e->fn = fn;
  e->param = param;
  if (flags & CREATE_SUSPENDED) e->suspend = 1;
  // Owned here until the thread takes it, so running out of memory anywhere below leaves
  // nothing behind.
  std::unique_ptr<Start> start(new Start{e});
  {
    ThreadsLock lock;
    e->id = NextId(t);
    t.live[e->id] = e;
  }

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t deflt = 0;
  pthread_attr_getstacksize(&attr, &deflt);
  if (cbStack > deflt) pthread_attr_setstacksize(&attr, cbStack);
  pthread_t pt;
  int err = pthread_create(&pt, &attr, ThreadMain, start.get());
  pthread_attr_destroy(&attr);
  if (err == 0) start.release();  // the thread deletes it
  if (err != 0) {
    ThreadsLock lock;
    t.live.erase(e->id);
    return ErrorFromErrno(Failed::kThread, err);
  }
  // No waiting for the thread to run: until it does, suspend and kill only mark its entry,
  // and it looks at the marks before it calls fn.
  *ptid = e->id;
  return NO_ERROR;
}

APIRET DosCreateThread(PTID ptid, PFNTHREAD fn, ULONG param, ULONG flags, ULONG cbStack) {
  return Guarded([&] { return CreateThread(ptid, fn, param, flags, cbStack); });
}

APIRET DosSuspendThread(TID tid) {
  return base::Guarded([&]() -> APIRET {
    if (tid == 0) return ERROR_INVALID_THREADID;
    TrackImports();  // normally done at the first thread's start; a no-op then
    std::shared_ptr<ThreadEntry> e;
    {
      ThreadsLock lock;
      ThreadEntry* found = FindThreadLocked(tid);
      if (!found || found->ktid.load() == KernelTid()) return ERROR_INVALID_THREADID;
      if (!T().handlers) return ERROR_INVALID_PARAMETER;  // the signal would end the process
      e = T().live[tid];
      bool first = e->suspend.fetch_add(1) == 0;
      // Not started yet: it looks at the count before it runs anything.
      if (!e->started.load()) return NO_ERROR;
      if (first) SignalThread(e->ktid, SuspendSignal());
    }
    // Answer once the thread is held, so that "suspended" is true when the caller hears it.
    // A thread whose hold is noted but that sleeps in the kernel meanwhile (a read of a FIFO,
    // a long external command) is answered for at once: it holds as soon as that call
    // returns, before it runs more of its program. A thread that ends meanwhile was never
    // suspended; one resumed or killed meanwhile ends the wait, and one in code of no one's
    // (the host's own, another package) is answered for after 5 s: its hold still comes at
    // its next hold point.
    for (int waited = 0; waited < 5000; waited += 10) {
      int32_t state = e->state.load();
      if (state == kGone) return ERROR_INVALID_THREADID;
      if (state == kHeld || !Suspended(*e)) break;
      if (state == kNoted && SleepsInKernel(e->ktid.load())) break;
      // Neither held nor noted: the signal came where the thread could not be told safe (a
      // leaf call of the C library, which is not bracketed). The next one most likely finds
      // it in the interpreter's own code; one that sleeps in the kernel is left alone.
      if (waited > 0 && state == kRunning && !SleepsInKernel(e->ktid.load()))
        SignalThread(e->ktid, SuspendSignal());
      FutexWait(&e->state, state, 10);
    }
    return NO_ERROR;
  });
}

APIRET DosResumeThread(TID tid) {
  return base::Guarded([&]() -> APIRET {
    if (tid == 0) return ERROR_INVALID_THREADID;
    ThreadsLock lock;
    ThreadEntry* e = FindThreadLocked(tid);
    if (!e || e->ktid.load() == KernelTid()) return ERROR_INVALID_THREADID;
    int32_t n = e->suspend.load();
    if (n <= 0) return ERROR_NOT_FROZEN;
    if (e->suspend.fetch_sub(1) == 1) {
      // A noted suspend that never reached its hold point is simply over; the next suspend
      // waits for a hold of its own. A held thread marks itself running as it leaves.
      int32_t noted = kNoted;
      e->state.compare_exchange_strong(noted, kRunning);
      Wake(*e);
    }
    return NO_ERROR;
  });
}

APIRET DosKillThread(TID tid) {
  return base::Guarded([&]() -> APIRET {
    if (tid == 0) return ERROR_INVALID_THREADID;
    ThreadsLock lock;
    ThreadEntry* e = FindThreadLocked(tid);
    if (!e) return ERROR_INVALID_THREADID;
    if (!e->created) return ERROR_BUSY;
    if (!T().handlers) return ERROR_INVALID_PARAMETER;  // the signal would end the process
    e->killed.store(true);
    Wake(*e);  // a suspended thread must run again to end
    if (e->started.load()) {
      e->interrupt->store(true, std::memory_order_release);
      SignalThread(e->ktid, InterruptSignal());
    }
    return NO_ERROR;
  });
}

void DosRexxThread(BOOL32 on) {
  if (!on) {
    tls_rexx = 0;
    Place().ending = 1;  // its program is over: a suspend now waits for the thread's end
    return;
  }
  T();  // the handlers are in place before anyone can kill this thread
  tls_rexx = 1;
  MarkInterpreterThread();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Killed before the program began: the halt waits in the interpreter for its first clause.
  if (tls_entry && tls_entry->killed.load()) RexxSetHalt(0, 0);
  HoldPoint();  // suspended while it was setting up: held before the program's first clause
}
