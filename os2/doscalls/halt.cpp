// Halts the REXX interpreter is asked for by a signal: Ctrl-C (SIGINT), SIGTERM, SIGHUP.
//
// The interpreter catches these itself: its handler marks the thread the signal landed on,
// and the program halts at its next clause. A thread that is inside a wait of ours at that
// moment would only reach that clause once the wait is over (minutes, or never), so we put
// a handler of our own in front of the interpreter's: it notes the halt for the thread's
// package call under way, and the interpreter's handler gets the signal as that call ends. Every wait of the layer looks at InterruptPending() at least every
// kInterruptSliceMs and answers ERROR_INTERRUPT (or its own time-out answer), so the call
// returns and the halt is raised.
//
// The note lives only as long as the package call that was under way when the signal came:
// the interpreter raises the halt right after that call, and a wait in the program's halt
// handler must then wait as usual. A signal that comes while no call is under way goes to
// the interpreter's handler at once, as if we were not there.
//
// The interpreter installs its handlers again each time it starts a program (each
// sub-procedure thread does): those calls reach us through its table of imports
// (ChainHaltHandler) and only replace the handler we call; without the imports routed, every
// wait puts ours in front again when it starts and at each slice.
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "doscalls/interrupt.h"
#include "doscalls/safepoint.h"
#include "doscalls/thread_table.h"

