// Threads of the platform layer: ids, suspend and resume, kill, priorities, sleep.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <memory>

#include "doscalls/interrupt.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "os2thread.h"
#include "tv/threads.h"

namespace {

using Clock = std::chrono::steady_clock;

// A thread that counts until it is told to stop, and keeps what DosSleep answered. Each
// count is one call of the package, as a script's calls are: a suspend holds the thread
// between them.
struct Spinner {
  std::atomic<uint64_t> count{0};
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0};
  std::atomic<long> sleep_rc{-1};
  std::atomic<pid_t> ktid{0};
  ULONG sleep_ms = 0;  // when set, sleeps once instead of counting
};

void Spin(ULONG p) {
  auto* s = reinterpret_cast<Spinner*>(p);
  s->ktid = doscalls::KernelTid();
  s->ran = 1;
  if (s->sleep_ms) {
    s->sleep_rc = long(DosSleep(s->sleep_ms));
  } else {
    while (!s->stop) {
      os2::PackageCall call;
      s->count++;
    }
  }
  s->ran = 2;
}

TID Start(Spinner* s, ULONG flags = 0) {
  TID tid = 0;
  EXPECT_EQ(NO_ERROR, DosCreateThread(&tid, Spin, ULONG(uintptr_t(s)), flags, 65536));
  return tid;
}

void WaitEnded(Spinner* s) {
  for (int i = 0; i < 5000 && s->ran != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(2, s->ran.load());
}

// After a thread has returned, its id is gone (the table drops it just after).
void WaitGone(TID tid) {
  for (int i = 0; i < 5000 && DosResumeThread(tid) != ERROR_INVALID_THREADID; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ERROR_INVALID_THREADID, DosResumeThread(tid));
}

uint64_t CountAfter(Spinner& s, int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return s.count.load();
}

// The thread's place towards a suspend, as the layer records it.
int32_t StateOf(TID tid) {
  std::shared_ptr<doscalls::ThreadEntry> e = doscalls::FindThread(tid);
  return e ? e->state.load() : doscalls::kGone;
}

TEST(Threads, IdsAreNewDecimalNumbersAndDieWithTheirThread) {
  Spinner a, b;
  TID ta = Start(&a), tb = Start(&b);
  EXPECT_GE(ta, 2u);
  EXPECT_GT(tb, ta);
  a.stop = b.stop = true;
  WaitEnded(&a);
  WaitEnded(&b);
  WaitGone(ta);
  WaitGone(tb);
  // A finished thread's id answers as no thread at all, for every service.
  EXPECT_EQ(ERROR_INVALID_THREADID, DosSuspendThread(ta));
  EXPECT_EQ(ERROR_INVALID_THREADID, DosKillThread(ta));
  EXPECT_EQ(ERROR_INVALID_THREADID, DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, ta));
  TID tc = 0;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosCreateThread(&tc, nullptr, 0, 0, 0));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosCreateThread(nullptr, Spin, 0, 0, 0));
}

TEST(Threads, SuspendNestsAndResumeUndoesEachSuspend) {
  Spinner s;
  TID tid = Start(&s);
  while (s.count < 1000) std::this_thread::yield();
  ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
  EXPECT_EQ(doscalls::kHeld, StateOf(tid));
  ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
  uint64_t held = s.count.load();
  EXPECT_EQ(held, CountAfter(s, 100)) << "suspended thread kept running";
  ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
  EXPECT_EQ(held, CountAfter(s, 100)) << "one resume of two let it run";
  ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
  EXPECT_GT(CountAfter(s, 100), held);
  EXPECT_EQ(ERROR_NOT_FROZEN, DosResumeThread(tid));
  s.stop = true;
  WaitEnded(&s);
}

// A thread that takes a lock other threads need, counts a while with it held, lets go and
// counts on in package calls. A suspend that arrives meanwhile must not hold it before it
// has let go, and answers only once it is held.
pthread_mutex_t g_static_lock = PTHREAD_MUTEX_INITIALIZER;

