// Threads of the stand-in platform: ids, creation, suspend, resume and kill.
//
// Every thread the layer knows has an entry in one table, found by its small id. Suspend
// and resume work through a signal of the layer's own: its handler holds the thread on a
// futex until the nesting count falls to 0. Kill never cancels a thread: it sets the
// thread's interrupt flag and sends the interrupt signal, so the layer's waits return
// ERROR_INTERRUPT, and the handler asks the REXX interpreter to halt the program running
// on that thread, which then stops at its next clause and unwinds normally.
#include <link.h>
#include <pthread.h>
#include <ucontext.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <mutex>
#include <unordered_map>

#define INCL_RXARI
#include <rexxsaa.h>

#include "base/errors.h"
#include "doscalls/interrupt.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "tv/threads.h"

namespace os2 {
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
thread_local volatile sig_atomic_t tls_parking __attribute__((tls_model("initial-exec"))) = 0;
thread_local volatile sig_atomic_t tls_layer_wait __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<ThreadEntry*> g_main_entry{nullptr};

// Code in which a thread may hold a lock that every thread needs (the allocator, stdio, the
// dynamic loader, the unwinder). A thread is never held there: the suspend signal is sent
// again every millisecond until it arrives elsewhere, or in one of the layer's own waits.
struct Range {
  uintptr_t lo, hi;
};
Range g_unsafe[16];
int g_unsafe_count = 0;
// Writable data of the REXX interpreter and of this layer, where their static mutexes live.
// The interpreter keeps one such mutex while it translates a program; a thread held with it
// would stop every other thread that starts or interprets a program.
Range g_locks[8];
int g_locks_count = 0;

bool IsLibrary(const char* base, const char* prefix) {
  return std::strncmp(base, prefix, std::strlen(prefix)) == 0;
}

int NoteRanges(struct dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name ? info->dlpi_name : "";
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  bool unsafe = IsLibrary(base, "libc.so") || IsLibrary(base, "ld-linux") ||
                IsLibrary(base, "libasan") || IsLibrary(base, "libubsan") ||
                IsLibrary(base, "libgcc_s") || IsLibrary(base, "libstdc++");
  bool ours = false;
  auto here = reinterpret_cast<uintptr_t>(&NoteRanges);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD && here >= lo && here < lo + ph.p_memsz) ours = true;
  }
  bool locks = ours || IsLibrary(base, "libregina");
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    Range r{info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
    if (unsafe && (ph.p_flags & PF_X) && g_unsafe_count < 16) g_unsafe[g_unsafe_count++] = r;
    if (locks && (ph.p_flags & PF_W) && g_locks_count < 8) g_locks[g_locks_count++] = r;
  }
  return 0;
}

bool Unsafe(uintptr_t pc) {
  for (int i = 0; i < g_unsafe_count; ++i)
    if (pc >= g_unsafe[i].lo && pc < g_unsafe[i].hi) return true;
  return false;
}

// Whether the thread holds a mutex of the interpreter's or the layer's static data. The C
// library keeps a locked mutex as a 40-byte record: the lock word (1 or 2), the recursion
// count, the owner's kernel id, the number of users and the kind. A record that looks
// locked by this thread is taken for one; a stray match only delays the hold until the
// next signal, where the thread has moved on.
__attribute__((no_sanitize("address", "undefined"))) bool HoldsStaticLock(pid_t tid) {
  for (int i = 0; i < g_locks_count; ++i) {
    uintptr_t p = (g_locks[i].lo + 7) & ~uintptr_t(7);
    for (; p + 40 <= g_locks[i].hi; p += 8) {
      const volatile int* w = reinterpret_cast<const volatile int*>(p);
      if (w[2] != tid || (w[0] != 1 && w[0] != 2)) continue;
      unsigned count = unsigned(w[1]), users = unsigned(w[3]), kind = unsigned(w[4]);
      if (count < 0x10000 && users >= 1 && users < 0x10000 && kind < 4) return true;
    }
  }
  return false;
}

void OnSuspend(int, siginfo_t*, void*);
void OnInterrupt(int);

