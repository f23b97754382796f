// Thread priorities: the old platform's classes and levels on Linux scheduling.
//
// A class picks the scheduling policy, the level (0 to 31) a place within it:
//   idle-time          SCHED_IDLE   (level kept; nice as for regular)
//   regular            SCHED_OTHER  nice 19 (level 0) to -20 (level 31); nice 0 is level 15
//   foreground server  SCHED_OTHER  nice -1 (level 0) to -20 (level 31)
//   time-critical      SCHED_RR     real-time priority 1 (level 0) to 99 (level 31)
// Linux lets only privileged threads raise their priority (lower nice, real-time), so those
// changes answer ERROR_INVALID_PCLASS or ERROR_INVALID_PDELTA for everyone else.
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

#include "base/errors.h"
#include "doscalls/thread_table.h"
#include "os2err.h"

using base::Sys;

namespace doscalls {
namespace {

int NiceForLevel(int level) { return 19 - (39 * level + 15) / 31; }
int LevelForNice(int nice) {
  int level = ((19 - nice) * 31 + 19) / 39;
  return level < 0 ? 0 : level > 31 ? 31 : level;
}

}  // namespace

KernelPriority KernelFor(ULONG pclass, int level) {
  switch (pclass) {
    case PRTYC_IDLETIME:
      return {SCHED_IDLE, NiceForLevel(level), 0};
    case PRTYC_FOREGROUNDSERVER:
      return {SCHED_OTHER, -1 - (19 * level + 15) / 31, 0};
    case PRTYC_TIMECRITICAL:
      return {SCHED_RR, 0, 1 + (98 * level + 15) / 31};
    default:
      return {SCHED_OTHER, NiceForLevel(level), 0};
  }
}

void ClassFor(int policy, int nice, int rt, ULONG* pclass, int* level) {
  if (policy == SCHED_RR || policy == SCHED_FIFO) {
    *pclass = PRTYC_TIMECRITICAL;
    int l = ((rt - 1) * 31 + 49) / 98;
    *level = l < 0 ? 0 : l > 31 ? 31 : l;
    return;
  }
  *pclass = policy == SCHED_IDLE ? PRTYC_IDLETIME : PRTYC_REGULAR;
  *level = LevelForNice(nice);
}

void LearnPriority(ThreadEntry& e) {
  if (e.priority_known) return;
  pid_t tid = e.ktid.load();
  int policy = sched_getscheduler(tid);
  struct sched_param param {};
  sched_getparam(tid, &param);
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, id_t(tid));
  if (errno) nice = 0;
  ClassFor(policy < 0 ? SCHED_OTHER : policy, nice, param.sched_priority, &e.pclass, &e.level);
  e.priority_known = true;
}

}  // namespace doscalls

using namespace doscalls;

static APIRET SetPriority(ULONG scope, ULONG pclass, LONG delta, ULONG id) {
  if (scope != PRTYS_THREAD) return ERROR_INVALID_SCOPE;
  if (pclass > PRTYC_FOREGROUNDSERVER) return ERROR_INVALID_PCLASS;
  if (delta < PRTYD_MINIMUM || delta > PRTYD_MAXIMUM) return ERROR_INVALID_PDELTA;
  if (id > 0xFFFFFFFFul) return ERROR_INVALID_THREADID;
  std::shared_ptr<ThreadEntry> target = id == 0 ? CurrentThread() : FindThread(TID(id));
  if (!target) return ERROR_INVALID_THREADID;
  WaitStarted(*target);  // a thread just created has no kernel id yet
  ThreadsLock lock;
  ThreadEntry* e = FindThreadLocked(target->id);
  if (!e) return ERROR_INVALID_THREADID;
  LearnPriority(*e);

  ULONG to_class = pclass == PRTYC_NOCHANGE ? e->pclass : pclass;
  int to_level = e->level + int(delta);
  to_level = to_level < 0 ? 0 : to_level > 31 ? 31 : to_level;
  if (to_class == e->pclass && to_level == e->level) return NO_ERROR;
  // A refusal answers for what the caller asked to change.
  APIRET refused = to_class != e->pclass ? ERROR_INVALID_PCLASS : ERROR_INVALID_PDELTA;

  KernelPriority from = KernelFor(e->pclass, e->level);
  KernelPriority to = KernelFor(to_class, to_level);
  pid_t tid = e->ktid.load();
  bool policy_changed = false;
  if (to.policy != from.policy || to.rt != from.rt) {
    struct sched_param p {};
    p.sched_priority = to.rt;
    if (Sys().setscheduler(tid, to.policy, &p) != 0) return refused;
    policy_changed = true;
  }
  if (to.policy != SCHED_RR && Sys().setpriority(PRIO_PROCESS, id_t(tid), to.nice) != 0) {
    if (policy_changed) {
      struct sched_param p {};
      p.sched_priority = from.rt;
      Sys().setscheduler(tid, from.policy, &p);
    }
    return refused;
  }
  e->pclass = to_class;
  e->level = to_level;
  return NO_ERROR;
}

APIRET DosSetPriority(ULONG scope, ULONG pclass, LONG delta, ULONG id) {
  return base::Guarded([&] { return SetPriority(scope, pclass, delta, id); });
}