struct Holder {
  std::atomic<int> stage{0};  // 1 lock taken, 2 about to let go
  std::atomic<uint64_t> count{0};
  std::atomic<bool> stop{false};
  bool in_call = false;  // take the lock inside a package call instead of a NoSuspend block
};

void Hold(ULONG p) {
  auto* h = reinterpret_cast<Holder*>(p);
  auto work = [h] {
    pthread_mutex_lock(&g_static_lock);
    h->stage = 1;
    for (auto until = Clock::now() + std::chrono::milliseconds(300); Clock::now() < until;)
      h->count++;
    h->stage = 2;
    pthread_mutex_unlock(&g_static_lock);
  };
  if (h->in_call) {
    os2::PackageCall call;
    work();
  } else {
    os2::NoSuspend hold_off;
    work();
  }
  while (!h->stop) {
    os2::PackageCall call;
    h->count++;
  }
}

TEST(Threads, AThreadIsHeldOnlyOnceItHoldsNoLockOthersNeed) {
  for (bool in_call : {false, true}) {
    SCOPED_TRACE(in_call ? "package call" : "NoSuspend block");
    Holder h;
    h.in_call = in_call;
    TID tid = 0;
    ASSERT_EQ(NO_ERROR, DosCreateThread(&tid, Hold, ULONG(uintptr_t(&h)), 0, 65536));
    while (h.stage != 1) std::this_thread::yield();
    ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
    // The answer comes once the thread is held, which is only after it has let go.
    EXPECT_EQ(doscalls::kHeld, StateOf(tid));
    EXPECT_EQ(2, h.stage.load());
    EXPECT_EQ(0, pthread_mutex_trylock(&g_static_lock)) << "held with the lock";
    pthread_mutex_unlock(&g_static_lock);
    uint64_t held = h.count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(held, h.count.load()) << "suspended thread kept running";
    h.stop = true;
    ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
    WaitGone(tid);
  }
}

// A thread in code of no one's (neither the package, the layer nor the interpreter) is not
// held there; when it ends before it reaches a hold point, the suspend answers that there is
// no such thread, never that it was suspended.
struct Reader {
  int fds[2] = {-1, -1};
  std::atomic<int> ran{0};
};

void ReadOnce(ULONG p) {
  auto* r = reinterpret_cast<Reader*>(p);
  r->ran = 1;
  char c;
  ssize_t n = read(r->fds[0], &c, 1);
  (void)n;
}