bool Install(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*)) {
  struct sigaction sa {};
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
  }
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocked wait must come back with EINTR.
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
    dl_iterate_phdr(NoteRanges, nullptr);
    t->handlers = Install(SuspendSignal(), nullptr, OnSuspend) &&
                  Install(InterruptSignal(), OnInterrupt, nullptr);
    return t;
  }();
  return *table;
}

// Holds the calling thread while its suspend count is above 0 and it has not been killed.
void Park(ThreadEntry& e) {
  for (;;) {
    // Read the word before the conditions: a resume or kill after this changes it, so the
    // wait below cannot miss them.
    int32_t seen = e.wake.load();
    if (e.suspend.load() <= 0 || e.killed.load()) break;
    if (e.parked.exchange(1) == 0) FutexWake(&e.parked);
    FutexWait(&e.wake, seen, -1);
  }
  e.parked.store(0);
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

// Holds the calling thread, which holds no lock another thread needs, until it is resumed
// or killed.
void HoldHere(ThreadEntry& e) {
  tls_parking = 1;
  if (e.poke_timer >= 0) {  // held now: no more pokes
    struct itimerspec off {};
    syscall(SYS_timer_settime, e.poke_timer, 0, &off, nullptr);
  }
  Park(e);
  tls_parking = 0;
}

void OnSuspend(int, siginfo_t*, void* context) {
  int saved = errno;
  ThreadEntry* e = HeldEntry();
#ifdef REG_RIP
  uintptr_t pc = uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  uintptr_t pc = 0;  // no program counter to look at: held wherever it is
  (void)context;
#endif
  if (e && !tls_parking && (tls_layer_wait || !Unsafe(pc)) && !HoldsStaticLock(e->ktid.load()))
    HoldHere(*e);
  errno = saved;
}

void OnInterrupt(int) {
  int saved = errno;
  // Only a thread whose interpreter is set up: RexxSetHalt then merely sets a flag that the
  // interpreter tests before each clause.
  if (tls_rexx) RexxSetHalt(0, 0);
  errno = saved;
}

int SignalThread(pid_t ktid, int sig) {
  return int(syscall(SYS_tgkill, getpid(), ktid, sig));
}

// Sends the suspend signal now and every millisecond after, until the thread is held.
// False when no timer could be made: the suspender then sends the signal again itself.
bool StartPokes(ThreadEntry& e) {
  SignalThread(e.ktid, SuspendSignal());
  struct sigevent ev {};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = SuspendSignal();
  ev._sigev_un._tid = e.ktid;
  int id = -1;
  if (Sys().timer_create(CLOCK_MONOTONIC, &ev, &id) != 0) return false;
  struct itimerspec every {};
  every.it_value.tv_nsec = 1000000;
  every.it_interval.tv_nsec = 1000000;
  if (syscall(SYS_timer_settime, id, 0, &every, nullptr) != 0) {
    syscall(SYS_timer_delete, id);
    return false;
  }
  e.poke_timer = id;
  return true;
}

void StopPokes(ThreadEntry& e) {
  if (e.poke_timer < 0) return;
  syscall(SYS_timer_delete, e.poke_timer);
  e.poke_timer = -1;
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
    StopPokes(*e);
    T().live.erase(e->id);
    tls_rexx = 0;
    tls_entry = nullptr;
  }
  return nullptr;
}

// Threads the layer did not start, seen calling it: they get an id, dropped at their end.
struct Adopted {
  TID id = 0;
  ~Adopted() {
    if (!id) return;
    ThreadsLock lock;
    T().live.erase(id);
    tls_entry = nullptr;
  }
};
thread_local Adopted tls_adopted;

}  // namespace

int SuspendSignal() { return SIGRTMIN + 3; }

pid_t KernelTid() { return pid_t(syscall(SYS_gettid)); }

static_assert(sizeof(sigset_t) <= sizeof(unsigned long) * 16, "a signal mask fits NoSuspend");

NoSuspend::NoSuspend() {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SuspendSignal());
  pthread_sigmask(SIG_BLOCK, &block, reinterpret_cast<sigset_t*>(saved_));
}

