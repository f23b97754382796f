// Event and mutex semaphores: return codes, waits, wake-ups, owner death and the interrupt
// contract that lets a killed thread stop waiting.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "doscalls/interrupt.h"
#include "os2err.h"
#include "os2sem.h"

namespace {

// The process id keeps runs that overlap on one machine from meeting on a name: stem "codes" in
// process 1234 gives \SEM32\TEST\codes.1234. A forked child has another id, so a name shared with
// a child must be built before the fork.
std::string SemName(const std::string& stem) {
  return "\\SEM32\\TEST\\" + stem + "." + std::to_string(getpid());
}

using Clock = std::chrono::steady_clock;
// Whole milliseconds, cut off and never rounded up: 119.9 ms counts as 119, so a lower bound
// checked with this is not met early.
long MsSince(Clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

TEST(SemEvent, ReturnCodes) {
  HEV h = 0;
  std::string name = SemName("codes");
  ASSERT_EQ(DosCreateEventSem(name.c_str(), &h, 0, FALSE), NO_ERROR);
  EXPECT_NE(h & 0x80000000u, 0u) << "handles cross 2^31, as scripts must read them back";
  // Both refused creations use the name while h is open; the name alone decides, whatever the kind
  // of semaphore.
  HEV dup = 0;
  EXPECT_EQ(DosCreateEventSem(name.c_str(), &dup, 0, FALSE), ERROR_DUPLICATE_NAME);
  HMTX m = 0;
  EXPECT_EQ(DosCreateMutexSem(name.c_str(), &m, 0, FALSE), ERROR_DUPLICATE_NAME)
      << "events and mutexes share the namespace";
  ULONG n = 99;
  // The steps run in order on one event, each starting from the state the one before left. The op
  // is a plain function pointer; the lambdas without captures fit DosPostEventSem, which takes no
  // count, to it. The refused second post still counts, so the query gives 2; the reset gives back
  // that 2 and clears it, so the last query gives 0.
  struct Step {
    const char* what;
    APIRET (*op)(HEV, ULONG*);
    APIRET rc;
    ULONG count;  // the count the call gives back; 99 when it gives none
  } steps[] = {
      {"reset a reset event", DosResetEventSem, ERROR_ALREADY_RESET, 0},
      {"post", [](HEV e, ULONG*) { return DosPostEventSem(e); }, NO_ERROR, 99},
      {"post again", [](HEV e, ULONG*) { return DosPostEventSem(e); }, ERROR_ALREADY_POSTED, 99},
      {"query", DosQueryEventSem, NO_ERROR, 2},
      {"reset", DosResetEventSem, NO_ERROR, 2},
      {"query after reset", DosQueryEventSem, NO_ERROR, 0},
  };
  for (const Step& s : steps) {
    // Put back before each step, so that 99 afterwards proves the call wrote no count, rather than
    // showing a number left from the previous step.
    n = 99;
    EXPECT_EQ(s.op(h, &n), s.rc) << s.what;
    EXPECT_EQ(n, s.count) << s.what;
  }
  HEV opened = 0;
  std::string lower = name;
  for (char& c : lower) c = char(tolower(c));
  ASSERT_EQ(DosOpenEventSem(lower.c_str(), &opened), NO_ERROR) << "names ignore case";
  // Opening gives a handle of its own, so closing it below leaves h usable for the checks that
  // follow.
  EXPECT_NE(opened, h);
  EXPECT_EQ(DosCloseEventSem(opened), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(opened), ERROR_INVALID_HANDLE) << "a closed handle is gone";
  EXPECT_EQ(DosCloseMutexSem(h), ERROR_INVALID_HANDLE) << "an event handle is no mutex";
  // Zero, small and extreme values, and the neighbour of a live handle: being close to h must not
  // be enough to reach its event.
  for (HEV bad : {0u, 1u, 0x7fffffffu, 0xffffffffu, h + 1})
    EXPECT_EQ(DosPostEventSem(bad), ERROR_INVALID_HANDLE) << bad;
  // This is the last handle, so the event goes and its name with it; the open that follows must
  // find nothing.
  EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
  EXPECT_EQ(DosOpenEventSem(name.c_str(), &opened), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosOpenEventSem("\\NOTSEM\\X", &opened), ERROR_INVALID_NAME);
  EXPECT_EQ(DosCreateEventSem("\\SEM32\\", &opened, 0, 0), ERROR_INVALID_NAME);
}

TEST(SemEvent, WaitLimits) {
  HEV h = 0;
  ASSERT_EQ(DosCreateEventSem(SemName("limits").c_str(), &h, 0, FALSE), NO_ERROR);
  auto t = Clock::now();
  EXPECT_EQ(DosWaitEventSem(h, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
  EXPECT_LT(MsSince(t), 100) << "no wait at all (the bound only allows for a busy machine)";
  t = Clock::now();
  EXPECT_EQ(DosWaitEventSem(h, 120), ERROR_TIMEOUT);
  // Only the lower bound is checked: a busy machine may wake the thread much later, but a timeout
  // must not come early.
  EXPECT_GE(MsSince(t), 120);
  // From here the event stays posted, so both the immediate and the endless wait return at once; a
  // wait that reset it would leave the second one hanging.
  DosPostEventSem(h);
  EXPECT_EQ(DosWaitEventSem(h, SEM_IMMEDIATE_RETURN), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(h, SEM_INDEFINITE_WAIT), NO_ERROR) << "a wait does not reset";
  DosCloseEventSem(h);
  ASSERT_EQ(DosCreateEventSem(SemName("posted").c_str(), &h, 0, TRUE), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(h, 0), NO_ERROR) << "created posted";
  DosCloseEventSem(h);
}

// The state letter of a thread of this process ('R' running, 'S' sleeping, ...).
char ThreadState(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The line reads like "123 (name) S 1 ...", and the name may itself hold spaces or a ')'. The
  // last ')' is therefore the one that ends the name, and the letter stands two characters after
  // it.
  size_t close = all.rfind(')');
  // A thread that has ended has no stat file, so the text is empty and the answer is '?', which no
  // caller takes for sleeping.
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

TEST(SemEvent, APostReleasesEveryWaiterEvenIfResetAtOnce) {
  HEV h = 0;
  ASSERT_EQ(DosCreateEventSem(SemName("all").c_str(), &h, 0, FALSE), NO_ERROR);
  // The rounds share one event, and each leaves it reset, as the waiters of the next round need.
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> released{0};
    // Zero means the thread has not yet stored its id. The size is fixed here because atomics
    // cannot be moved when a vector grows.
    std::vector<std::atomic<pid_t>> tids(8);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i)
      waiters.emplace_back([&, i] {
        // Stored right before the wait, so that a sleep seen after this is taken for the wait
        // itself.
        tids[i] = pid_t(syscall(SYS_gettid));
        // Bounded, so a waiter that missed the post fails the round instead of hanging it.
        if (DosWaitEventSem(h, 120000) == NO_ERROR) released.fetch_add(1);
      });
    // Post only once every waiter sleeps in its wait: a waiter that a loaded machine starts
    // late would otherwise find the event reset and rightly wait on.
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The eight checks share one deadline. Past it the post is made anyway, and a late waiter
    // shows up as a count below 8.
    for (int i = 0; i < 8; ++i)
      while ((tids[i] == 0 || ThreadState(tids[i]) != 'S') && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ULONG n;
    DosPostEventSem(h);
    // By the time the waiters run again the event is likely reset, so a waiter that merely looked
    // at the state on waking would go back to waiting.
    DosResetEventSem(h, &n);
    for (auto& w : waiters) w.join();
    EXPECT_EQ(released.load(), 8) << "round " << round;
  }
  DosCloseEventSem(h);
}

TEST(SemEvent, AWaitKeepsTheEventAliveButAnOpenedHandleDoesNot) {
  std::string name = SemName("kept");
  HEV creator = 0, opened = 0, by_waiter = 0, again = 0;
  ASSERT_EQ(DosCreateEventSem(name.c_str(), &creator, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosOpenEventSem(name.c_str(), &opened), NO_ERROR);
  ASSERT_EQ(DosOpenEventSem(name.c_str(), &by_waiter), NO_ERROR);
  // A value the wait is not expected to return, so a result that was never stored cannot pass for
  // NO_ERROR.
  std::atomic<APIRET> waited{12345};
  std::atomic<pid_t> tid{0};
  std::thread waiter([&] {
    tid = pid_t(syscall(SYS_gettid));
    waited = DosWaitEventSem(by_waiter, 60000);
  });
  // Once the thread sleeps it is in the wait, which holds the event by then.
  while (tid.load() == 0 || ThreadState(tid.load()) != 'S') std::this_thread::yield();
  // The creator's handle goes while a wait is under way through another one. The name must still
  // lead to the same event, or the post below would not reach the waiter.
  EXPECT_EQ(DosCloseEventSem(creator), NO_ERROR);
  ASSERT_EQ(DosOpenEventSem(name.c_str(), &again), NO_ERROR) << "the waiter holds it";
  EXPECT_EQ(DosPostEventSem(again), NO_ERROR);
  DosCloseEventSem(again);
  waiter.join();
  EXPECT_EQ(waited.load(), NO_ERROR);
  // No wait and no creator's handle is left now. The handle in "opened" is still open, yet the
  // name is already gone.
  DosCloseEventSem(by_waiter);
  EXPECT_EQ(DosOpenEventSem(name.c_str(), &again), ERROR_SEM_NOT_FOUND)
      << "a handle opened by name is for the calls of a moment: it keeps nothing alive";
  ULONG n = 0;
  // The handle still reaches the old event, whose count shows the single post made through
  // "again".
  EXPECT_EQ(DosQueryEventSem(opened, &n), NO_ERROR) << "but it stays usable";
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(DosCloseEventSem(opened), NO_ERROR);
  EXPECT_EQ(DosCreateEventSem(name.c_str(), &creator, 0, FALSE), NO_ERROR) << "the name is free";
  DosCloseEventSem(creator);
}

// The interrupt contract: a waiting thread whose flag is set and that gets the signal (or
// only the flag) stops waiting with ERROR_INTERRUPT.
void NoOp(int) {}

// The text in "what" becomes part of the semaphore names and of the test's own name, so it must be
// letters, digits or underscores and differ between cases.
struct InterruptCase {
  const char* what;
  bool send_signal;
};

class SemInterrupt : public ::testing::TestWithParam<InterruptCase> {
 protected:
  // Runs once before the first test of the suite. A handler belongs to the whole process, so the
  // waiting threads get it without doing anything themselves.
  static void SetUpTestSuite() {
    struct sigaction sa = {};
    sa.sa_handler = NoOp;  // no SA_RESTART: blocking calls come back with EINTR
    sigemptyset(&sa.sa_mask);
    sigaction(doscalls::InterruptSignal(), &sa, nullptr);
  }

  // Runs wait on a thread, interrupts it, and answers what the wait returned.
  APIRET Interrupt(APIRET (*wait)(ULONG), ULONG handle) {
    // The flag belongs to the waiting thread, so that thread must look up its address and hand it
    // over here.
    std::atomic<std::atomic<bool>*> flag{nullptr};
    std::atomic<APIRET> rc{12345};
    // A plain variable: it is written before have_id is set and read after have_id is seen, which
    // orders the two accesses.
    pthread_t self_id;
    std::atomic<bool> have_id{false};
    std::thread t([&] {
      self_id = pthread_self();
      have_id = true;
      flag = &doscalls::ThisThreadInterruptFlag();
      rc = wait(handle);
    });
    while (!have_id.load() || !flag.load()) std::this_thread::yield();
    // Gives the thread time to get from handing over its flag into the wait itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The flag comes before the signal, so that a wait woken by the signal already finds it set.
    // In the "flag" case nothing wakes the thread, and the wait has to notice the flag by itself.
    flag.load()->store(true);
    if (GetParam().send_signal) pthread_kill(self_id, doscalls::InterruptSignal());
    // The waits have no time limit, so a wait that missed the interrupt would hang here.
    t.join();
    return rc.load();
  }
};

TEST_P(SemInterrupt, EventWait) {
  HEV h = 0;
  ASSERT_EQ(DosCreateEventSem(SemName(std::string("int.ev.") + GetParam().what).c_str(), &h, 0,
                              FALSE),
            NO_ERROR);
  EXPECT_EQ(Interrupt([](ULONG e) { return DosWaitEventSem(HEV(e), SEM_INDEFINITE_WAIT); }, h),
            ERROR_INTERRUPT);
  DosCloseEventSem(h);
}

// The mutex is created owned by the test's thread, so the request from the other thread has to
// wait. The release at the end shows that the interrupted request left that ownership alone.
TEST_P(SemInterrupt, MutexRequest) {
  HMTX m = 0;
  ASSERT_EQ(DosCreateMutexSem(SemName(std::string("int.mx.") + GetParam().what).c_str(), &m, 0,
                              TRUE),
            NO_ERROR);
  EXPECT_EQ(Interrupt([](ULONG x) { return DosRequestMutexSem(HMTX(x), SEM_INDEFINITE_WAIT); }, m),
            ERROR_INTERRUPT);
  EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
  DosCloseMutexSem(m);
}

INSTANTIATE_TEST_SUITE_P(Both, SemInterrupt,
                         ::testing::Values(InterruptCase{"signal", true},
                                           InterruptCase{"flag", false}),
                         [](const auto& info) { return std::string(info.param.what); });

// A handle of the other kind, or one closed while many others came and went after it (a
// script's loop making and destroying semaphores), names no semaphore: every call answers
// ERROR_INVALID_HANDLE and the live semaphores it might have reached are untouched.
TEST(SemHandles, TheOtherKindAndClosedOnesAreRefused) {
  // Semaphores without a name are reached by handle alone, so the refusals below can come only
  // from the handle check.
  HEV ev = 0, old_ev = 0;
  HMTX mx = 0, old_mx = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &ev, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &mx, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosCreateEventSem(nullptr, &old_ev, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &old_mx, 0, FALSE), NO_ERROR);
  ASSERT_EQ(DosCloseEventSem(old_ev), NO_ERROR);
  ASSERT_EQ(DosCloseMutexSem(old_mx), NO_ERROR);
  // The old handles are closed before this loop, so each of the 5000 rounds has a chance to hand
  // out one of their values again.
  for (int i = 0; i < 5000; ++i) {
    HEV e = 0;
    HMTX m = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &e, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m, 0, FALSE), NO_ERROR);
    ASSERT_NE(e, old_ev) << "a closed handle came back after " << i;
    ASSERT_NE(m, old_mx) << "a closed handle came back after " << i;
    ASSERT_EQ(DosCloseEventSem(e), NO_ERROR);
    ASSERT_EQ(DosCloseMutexSem(m), NO_ERROR);
  }
  PID pid = 0;
  TID tid = 0;
  ULONG count = 0;
  // The calls are made in order while this table is being filled; the loop after it merely
  // compares. Waits and requests use a limit of 0, so one that was wrongly accepted would not
  // block the test.
  struct {
    const char* what;
    APIRET rc;
  } const cases[] = {
      {"post a closed event", DosPostEventSem(old_ev)},
      {"wait on a closed event", DosWaitEventSem(old_ev, 0)},
      {"close a closed event", DosCloseEventSem(old_ev)},
      {"request a closed mutex", DosRequestMutexSem(old_mx, 0)},
      {"close a closed mutex", DosCloseMutexSem(old_mx)},
      {"post a mutex", DosPostEventSem(mx)},
      {"wait on a mutex", DosWaitEventSem(mx, 0)},
      {"reset a mutex", DosResetEventSem(mx, &count)},
      {"query a mutex as an event", DosQueryEventSem(mx, &count)},
      {"close a mutex as an event", DosCloseEventSem(mx)},
      {"request an event", DosRequestMutexSem(ev, 0)},
      {"release an event", DosReleaseMutexSem(ev)},
      {"query an event as a mutex", DosQueryMutexSem(ev, &pid, &tid, &count)},
      {"close an event as a mutex", DosCloseMutexSem(ev)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rc, ERROR_INVALID_HANDLE) << c.what;
  // Both live semaphores must still answer, which also shows that the closes of the wrong kind did
  // not close them.
  EXPECT_EQ(DosQueryEventSem(ev, &count), NO_ERROR);
  EXPECT_EQ(count, 0u) << "no post reached the event";
  EXPECT_EQ(DosQueryMutexSem(mx, &pid, &tid, &count), NO_ERROR);
  EXPECT_EQ(count, 0u) << "no request reached the mutex";
  EXPECT_EQ(DosCloseEventSem(ev), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(mx), NO_ERROR);
}

TEST(SemMutex, CountedOwnershipOnTheOwningThread) {
  HMTX m = 0;
  std::string name = SemName("count");
  ASSERT_EQ(DosCreateMutexSem(name.c_str(), &m, 0, FALSE), NO_ERROR);
  PID pid;
  TID tid;
  // Starts away from 0, so that a query that wrote nothing would not pass as a free mutex.
  ULONG count = 9;
  EXPECT_EQ(DosQueryMutexSem(m, &pid, &tid, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosReleaseMutexSem(m), ERROR_NOT_OWNER);
  // Two requests through handles that are closed at once: ownership stays.
  for (int i = 0; i < 2; ++i) {
    // Ownership belongs to the thread and not to the handle: after both rounds the count is 2,
    // seen through m.
    HMTX once = 0;
    ASSERT_EQ(DosOpenMutexSem(name.c_str(), &once), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(once, 0), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(once), NO_ERROR);
  }
  DosQueryMutexSem(m, &pid, &tid, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(pid, PID(getpid()));
  APIRET other_release = 0, other_request = 0;
  // The thread is joined at once, so plain variables can carry its answers. Its refused release
  // and its timed-out request must leave the count at 2.
  std::thread([&] {
    other_release = DosReleaseMutexSem(m);
    other_request = DosRequestMutexSem(m, 50);
  }).join();
  EXPECT_EQ(other_release, ERROR_NOT_OWNER);
  EXPECT_EQ(other_request, ERROR_TIMEOUT);
  // Two requests need two releases: the count goes from 2 to 1 to 0, and the owner's process id
  // reads 0 once it is free.
  EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
  DosQueryMutexSem(m, &pid, &tid, &count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
  DosQueryMutexSem(m, &pid, &tid, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(pid, 0u);
  // The release must come on the same thread before it ends, or the mutex would be left with a
  // dead owner.
  std::thread([&] { other_request = DosRequestMutexSem(m, 0); DosReleaseMutexSem(m); }).join();
  EXPECT_EQ(other_request, NO_ERROR);
  DosCloseMutexSem(m);
}

TEST(SemMutex, AnOwnerThatEndsIsAnsweredOnceThenTheMutexIsFree) {
  HMTX m = 0;
  ASSERT_EQ(DosCreateMutexSem(SemName("thread.died").c_str(), &m, 0, FALSE), NO_ERROR);
  // The thread ends as owner, without a release, and is joined first so that its end is certain
  // before the next request.
  std::thread([&] { EXPECT_EQ(DosRequestMutexSem(m, 0), NO_ERROR); }).join();
  auto t = Clock::now();
  EXPECT_EQ(DosRequestMutexSem(m, SEM_INDEFINITE_WAIT), ERROR_SEM_OWNER_DIED);
  EXPECT_LT(MsSince(t), 1000);
  // The answer about the dead owner is spent, so this is an ordinary request, and one release is
  // enough after it.
  EXPECT_EQ(DosRequestMutexSem(m, 0), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
  DosCloseMutexSem(m);
}

TEST(SemMutex, AnOwnerProcessKilledLeavesItFree) {
  HMTX m = 0;
  // Built before the fork, so parent and child use the same name although their process ids
  // differ.
  std::string name = SemName("process.died");
  ASSERT_EQ(DosCreateMutexSem(name.c_str(), &m, 0, FALSE), NO_ERROR);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed half way
    HMTX mine = 0;
    char c = (DosOpenMutexSem(name.c_str(), &mine) == NO_ERROR &&
              DosRequestMutexSem(mine, SEM_INDEFINITE_WAIT) == NO_ERROR)
                 ? 'y'
                 : 'n';
    if (write(p[1], &c, 1) != 1) _exit(2);
    // The child stays alive as owner until it is killed, so that its death, not a release, ends
    // the ownership.
    pause();
    _exit(0);
  }
  // Blocks until the child has reported, so that the child owns the mutex before the parent tries
  // it.
  char c = 0;
  ASSERT_EQ(read(p[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(DosRequestMutexSem(m, 0), ERROR_TIMEOUT);
  APIRET waited = 0;
  std::thread waiter([&] { waited = DosRequestMutexSem(m, SEM_INDEFINITE_WAIT); });
  // Time for the waiter to be blocked in its request, so that the death has to wake a waiter
  // already there.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  waiter.join();
  PID pid = 1;
  TID tid = 1;
  ULONG count = 1;
  // Asked before the next request. A count of 0 shows that ERROR_SEM_OWNER_DIED gave the waiter no
  // ownership: a caller that wants the mutex has to request it again.
  EXPECT_EQ(DosQueryMutexSem(m, &pid, &tid, &count), NO_ERROR);
  EXPECT_EQ(count, 0u) << "the waiter was answered and left it free";
  EXPECT_EQ(waited, ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(DosRequestMutexSem(m, 0), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
  DosCloseMutexSem(m);
  close(p[0]);
  close(p[1]);
}

TEST(SemMutex, ExcludesAcrossThreads) {
  HMTX m = 0;
  ASSERT_EQ(DosCreateMutexSem(SemName("exclude").c_str(), &m, 0, FALSE), NO_ERROR);
  // Deliberately not atomic: the mutex alone keeps increments from being lost, so 16 threads with
  // 2000 rounds each must end at exactly 32000.
  long counter = 0;
  std::atomic<int> inside{0}, overlap{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 16; ++i)
    ts.emplace_back([&] {
      for (int k = 0; k < 2000; ++k) {
        ASSERT_EQ(DosRequestMutexSem(m, SEM_INDEFINITE_WAIT), NO_ERROR);
        // fetch_add gives the value before the addition, so anything but 0 means another thread
        // was between request and release at that moment.
        if (inside.fetch_add(1) != 0) overlap.fetch_add(1);
        ++counter;
        inside.fetch_sub(1);
        ASSERT_EQ(DosReleaseMutexSem(m), NO_ERROR);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 16L * 2000);
  EXPECT_EQ(overlap.load(), 0);
  DosCloseMutexSem(m);
}

}  // namespace