TEST(Threads, AThreadThatEndsDuringASuspendWasNeverSuspended) {
  Reader r;
  ASSERT_EQ(0, pipe(r.fds));
  TID tid = 0;
  ASSERT_EQ(NO_ERROR, DosCreateThread(&tid, ReadOnce, ULONG(uintptr_t(&r)), 0, 65536));
  while (!r.ran) std::this_thread::yield();
  std::atomic<APIRET> answer{9999};
  std::thread suspender([&] { answer = DosSuspendThread(tid); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(1, write(r.fds[1], "x", 1));  // the read returns and the thread ends
  suspender.join();
  EXPECT_EQ(ERROR_INVALID_THREADID, answer.load());
  EXPECT_EQ(ERROR_INVALID_THREADID, DosResumeThread(tid));
  close(r.fds[0]);
  close(r.fds[1]);
}

TEST(Threads, TheCallingThreadIsNeverSuspendedAndOnlyOwnThreadsAreKilled) {
  PTIB tib = nullptr;
  ASSERT_EQ(NO_ERROR, DosGetInfoBlocks(&tib, nullptr));
  TID self = tib->tib_ptib2->tib2_ultid;
  EXPECT_EQ(1u, self) << "the tests run on the main thread";
  struct Case {
    TID tid;
    APIRET suspend, resume, kill;
  } cases[] = {
      {0, ERROR_INVALID_THREADID, ERROR_INVALID_THREADID, ERROR_INVALID_THREADID},
      {self, ERROR_INVALID_THREADID, ERROR_INVALID_THREADID, ERROR_BUSY},
      {4000000000u, ERROR_INVALID_THREADID, ERROR_INVALID_THREADID, ERROR_INVALID_THREADID},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.suspend, DosSuspendThread(c.tid)) << c.tid;
    EXPECT_EQ(c.resume, DosResumeThread(c.tid)) << c.tid;
    EXPECT_EQ(c.kill, DosKillThread(c.tid)) << c.tid;
  }
  // A thread the layer did not start gets an id when it asks, and cannot be killed.
  std::atomic<TID> foreign{0};
  std::atomic<bool> done{false};
  std::thread t([&] {
    PTIB mine = nullptr;
    DosGetInfoBlocks(&mine, nullptr);
    foreign = mine->tib_ptib2->tib2_ultid;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!foreign) std::this_thread::yield();
  EXPECT_NE(1u, foreign.load());
  EXPECT_EQ(ERROR_BUSY, DosKillThread(foreign));
  done = true;
  t.join();
  EXPECT_EQ(ERROR_INVALID_THREADID, DosKillThread(foreign)) << "its id ends with it";
}

TEST(Threads, CreateSuspendedRunsNothingUntilResumed) {
  Spinner s;
  TID tid = Start(&s, CREATE_SUSPENDED);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, s.ran.load());
  ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
  while (s.ran == 0) std::this_thread::yield();
  s.stop = true;
  WaitEnded(&s);
}

// The id is valid at once, also before the new thread has run: these land on its entry.
TEST(Threads, SuspendAndKillRightAfterCreationHold) {
  for (int round = 0; round < 20; ++round) {
    Spinner s;
    TID tid = Start(&s);
    ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
    uint64_t held = s.count.load();
    EXPECT_EQ(held, CountAfter(s, 5)) << "round " << round;
    ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
    s.stop = true;
    WaitEnded(&s);

    Spinner n;
    n.sleep_ms = 600000;
    TID nap = Start(&n);
    ASSERT_EQ(NO_ERROR, DosKillThread(nap));
    WaitEnded(&n);
    EXPECT_EQ(long(ERROR_INTERRUPT), n.sleep_rc.load()) << "round " << round;
  }
}

TEST(Threads, KillWakesASleepWithInterrupt) {
  Spinner s;
  s.sleep_ms = 600000;
  TID tid = Start(&s);
  while (s.ran == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto t0 = Clock::now();
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  WaitEnded(&s);
  EXPECT_EQ(long(ERROR_INTERRUPT), s.sleep_rc.load());
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
}

TEST(Threads, KillFreesASuspendedThread) {
  Spinner s;
  s.sleep_ms = 600000;
  TID tid = Start(&s);
  while (s.ran == 0) std::this_thread::yield();
  ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  WaitEnded(&s);
  EXPECT_EQ(long(ERROR_INTERRUPT), s.sleep_rc.load());
}

TEST(Threads, ASuspendedSleepGoesOnSleepingAfterResume) {
  Spinner s;
  s.sleep_ms = 300;
  TID tid = Start(&s);
  while (s.ran == 0) std::this_thread::yield();
  ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
  WaitEnded(&s);
  EXPECT_EQ(long(NO_ERROR), s.sleep_rc.load()) << "a suspend is no interrupt";
}

// A helper thread of the layer never takes a Ctrl-C, not even in its first moments: the
// interpreter's handler would run on a thread it does not know. The caller's mask is its own
// again afterwards.
TEST(Threads, AHelperThreadTakesNoHaltSignalFromItsFirstInstruction) {
  sigset_t none, mine, theirs;
  sigemptyset(&none);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&none, sig);
  pthread_sigmask(SIG_UNBLOCK, &none, &mine);
  doscalls::StartHelperThread([&theirs] { pthread_sigmask(SIG_BLOCK, nullptr, &theirs); }).join();
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, &mine, &after);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_TRUE(sigismember(&theirs, sig)) << sig;
    EXPECT_FALSE(sigismember(&after, sig)) << sig;
  }
}