namespace doscalls {
namespace {

constexpr int kHaltSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = 3;

int Slot(int sig) {
  for (int i = 0; i < kCount; ++i)
    if (kHaltSignals[i] == sig) return i;
  return -1;
}

// The handler we call behind ours. A record is not changed while published, and a new one
// goes to the next of a few static places, so a handler running on another thread while a
// new one is put in place reads a whole record. (The interpreter has two handlers at most.)
struct Chain {
  void* fn;
  int flags;
};
constexpr int kRecords = 8;
Chain g_records[kCount][kRecords];
int g_next_record[kCount];  // under InstallLock
std::atomic<const Chain*> g_chain[kCount];
// Whether ours is the installed handler of the signal.
std::atomic<bool> g_hooked[kCount];

// Read and written by the handler, so initial-exec: plain loads and stores.
thread_local volatile sig_atomic_t tls_halt __attribute__((tls_model("initial-exec"))) = 0;
// The first halt signal of the call under way, passed on to the interpreter as it ends.
thread_local volatile sig_atomic_t tls_deferred __attribute__((tls_model("initial-exec"))) = 0;
// Set while that signal is sent again: it goes straight to the interpreter's handler.
thread_local volatile sig_atomic_t tls_forward __attribute__((tls_model("initial-exec"))) = 0;
// Set once the thread has called the package or runs a sub-procedure's program: the
// interpreter's handler knows it.
thread_local volatile sig_atomic_t tls_interpreter __attribute__((tls_model("initial-exec"))) = 0;

void CallChain(int sig, siginfo_t* info, void* context) {
  int i = Slot(sig);
  const Chain* c = i < 0 ? nullptr : g_chain[i].load(std::memory_order_acquire);
  if (!c || !c->fn) return;
  if (c->flags & SA_SIGINFO)
    reinterpret_cast<void (*)(int, siginfo_t*, void*)>(c->fn)(sig, info, context);
  else
    reinterpret_cast<void (*)(int)>(c->fn)(sig);
}

// During a package call the interpreter's handler is not called at once: one of its
// handlers (the hang-up one it installs with a second program) leaves by a long jump, which
// would skip the call's own clean-up (locks, counts, the waits' brackets). It gets the
// signal as the call ends, with nothing of ours left on the stack.
void OnHalt(int sig, siginfo_t* info, void* context) {
  int saved = errno;
  if (tls_forward) {
    tls_forward = 0;
    errno = saved;
    CallChain(sig, info, context);
    return;
  }
  if (Place().frame) {
    tls_halt = 1;
    if (!tls_deferred) tls_deferred = sig;
    errno = saved;
    return;
  }
  if (!tls_interpreter && pid_t(syscall(SYS_gettid)) != getpid()) {
    // A thread that runs no REXX, one a library started (the font map loads its fonts on
    // threads of its own, which start with the mask of whoever made them): the interpreter's
    // handler finds nothing of its own here and crashes. This thread takes no halt signal
    // again (its mask as it leaves the handler), and the signal goes to the process anew,
    // so the kernel gives it to a thread that takes it.
    if (context) {
      sigset_t* mask = &static_cast<ucontext_t*>(context)->uc_sigmask;
      for (int s : kHaltSignals) sigaddset(mask, s);
    }
    kill(getpid(), sig);
    errno = saved;
    return;
  }
  errno = saved;
  CallChain(sig, info, context);
}

bool IsOurs(const struct sigaction& sa) {
  return (sa.sa_flags & SA_SIGINFO) && sa.sa_sigaction == OnHalt;
}

bool IsHandler(const struct sigaction& sa) {
  if (sa.sa_flags & SA_SIGINFO) return sa.sa_sigaction != nullptr;
  return sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN;
}

std::mutex& InstallLock() {
  static auto* m = new std::mutex;  // never destroyed: waits may run while the process exits
  return *m;
}

// Publishes the handler to call, reusing the record when it is the same one again (the
// interpreter installs the same handler for every program it starts).
void SetChain(int i, const struct sigaction& theirs) {
  void* fn = (theirs.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(theirs.sa_sigaction)
                                           : reinterpret_cast<void*>(theirs.sa_handler);
  int flags = theirs.sa_flags & SA_SIGINFO;
  const Chain* now = g_chain[i].load(std::memory_order_acquire);
  if (now && now->fn == fn && now->flags == flags) return;
  Chain* c = &g_records[i][g_next_record[i]];
  g_next_record[i] = (g_next_record[i] + 1) % kRecords;
  *c = Chain{fn, flags};
  g_chain[i].store(c, std::memory_order_release);
}

// Ours, in front of `theirs`: with their flags (a restarted system call stays restarted) and
// their mask, plus the suspend signal, so no thread is held inside their handler.
bool InstallOurs(int sig, const struct sigaction& theirs) {
  struct sigaction ours = theirs;
  ours.sa_sigaction = OnHalt;
  ours.sa_flags = (theirs.sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
  sigaddset(&ours.sa_mask, SuspendSignal());
  return sigaction(sig, &ours, nullptr) == 0;
}

}  // namespace

bool HaltPending() { return tls_halt != 0; }

void MarkInterpreterThread() { tls_interpreter = 1; }

void EndHalt() {
  tls_halt = 0;
  int sig = tls_deferred;
  if (!sig) return;
  tls_deferred = 0;
  tls_forward = 1;
  // Sent to this thread alone, it is handled before the call below returns.
  syscall(SYS_tgkill, getpid(), KernelTid(), sig);
  tls_forward = 0;
}

}  // namespace doscalls

namespace os2 {

void WatchHalts() {
  for (int i = 0; i < doscalls::kCount; ++i) {
    struct sigaction cur;
    if (sigaction(doscalls::kHaltSignals[i], nullptr, &cur) != 0) continue;
    if (doscalls::IsOurs(cur)) continue;
    // No handler (the signal ends the process, or is ignored): no halt comes of it.
    if (!doscalls::IsHandler(cur)) {
      doscalls::g_hooked[i] = false;
      continue;
    }
    std::lock_guard<std::mutex> lock(doscalls::InstallLock());
    if (sigaction(doscalls::kHaltSignals[i], nullptr, &cur) != 0 || doscalls::IsOurs(cur) ||
        !doscalls::IsHandler(cur))
      continue;
    doscalls::SetChain(i, cur);
    doscalls::g_hooked[i] = doscalls::InstallOurs(doscalls::kHaltSignals[i], cur);
  }
}

}  // namespace os2

namespace doscalls {

bool ChainHaltHandler(int sig, const struct sigaction* act, struct sigaction* old,
                      int (*real)(int, const struct sigaction*, struct sigaction*), int* rc) {
  int i = Slot(sig);
  if (i < 0 || !act || !IsHandler(*act) || !g_hooked[i].load()) return false;
  std::lock_guard<std::mutex> lock(InstallLock());
  struct sigaction cur;
  if (real(sig, nullptr, &cur) != 0 || !IsOurs(cur)) return false;
  if (old) {
    // The caller learns of the handler it would have replaced: the one behind ours.
    *old = cur;
    const Chain* c = g_chain[i].load(std::memory_order_acquire);
    old->sa_flags = cur.sa_flags & ~SA_SIGINFO;
    old->sa_handler = SIG_DFL;
    if (c && (c->flags & SA_SIGINFO)) {
      old->sa_flags |= SA_SIGINFO;
      old->sa_sigaction = reinterpret_cast<void (*)(int, siginfo_t*, void*)>(c->fn);
    } else if (c) {
      old->sa_handler = reinterpret_cast<void (*)(int)>(c->fn);
    }
  }
  SetChain(i, *act);
  struct sigaction ours = *act;
  ours.sa_sigaction = OnHalt;
  ours.sa_flags = (act->sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
  sigaddset(&ours.sa_mask, SuspendSignal());
  *rc = real(sig, &ours, nullptr);
  return true;
}

std::thread StartHelperThread(std::function<void()> body) {
  sigset_t set, old;
  sigemptyset(&set);
  for (int sig : kHaltSignals) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  // A new thread starts with its creator's mask.
  std::thread t;
  try {
    t = std::thread(std::move(body));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

}  // namespace doscalls
