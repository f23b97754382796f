// Processes: DosKillProcess never signals a group or every process, and maps Linux's
// answers; DosGetInfoBlocks. No test here signals a real process: kill is replaced.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "doscalls/thread_table.h"
#include "os2err.h"
#include "os2thread.h"

namespace {

// Checks DosKillProcess with the kill entry of base::Sys() replaced by a recorder, and
// DosGetInfoBlocks on the first thread and on a created one. Each kill test begins with a
// FakeKillScope, which empties the record and puts the saved calls back when the test ends.
// Children are really forked, so their state and descent are real, but they end by themselves,
// never by a signal from here.
std::vector<std::pair<pid_t, int>> g_sent;
int g_errno = 0;

int FakeKill(pid_t pid, int sig) {
  // The attempt is recorded before the error is returned, so a refused signal still counts as one
  // call.
  g_sent.emplace_back(pid, sig);
  if (g_errno) {
    errno = g_errno;
    return -1;
  }
  return 0;
}

struct FakeKillScope {
  // This copy is made before the constructor's body runs, so it holds the calls as they were
  // before the replacement.
  base::Syscalls saved = base::Sys();
  FakeKillScope() {
    g_sent.clear();
    g_errno = 0;
    base::Sys().kill = FakeKill;
  }
  ~FakeKillScope() { base::Sys() = saved; }
};

TEST(KillProcess, IdsThatAreNotPositiveSignalNothing) {
  FakeKillScope fake;
  // As signed numbers these are 0, -1, the lowest int and -5. To kill, 0 means the caller's group,
  // -1 every process it may signal, and -5 group 5.
  for (PID pid : {PID(0), PID(0xFFFFFFFFu), PID(0x80000000u), PID(0xFFFFFFFBu)}) {
    EXPECT_EQ(ERROR_INVALID_PROCID, DosKillProcess(DKP_PROCESS, pid)) << pid;
    EXPECT_EQ(ERROR_INVALID_PROCID, DosKillProcess(DKP_PROCESSTREE, pid)) << pid;
  }
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(ERROR_INVALID_DATA, DosKillProcess(7, PID(getpid())));
  EXPECT_TRUE(g_sent.empty());
}

TEST(KillProcess, SendsTermAndMapsLinuxAnswers) {
  FakeKillScope fake;
  struct Case {
    int err;
    APIRET rc;
  } cases[] = {{0, NO_ERROR},
               {ESRCH, ERROR_INVALID_PROCID},
               {EPERM, ERROR_NOT_DESCENDANT},
               {EINVAL, ERROR_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    g_sent.clear();
    g_errno = c.err;
    EXPECT_EQ(c.rc, DosKillProcess(DKP_PROCESS, PID(getpid()))) << c.err;
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ(getpid(), g_sent[0].first);
    EXPECT_EQ(SIGTERM, g_sent[0].second);
  }
}

TEST(KillProcess, AZombieIsNamedAndNotSignalled) {
  FakeKillScope fake;
  pid_t child = fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  siginfo_t info;
  // WNOWAIT waits for the exit but leaves the child unreaped, so it is surely a zombie during the
  // call below.
  waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);  // exited, not yet reaped
  EXPECT_EQ(ERROR_ZOMBIE_PROCESS, DosKillProcess(DKP_PROCESS, PID(child)));
  EXPECT_TRUE(g_sent.empty());
  waitpid(child, nullptr, 0);
}

TEST(KillProcess, TheTreeFormSignalsEveryDescendant) {
  FakeKillScope fake;
  // Nothing is ever written to the gate. A read on it ends only when every write end is closed,
  // which is why the child closes its copy before it forks.
  int gate[2];
  ASSERT_EQ(0, pipe(gate));
  int report[2];
  ASSERT_EQ(0, pipe(report));
  pid_t child = fork();
  if (child == 0) {
    // A child with a grandchild; both wait until the gate closes, then end by themselves.
    close(gate[1]);
    pid_t grand = fork();
    if (grand == 0) {
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    if (write(report[1], &grand, sizeof grand) != sizeof grand) _exit(1);
    char c;
    while (read(gate[0], &c, 1) > 0) {
    }
    waitpid(grand, nullptr, 0);
    _exit(0);
  }
  close(gate[0]);
  pid_t grand = 0;
  // The report gives the grandchild's id and also makes sure that it exists before the tree is
  // signalled.
  ASSERT_EQ(ssize_t(sizeof grand), read(report[0], &grand, sizeof grand));
  EXPECT_EQ(NO_ERROR, DosKillProcess(DKP_PROCESSTREE, PID(child)));
  ASSERT_EQ(2u, g_sent.size());
  EXPECT_EQ(child, g_sent[0].first);
  EXPECT_EQ(grand, g_sent[1].first);
  g_sent.clear();
  EXPECT_EQ(NO_ERROR, DosKillProcess(DKP_PROCESS, PID(child)));
  EXPECT_EQ(1u, g_sent.size()) << "the process alone";
  // This closes the last write end and lets both processes finish; the waitpid below would wait
  // forever without it.
  close(gate[1]);
  close(report[0]);
  close(report[1]);
  waitpid(child, nullptr, 0);
}

TEST(InfoBlocks, TheCommandAreaStartsWithTheProgramsFullPath) {
  PPIB pib = nullptr;
  PTIB tib = nullptr;
  ASSERT_EQ(NO_ERROR, DosGetInfoBlocks(&tib, &pib));
  char exe[PATH_MAX];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  EXPECT_STREQ(exe, pib->pib_pchcmd);
  EXPECT_EQ(ULONG(getpid()), pib->pib_ulpid);
  EXPECT_EQ(1u, tib->tib_ptib2->tib2_ultid);
  // On a thread of DosCreateThread the block names that thread.
  static std::atomic<ULONG> seen;
  // Zero marks "not stored yet" for the loop below. The variable is static because the thread's
  // lambda captures nothing.
  seen = 0;
  TID tid = 0;
  ASSERT_EQ(NO_ERROR, DosCreateThread(
                          &tid,
                          [](ULONG) {
                            PTIB t = nullptr;
                            DosGetInfoBlocks(&t, nullptr);
                            seen = t->tib_ptib2->tib2_ultid;
                          },
                          0, 0, 0));
  while (!seen) DosSleep(1);
  EXPECT_EQ(ULONG(tid), seen.load());
}

}  // namespace