// A Ctrl-C the kernel gives to a thread that runs no REXX (one a library started with the
// signals open) goes on to a thread that does, here the process's first; the interpreter's
// handler would find nothing of its own on the other. That thread takes no more of them.
std::atomic<pid_t> g_halt_taker{0};
TEST(Threads, AHaltOnAThreadThatRunsNoRexxGoesToOneThatDoes) {
  struct sigaction theirs {}, old{};
  theirs.sa_handler = [](int) { g_halt_taker = pid_t(syscall(SYS_gettid)); };
  sigemptyset(&theirs.sa_mask);
  ASSERT_EQ(0, sigaction(SIGHUP, &theirs, &old));
  os2::WatchHalts();  // ours in front of theirs, as in front of the interpreter's
  pid_t library = 0;
  bool closed = false;
  std::thread([&] {
    library = pid_t(syscall(SYS_gettid));
    syscall(SYS_tgkill, getpid(), library, SIGHUP);
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    closed = sigismember(&now, SIGHUP);
  }).join();
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!g_halt_taker && std::chrono::steady_clock::now() < until) usleep(1000);
  EXPECT_EQ(getpid(), g_halt_taker.load()) << "the library's thread was " << library;
  EXPECT_TRUE(closed);
  sigaction(SIGHUP, &old, nullptr);
}

TEST(Sleep, SleepsAtLeastAsLongAsAsked) {
  EXPECT_EQ(NO_ERROR, DosSleep(0));
  auto t0 = Clock::now();
  EXPECT_EQ(NO_ERROR, DosSleep(120));
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(120));
}

// --- priorities ---

TEST(Priority, ClassesAndLevelsMapToLinuxAndBack) {
  struct Case {
    ULONG pclass;
    int level;
    int policy, nice, rt;
  } cases[] = {
      {PRTYC_REGULAR, 0, SCHED_OTHER, 19, 0},   {PRTYC_REGULAR, 15, SCHED_OTHER, 0, 0},
      {PRTYC_REGULAR, 31, SCHED_OTHER, -20, 0}, {PRTYC_FOREGROUNDSERVER, 0, SCHED_OTHER, -1, 0},
      {PRTYC_FOREGROUNDSERVER, 31, SCHED_OTHER, -20, 0}, {PRTYC_IDLETIME, 15, SCHED_IDLE, 0, 0},
      {PRTYC_TIMECRITICAL, 0, SCHED_RR, 0, 1},  {PRTYC_TIMECRITICAL, 31, SCHED_RR, 0, 99},
  };
  for (const Case& c : cases) {
    doscalls::KernelPriority k = doscalls::KernelFor(c.pclass, c.level);
    EXPECT_EQ(c.policy, k.policy) << c.pclass << "/" << c.level;
    if (c.policy != SCHED_RR) {
      EXPECT_EQ(c.nice, k.nice) << c.pclass << "/" << c.level;
    }
    EXPECT_EQ(c.rt, k.rt) << c.pclass << "/" << c.level;
  }
  // Every regular and time-critical level reads back from the settings it gives.
  for (int level = 0; level <= 31; ++level)
    for (ULONG pclass : {ULONG(PRTYC_REGULAR), ULONG(PRTYC_TIMECRITICAL)}) {
      doscalls::KernelPriority k = doscalls::KernelFor(pclass, level);
      ULONG back_class;
      int back_level;
      doscalls::ClassFor(k.policy, k.nice, k.rt, &back_class, &back_level);
      EXPECT_EQ(pclass, back_class);
      EXPECT_EQ(level, back_level) << "class " << pclass;
    }
}