// A suspend asked for while the signal was blocked arrives the moment it is unblocked, which
// is inside the C library, where the handler never holds a thread: hold it here instead,
// once the mask no longer blocks the signal (an outer block keeps it for its own end).
static void HoldIfAsked(const sigset_t* restored) {
  if (sigismember(restored, SuspendSignal()) == 1 || tls_parking) return;
  ThreadEntry* e = HeldEntry();
  if (!e || e->suspend.load() <= 0 || e->killed.load() || HoldsStaticLock(e->ktid.load())) return;
  HoldHere(*e);
}

NoSuspend::~NoSuspend() {
  auto* saved = reinterpret_cast<sigset_t*>(saved_);
  pthread_sigmask(SIG_SETMASK, saved, nullptr);
  HoldIfAsked(saved);
}

ThreadsLock::ThreadsLock() {
  Table& t = T();
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SuspendSignal());
  pthread_sigmask(SIG_BLOCK, &block, &saved_);
  t.mu.lock();
}

ThreadsLock::~ThreadsLock() {
  T().mu.unlock();
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  HoldIfAsked(&saved_);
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

}  // namespace os2

using namespace os2;

static APIRET CreateThread(PTID ptid, PFNTHREAD fn, ULONG param, ULONG flags, ULONG cbStack) {
  if (!ptid || !fn) return ERROR_INVALID_PARAMETER;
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
  if (tid == 0) return ERROR_INVALID_THREADID;
  std::shared_ptr<ThreadEntry> e;
  bool poked = true;
  {
    ThreadsLock lock;
    ThreadEntry* found = FindThreadLocked(tid);
    if (!found || found->ktid.load() == KernelTid()) return ERROR_INVALID_THREADID;
    if (!T().handlers) return ERROR_INVALID_PARAMETER;  // the signal would end the process
    e = T().live[tid];
    if (e->suspend.fetch_add(1) == 0 && e->started.load()) poked = StartPokes(*e);
  }
  // Answer once the thread is held, so that "suspended" is true when the caller hears it.
  // A thread that is resumed or killed meanwhile, or that cannot take the signal for a
  // long time, ends the wait.
  for (int waited = 0; waited < 5000; waited += 10) {
    if (e->parked.load() || e->suspend.load() <= 0 || e->killed.load()) break;
    if (!poked) SignalThread(e->ktid, SuspendSignal());  // no timer to send it again
    FutexWait(&e->parked, 0, 10);
  }
  return NO_ERROR;
}

APIRET DosResumeThread(TID tid) {
  if (tid == 0) return ERROR_INVALID_THREADID;
  ThreadsLock lock;
  ThreadEntry* e = FindThreadLocked(tid);
  if (!e || e->ktid.load() == KernelTid()) return ERROR_INVALID_THREADID;
  int32_t n = e->suspend.load();
  if (n <= 0) return ERROR_NOT_FROZEN;
  if (e->suspend.fetch_sub(1) == 1) {
    StopPokes(*e);
    Wake(*e);
  }
  return NO_ERROR;
}

APIRET DosKillThread(TID tid) {
  if (tid == 0) return ERROR_INVALID_THREADID;
  ThreadsLock lock;
  ThreadEntry* e = FindThreadLocked(tid);
  if (!e) return ERROR_INVALID_THREADID;
  if (!e->created) return ERROR_BUSY;
  if (!T().handlers) return ERROR_INVALID_PARAMETER;  // the signal would end the process
  e->killed.store(true);
  StopPokes(*e);
  Wake(*e);  // a suspended thread must run again to end
  if (e->started.load()) {
    e->interrupt->store(true, std::memory_order_release);
    SignalThread(e->ktid, InterruptSignal());
  }
  return NO_ERROR;
}

namespace os2 {
void LayerWait(bool on) {
  tls_layer_wait = on ? 1 : 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}
}  // namespace os2

void DosRexxThread(BOOL32 on) {
  if (!on) {
    tls_rexx = 0;
    return;
  }
  T();  // the handlers are in place before anyone can kill this thread
  tls_rexx = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Killed before the program began: the halt waits in the interpreter for its first clause.
  if (tls_entry && tls_entry->killed.load()) RexxSetHalt(0, 0);
}
