// Processes: DosKillProcess and DosGetInfoBlocks.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/owners.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "os2thread.h"
#include "tv/threads.h"

using base::DirPtr;
using base::ErrorFromErrno;
using base::Failed;
using base::Sys;

namespace doscalls {
namespace {

// The state letter and parent of a process from /proc; false when there is no such entry.
bool ReadStat(pid_t pid, char* state, pid_t* parent) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  // The command name in parentheses may hold anything, blanks and ')' included.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  int ppid = 0;
  char st = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %d", &st, &ppid) != 2) return false;
  *state = st;
  *parent = pid_t(ppid);
  return true;
}

// Every descendant of root that /proc shows now.
std::vector<pid_t> Descendants(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> all;  // (pid, parent)
  if (DirPtr d{opendir("/proc")}) {
    while (struct dirent* ent = readdir(d.get())) {
      char* end = nullptr;
      long pid = std::strtol(ent->d_name, &end, 10);
      if (pid <= 0 || *end) continue;
      char st;
      pid_t parent;
      if (ReadStat(pid_t(pid), &st, &parent)) all.emplace_back(pid_t(pid), parent);
    }
  }
  std::vector<pid_t> found{root};
  for (size_t i = 0; i < found.size(); ++i)
    for (auto& [pid, parent] : all)
      if (parent == found[i] && pid != root) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

APIRET Signal(pid_t pid) {
  // The one place a process is signalled: never a group (0) or every process (-1).
  if (pid <= 0) return ERROR_INVALID_PROCID;
  if (Sys().kill(pid, SIGTERM) == 0) return NO_ERROR;
  return ErrorFromErrno(Failed::kSignal, errno);
}

// The command-line area: the executable's full path, a zero, the arguments separated by
// blanks, then two zeros; and the environment as it was at start.
struct Info {
  PIB pib{};
  std::vector<char> cmd;
  std::vector<char> env;
};

std::vector<char> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Info& ProcessInfo() {
  static Info* info = [] {
    auto* i = new Info;  // never freed: the old platform kept it for the process's life
    std::string exe;
    std::vector<char> buf(4096);
    for (;;) {
      ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
      if (n < 0) break;
      if (size_t(n) < buf.size()) {
        exe.assign(buf.data(), size_t(n));
        break;
      }
      buf.resize(buf.size() * 2);
    }
    i->cmd.assign(exe.begin(), exe.end());
    i->cmd.push_back('\0');
    std::vector<char> args = ReadAll("/proc/self/cmdline");
    size_t first = std::find(args.begin(), args.end(), '\0') - args.begin();
    std::string rest;
    for (size_t k = first + 1; k < args.size(); ++k) rest += args[k] ? args[k] : ' ';
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    i->cmd.insert(i->cmd.end(), rest.begin(), rest.end());
    i->cmd.push_back('\0');
    i->cmd.push_back('\0');
    i->env = ReadAll("/proc/self/environ");
    i->env.push_back('\0');
    i->env.push_back('\0');
    i->pib.pib_ulpid = ULONG(getpid());
    i->pib.pib_ulppid = ULONG(getppid());
    i->pib.pib_pchcmd = i->cmd.data();
    i->pib.pib_pchenv = i->env.data();
    return i;
  }();
  return *info;
}

thread_local TIB2 tls_tib2;
thread_local TIB tls_tib;

}  // namespace
}  // namespace doscalls

using namespace doscalls;

static APIRET KillProcess(ULONG action, PID pid) {
  if (action != DKP_PROCESS && action != DKP_PROCESSTREE) return ERROR_INVALID_DATA;
  // A PID is unsigned; one that reads as 0 or negative as a Linux pid names no process.
  pid_t p = pid_t(pid);
  if (p <= 0) return ERROR_INVALID_PROCID;
  char state;
  pid_t parent;
  if (ReadStat(p, &state, &parent) && state == 'Z') return ERROR_ZOMBIE_PROCESS;
  std::vector<pid_t> tree;
  if (action == DKP_PROCESSTREE) tree = Descendants(p);
  APIRET rc = Signal(p);
  if (rc == NO_ERROR)
    for (pid_t child : tree) Signal(child);
  return rc;
}

APIRET DosKillProcess(ULONG action, PID pid) {
  return base::Guarded([&] { return KillProcess(action, pid); });
}

static APIRET GetInfoBlocks(PTIB* pptib, PPIB* pppib) {
  if (pppib) {
    os2::NoSuspend hold_off;  // others wait for the first caller's set-up
    *pppib = &ProcessInfo().pib;
  }
  if (pptib) {
    std::shared_ptr<ThreadEntry> self = CurrentThread();
    {
      ThreadsLock lock;
      LearnPriority(*self);
      tls_tib2.tib2_ultid = self->id;
      tls_tib2.tib2_ulpri = (self->pclass << 8) | ULONG(self->level);
    }
    tls_tib.tib_ptib2 = &tls_tib2;
    tls_tib.tib_ordinal = self->id;
    *pptib = &tls_tib;
  }
  return NO_ERROR;
}

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
  return base::Guarded([&] { return GetInfoBlocks(pptib, pppib); });
}