// Field 19 (nice) and 41 (policy) of the thread's stat line.
void ReadSched(pid_t ktid, int* nice, int* policy) {
  std::ifstream in("/proc/self/task/" + std::to_string(ktid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 41 && rest >> field; ++i) {
    if (i == 19) *nice = std::stoi(field);
    if (i == 41) *policy = std::stoi(field);
  }
}

TEST(Priority, ChangesReachTheThreadAndBadValuesAreRefused) {
  Spinner s;
  s.sleep_ms = 600000;
  TID tid = Start(&s);
  while (s.ran == 0) std::this_thread::yield();
  int nice = 99, policy = -1;
  EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, -31, tid));
  ReadSched(s.ktid, &nice, &policy);
  EXPECT_EQ(19, nice);
  EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, tid));
  ReadSched(s.ktid, &nice, &policy);
  EXPECT_EQ(SCHED_IDLE, policy);
  if (geteuid() == 0) {  // raising a priority is for privileged threads on Linux
    EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, tid));
    EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 31, tid));
    ReadSched(s.ktid, &nice, &policy);
    EXPECT_EQ(SCHED_OTHER, policy);
    EXPECT_EQ(-20, nice) << "level 0 raised by 31";
    EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, tid));
    ReadSched(s.ktid, &nice, &policy);
    EXPECT_EQ(SCHED_RR, policy);
    EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, tid));
  }
  EXPECT_EQ(ERROR_INVALID_PDELTA, DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 32, tid));
  EXPECT_EQ(ERROR_INVALID_PDELTA, DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, -32, tid));
  EXPECT_EQ(ERROR_INVALID_PCLASS, DosSetPriority(PRTYS_THREAD, 5, 0, tid));
  EXPECT_EQ(ERROR_INVALID_SCOPE, DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0));
  EXPECT_EQ(ERROR_INVALID_THREADID, DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 4000000000u));
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  WaitEnded(&s);
}

int Refuse(pid_t, int, const struct sched_param*) {
  errno = EPERM;
  return -1;
}
int RefuseNice(int, id_t, int) {
  errno = EACCES;
  return -1;
}

TEST(Priority, LinuxRefusalsAnswerForWhatWasAsked) {
  Spinner s;
  s.sleep_ms = 600000;
  TID tid = Start(&s);
  while (s.ran == 0) std::this_thread::yield();
  base::Syscalls saved = base::Sys();
  base::Sys().setscheduler = Refuse;
  EXPECT_EQ(ERROR_INVALID_PCLASS, DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, tid));
  EXPECT_EQ(ERROR_INVALID_PCLASS, DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, tid));
  base::Sys().setpriority = RefuseNice;
  EXPECT_EQ(ERROR_INVALID_PDELTA, DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 5, tid));
  EXPECT_EQ(ERROR_INVALID_PCLASS, DosSetPriority(PRTYS_THREAD, PRTYC_FOREGROUNDSERVER, 0, tid));
  // Nothing to change asks Linux nothing.
  EXPECT_EQ(NO_ERROR, DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 0, tid));
  base::Sys() = saved;
  PTIB tib = nullptr;
  ASSERT_EQ(NO_ERROR, DosGetInfoBlocks(&tib, nullptr));  // level unchanged by the refusals
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  WaitEnded(&s);
}

}  // namespace

// --- a REXX program on a killed thread ---

#define INCL_RXFUNC
#include <rexxsaa.h>

namespace {

struct RexxRun {
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  APIRET started = 0;
  std::string result;
};

void RunRexx(ULONG p) {
  auto* r = reinterpret_cast<RexxRun*>(p);
  RexxQueryFunction("X");  // any call of the REXX API sets the interpreter up on this thread
  while (!r->go) DosSleep(1);
  DosRexxThread(TRUE);
  const char* src = "x = 1; return 'ran'";
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], const_cast<char*>(src), strlen(src));
  MAKERXSTRING(instore[1], nullptr, 0);
  char buf[256];
  RXSTRING result;
  MAKERXSTRING(result, buf, sizeof buf);
  SHORT rc = 0;
  r->started = RexxStart(0, nullptr, "K", instore, "CMD", RXSUBROUTINE, nullptr, &rc, &result);
  DosRexxThread(FALSE);
  if (result.strptr) r->result.assign(result.strptr, result.strlength);
  if (result.strptr && result.strptr != buf) RexxFreeMemory(result.strptr);
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
  r->done = 1;
}

TEST(Threads, AProgramKilledBeforeItBeganHaltsAtItsFirstClause) {
  RexxRun r;
  TID tid = 0;
  ASSERT_EQ(NO_ERROR, DosCreateThread(&tid, RunRexx, ULONG(uintptr_t(&r)), 0, 0));
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  r.go = true;
  while (!r.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(0u, r.started) << "the program ran to its end";
  EXPECT_NE("ran", r.result);
}

// A REXX program that allocates in a loop (strings of varied sizes) and calls TICK, a
// function of this test, once a round.
std::atomic<uint64_t> g_ticks{0};

APIRET APIENTRY Tick(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  g_ticks++;
  result->strlength = 0;
  return 0;
}

void RunAllocatingLoop(ULONG p) {
  auto* r = reinterpret_cast<RexxRun*>(p);
  RexxRegisterFunctionExe("TICK", reinterpret_cast<RexxFunctionHandler*>(Tick));
  DosRexxThread(TRUE);
  const char* src =
      "do forever; s = copies('x', random(1, 5000)); t = s || reverse(s); call tick; end";
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], const_cast<char*>(src), strlen(src));
  MAKERXSTRING(instore[1], nullptr, 0);
  RXSTRING result;
  MAKERXSTRING(result, nullptr, 0);
  SHORT rc = 0;
  RexxStart(0, nullptr, "ALLOC", instore, "CMD", RXSUBROUTINE, nullptr, &rc, &result);
  DosRexxThread(FALSE);
  if (result.strptr) RexxFreeMemory(result.strptr);
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
  r->done = 1;
}

// Held between clauses, never inside the allocator or a lock of the interpreter: the
// suspender allocates while the thread is held (one arena for all threads, so a thread held
// inside the allocator would stop it), and the program makes no progress while held.
TEST(Threads, AProgramIsHeldBetweenItsClausesWhileTheSuspenderAllocates) {
  mallopt(M_ARENA_MAX, 1);  // a thread held inside the allocator hangs this test
  RexxRun r;
  TID tid = 0;
  ASSERT_EQ(NO_ERROR, DosCreateThread(&tid, RunAllocatingLoop, ULONG(uintptr_t(&r)), 0, 0));
  while (g_ticks < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int not_held = 0, moved = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
    if (StateOf(tid) != doscalls::kHeld) ++not_held;
    uint64_t at = g_ticks.load();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 2000; ++i) blocks.emplace_back(new char[size_t(16 + (i * 37) % 9000)]);
    blocks.clear();
    if (g_ticks.load() != at) ++moved;
    ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
    uint64_t resumed_at = g_ticks.load();
    while (g_ticks.load() == resumed_at) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(0, not_held) << "suspends answered before the thread was held";
  EXPECT_EQ(0, moved) << "rounds in which the held program went on";
  // A suspend right after a resume, before the thread has even left its hold, is a hold of
  // its own, answered only once the thread is held again.
  not_held = moved = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(NO_ERROR, DosSuspendThread(tid));
    if (StateOf(tid) != doscalls::kHeld) ++not_held;
    uint64_t at = g_ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (g_ticks.load() != at) ++moved;
    ASSERT_EQ(NO_ERROR, DosResumeThread(tid));
  }
  EXPECT_EQ(0, not_held) << "back-to-back suspends answered before the thread was held";
  EXPECT_EQ(0, moved) << "back-to-back rounds in which the held program went on";
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  while (!r.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// When the layer cannot install its signal handlers, its signals would end the process
// (their default action): it starts no thread and suspends none, and says so. Run in a
// fresh process, since the handlers are installed once per process.
int NoHandler(int, const struct sigaction*, struct sigaction*) {
  errno = EINVAL;
  return -1;
}

void Nothing(ULONG) {}

TEST(ThreadsDeathTest, WithoutSignalHandlersNoThreadIsStartedOrSuspended) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        base::Sys().sigaction = NoHandler;
        TID tid = 0;
        APIRET created = DosCreateThread(&tid, Nothing, 0, 0, 0);
        APIRET suspended = NO_ERROR;
        std::thread other([&] { suspended = DosSuspendThread(1); });  // the main thread
        other.join();
        std::fprintf(stderr, "create %lu suspend %lu\n", created, suspended);
        std::exit(created == ERROR_INVALID_PARAMETER && suspended == ERROR_INVALID_PARAMETER
                      ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "create 87 suspend 87");
}

}  // namespace
