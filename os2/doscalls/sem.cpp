#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/errors.h"
#include "base/handles.h"
#include "doscalls/interrupt.h"
#include "doscalls/thread_table.h"
#include "os2err.h"
#include "os2sem.h"
#include "store/store.h"
#include "tv/named_sem.h"

namespace {

using store::Kind;
using store::Object;

// --- handles: per process, in the layer's handle table (base/handles.h), events and
// mutexes each with a tag of their own, so a stale or made-up number, or a handle of the
// other kind, answers ERROR_INVALID_HANDLE instead of reaching another semaphore. Both tags
// set the top bit (scripts read the handles back above 2^31); a handle is never 0.
struct SemHandle {
  Object* obj = nullptr;
  bool held = false;  // the creator's handle keeps the semaphore alive; an opened one uses it
};

// The two tables share one lock, which a fork handler takes (below) and which is held only
// for a look-up: the store's lock is only ever taken after it.
template <base::HandleKind K>
using SemTable = base::HandleTable<SemHandle, K, base::NoLock>;

struct Handles {
  static std::mutex mu;
  SemTable<base::HandleKind::kEvent> events;
  SemTable<base::HandleKind::kMutex> mutexes;
};

// A child made by fork must not inherit the table's lock held by another thread.
void HandlesPrepare();
void HandlesRelease();

std::mutex Handles::mu;

Handles& H() {
  static Handles* h = [] {
    Handles* t = new Handles();
    // The store's fork handlers first: handlers registered later prepare first, so a fork
    // takes this table's lock before the store's, in the order every caller takes them.
    store::MappedCount();
    pthread_atfork(HandlesPrepare, HandlesRelease, HandlesRelease);
    return t;
  }();
  return *h;
}

void HandlesPrepare() { H().mu.lock(); }
void HandlesRelease() { H().mu.unlock(); }

// Calls f with the table of a kind of semaphore (called with the lock held).
template <class F>
auto WithTable(Handles& h, Kind kind, F f) {
  return kind == Kind::kEvent ? f(h.events) : f(h.mutexes);
}

APIRET NewHandle(Object* obj, Kind kind, bool held, uint32_t* out) {
  Handles& h = H();
  try {
    auto rec = std::make_shared<SemHandle>();
    rec->obj = obj;
    rec->held = held;
    std::lock_guard<std::mutex> lock(h.mu);
    *out = WithTable(h, kind, [&](auto& t) { return t.Add(std::move(rec)); });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return *out ? NO_ERROR : ERROR_TOO_MANY_HANDLES;
}

// The record a handle of the kind names; null otherwise. Called with the lock held.
SemHandle* FindHandle(Handles& h, uint32_t handle, Kind kind) {
  return WithTable(h, kind, [&](auto& t) { return t.Peek(handle); });
}

// The object behind a handle, kept open while the caller works with it even if another
// thread closes the handle meanwhile.
class Held {
 public:
  Held(uint32_t handle, Kind kind) {
    Handles& h = H();
    std::lock_guard<std::mutex> lock(h.mu);
    if (SemHandle* s = FindHandle(h, handle, kind)) {
      o_ = s->obj;
      store::Retain(o_);
    }
  }
  ~Held() { store::Release(o_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Object* get() const { return o_; }

 private:
  Object* o_ = nullptr;
};

APIRET CloseHandle(uint32_t handle, Kind kind) {
  std::shared_ptr<SemHandle> rec;
  {
    Handles& h = H();
    std::lock_guard<std::mutex> lock(h.mu);
    rec = WithTable(h, kind, [&](auto& t) { return t.Remove(handle); });
  }
  if (!rec) return ERROR_INVALID_HANDLE;
  if (rec->held) store::Unhold(rec->obj);
  else store::Release(rec->obj);
  return NO_ERROR;
}

bool IsSemName(PCSZ name) {
  const char* prefix = "\\SEM32\\";
  for (; *prefix; ++name, ++prefix) {
    char c = *name;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != *prefix) return false;
  }
  return true;
}

APIRET CreateSem(PCSZ name, Kind kind, size_t size, const store::Init& init, Object** o) {
  if (name == nullptr) return store::CreateUnnamed(kind, size, init, o);
  if (!IsSemName(name)) return ERROR_INVALID_NAME;
  return store::Create(name, kind, size, init, o);
}

APIRET OpenSem(PCSZ name, Kind kind, uint32_t* handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  *handle = 0;
  if (!IsSemName(name)) return ERROR_INVALID_NAME;
  Object* o;
  // A handle opened by name only uses the semaphore: the calls that open one (a post, a
  // query) are over in a moment, and a wait that blocks holds it for as long as it waits.
  APIRET rc = store::Open(name, kind, false, &o);
  if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SEM_NOT_FOUND;
  if (rc != NO_ERROR) return rc;
  rc = NewHandle(o, kind, false, handle);
  if (rc != NO_ERROR) store::Release(o);
  return rc;
}

// --- time ---
// Deadlines in nanoseconds, so a wait never ends before its full limit.
int64_t NowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
constexpr int64_t kMs = 1000000;

bool Forever(ULONG timeout) { return uint32_t(timeout) == 0xFFFFFFFFu; }

// The length of the next slice of a wait in nanoseconds: at most kInterruptSliceMs, so a
// killed thread notices its flag even when the signal came before it blocked. -1 when the
// limit is over.
int64_t NextSlice(ULONG timeout, int64_t deadline) {
  const int64_t slice = int64_t(doscalls::kInterruptSliceMs) * kMs;
  if (Forever(timeout)) return slice;
  int64_t left = deadline - NowNs();
  if (left <= 0) return -1;
  return left < slice ? left : slice;
}

// --- events: a post counter and a sequence number that every post advances. A waiter
// returns once the counter is above 0 or the sequence moved since it began, so a post
// releases every waiter even when a reset follows at once. The two share one word (the
// sequence in its low half, where the futex waits, the count in its high half) and a post
// moves both in one step: moved one after the other, a waiter that saw the new count, reset
// it and began its next wait before the sequence moved would take that move for a new post
// and return for a post it had already had (a ping-pong between two programs then lost
// step and waited for ever).
struct EventCell {
  std::atomic<uint64_t> state;
  std::atomic<uint32_t> waiters;
};
static_assert(sizeof(std::atomic<uint64_t>) == 8, "the state is one word");

uint32_t SeqOf(uint64_t state) { return uint32_t(state); }
uint32_t CountOf(uint64_t state) { return uint32_t(state >> 32); }

EventCell* Event(Object* o) { return static_cast<EventCell*>(store::Data(o)); }

// The futex word: the low half of the state (the machine is little-endian).
uint32_t* SeqWord(EventCell* e) { return reinterpret_cast<uint32_t*>(&e->state); }
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the sequence is the low half");

long Futex(uint32_t* word, int op, uint32_t val, const struct timespec* ts) {
  return syscall(SYS_futex, word, op, val, ts, nullptr, 0);
}

void InitEvent(Object* o, void* ctx) {
  EventCell* e = new (store::Data(o)) EventCell();
  e->state.store(uint64_t(*static_cast<BOOL32*>(ctx) ? 1 : 0) << 32);
  e->waiters.store(0);
}

// --- mutexes: a robust, process-shared, recursive pthread mutex; the owner and count kept
// beside it for queries.
struct MutexCell {
  pthread_mutex_t m;
  std::atomic<uint32_t> pid;
  std::atomic<uint32_t> tid;
  std::atomic<uint32_t> count;
};

MutexCell* Mutex(Object* o) { return static_cast<MutexCell*>(store::Data(o)); }

uint32_t MyTid() { return uint32_t(syscall(SYS_gettid)); }

void InitMutex(Object* o, void* ctx) {
  MutexCell* m = new (store::Data(o)) MutexCell();
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m->m, &a);
  pthread_mutexattr_destroy(&a);
  m->pid.store(0);
  m->tid.store(0);
  m->count.store(0);
  if (*static_cast<BOOL32*>(ctx) && pthread_mutex_lock(&m->m) == 0) {
    m->pid.store(uint32_t(getpid()));
    m->tid.store(MyTid());
    m->count.store(1);
  }
}

// While a thread of this process owns a mutex, the process holds the object, so that closing
// the handle of the request does not let the semaphore (and the mutex under its owner) go.
void Pin(Object* o) { store::Hold(o); }
void Unpin(Object* o) { store::Unhold(o); }

// Keeps the semaphore alive while a thread blocks on it, whatever its handle: the creator
// may destroy it meanwhile, and it must still be there for whoever posts it.
class HeldWhileWaiting {
 public:
  explicit HeldWhileWaiting(Object* o) : o_(o), ok_(store::Hold(o) == NO_ERROR) {}
  ~HeldWhileWaiting() {
    if (ok_) store::Unhold(o_);
  }
  HeldWhileWaiting(const HeldWhileWaiting&) = delete;
  HeldWhileWaiting& operator=(const HeldWhileWaiting&) = delete;
  bool ok() const { return ok_; }

 private:
  Object* o_;
  bool ok_;
};

}  // namespace

// ---------------------------------------------------------------- events

APIRET DosCreateEventSem(PCSZ name, HEV* hev, ULONG, BOOL32 fState) {
  return base::Guarded([&]() -> APIRET {
    if (!hev) return ERROR_INVALID_PARAMETER;
    *hev = 0;
    store::Init init;
    init.init = InitEvent;
    init.ctx = &fState;
    Object* o;
    APIRET rc = CreateSem(name, Kind::kEvent, sizeof(EventCell), init, &o);
    if (rc != NO_ERROR) return rc;
    rc = NewHandle(o, Kind::kEvent, true, hev);
    if (rc != NO_ERROR) store::Unhold(o);
    return rc;
  });
}

APIRET DosOpenEventSem(PCSZ name, HEV* hev) {
  return base::Guarded([&]() -> APIRET { return OpenSem(name, Kind::kEvent, hev); });
}

APIRET DosCloseEventSem(HEV hev) {
  return base::Guarded([&]() -> APIRET { return CloseHandle(hev, Kind::kEvent); });
}

APIRET DosPostEventSem(HEV hev) {
  return base::Guarded([&]() -> APIRET {
    Held h(hev, Kind::kEvent);
    if (!h.get()) return ERROR_INVALID_HANDLE;
    EventCell* e = Event(h.get());
    uint64_t state = e->state.load();
    uint64_t next;
    do {
      // The count stops at its top instead of wrapping to 0, which would read as "reset".
      uint32_t count = CountOf(state) == UINT32_MAX ? UINT32_MAX : CountOf(state) + 1;
      next = uint64_t(count) << 32 | uint32_t(SeqOf(state) + 1);
    } while (!e->state.compare_exchange_weak(state, next));
    uint32_t old = CountOf(state);
    if (e->waiters.load() > 0) Futex(SeqWord(e), FUTEX_WAKE, INT_MAX, nullptr);
    return old == 0 ? NO_ERROR : ERROR_ALREADY_POSTED;
  });
}

APIRET DosResetEventSem(HEV hev, ULONG* postCount) {
  return base::Guarded([&]() -> APIRET {
    Held h(hev, Kind::kEvent);
    if (!h.get()) return ERROR_INVALID_HANDLE;
    EventCell* e = Event(h.get());
    uint64_t state = e->state.load();
    while (!e->state.compare_exchange_weak(state, uint64_t(SeqOf(state)))) {
    }
    uint32_t old = CountOf(state);
    if (postCount) *postCount = old;
    return old == 0 ? ERROR_ALREADY_RESET : NO_ERROR;
  });
}

namespace os2 {

uint64_t NamesGeneration() { return store::NamesGeneration(); }

bool SemaphoreHeld(uint32_t handle) {
  // The table's lock keeps the handle open while we look (the store's lock is only ever
  // taken after it).
  Handles& h = H();
  std::lock_guard<std::mutex> lock(h.mu);
  SemHandle* s = FindHandle(h, handle, Kind::kEvent);
  if (!s) s = FindHandle(h, handle, Kind::kMutex);
  return s && store::Held(s->obj);
}

}  // namespace os2

APIRET DosQueryEventSem(HEV hev, ULONG* postCount) {
  return base::Guarded([&]() -> APIRET {
    if (!postCount) return ERROR_INVALID_PARAMETER;
    Held h(hev, Kind::kEvent);
    if (!h.get()) return ERROR_INVALID_HANDLE;
    *postCount = CountOf(Event(h.get())->state.load());
    return NO_ERROR;
  });
}

// How long a wait watches for a post before it sleeps, and whether it does: only when the
// process may run on more than one CPU.
constexpr int64_t kSpinNs = 20000;
bool SpinFirst() {
  static const bool several = [] {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
  }();
  return several;
}
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

APIRET DosWaitEventSem(HEV hev, ULONG timeout) {
  return base::Guarded([&]() -> APIRET {
    Held h(hev, Kind::kEvent);
    if (!h.get()) return ERROR_INVALID_HANDLE;
    EventCell* e = Event(h.get());
    uint64_t first = e->state.load();
    uint32_t start = SeqOf(first);
    if (CountOf(first) > 0) return NO_ERROR;
    if (timeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
    HeldWhileWaiting held(h.get());
    if (!held.ok()) return ERROR_INVALID_HANDLE;
    int64_t deadline = Forever(timeout) ? 0 : NowNs() + int64_t(uint32_t(timeout)) * kMs;
    // A post while the thread is held moves the sequence, which it sees once resumed.
    doscalls::InWait waiting;
    if (SpinFirst()) {
      // Another CPU may post within a few microseconds (a ping-pong between two programs):
      // watching for it a moment saves the poster its wake-up call and this thread the sleep.
      // Bounded, and never with one CPU, where spinning only keeps the poster from running.
      int64_t until = NowNs() + kSpinNs;
      for (int i = 1;; ++i) {
        uint64_t now = e->state.load(std::memory_order_acquire);
        if (SeqOf(now) != start || CountOf(now) > 0) return NO_ERROR;
        if (i % 64 == 0 && (NowNs() > until || doscalls::InterruptPending())) break;
        CpuRelax();
      }
    }
    for (;;) {
      os2::WatchHalts();
      if (doscalls::InterruptPending()) return ERROR_INTERRUPT;
      int64_t slice = NextSlice(timeout, deadline);
      if (slice < 0) return ERROR_TIMEOUT;
      struct timespec ts = {time_t(slice / 1000000000), long(slice % 1000000000)};
      e->waiters.fetch_add(1);
      if (SeqOf(e->state.load()) == start) Futex(SeqWord(e), FUTEX_WAIT, start, &ts);
      e->waiters.fetch_sub(1);
      uint64_t now = e->state.load();
      if (SeqOf(now) != start || CountOf(now) > 0) return NO_ERROR;
    }
  });
}

// ---------------------------------------------------------------- mutexes

APIRET DosCreateMutexSem(PCSZ name, HMTX* hmtx, ULONG, BOOL32 fState) {
  return base::Guarded([&]() -> APIRET {
    if (!hmtx) return ERROR_INVALID_PARAMETER;
    *hmtx = 0;
    store::Init init;
    init.init = InitMutex;
    init.ctx = &fState;
    Object* o;
    APIRET rc = CreateSem(name, Kind::kMutex, sizeof(MutexCell), init, &o);
    if (rc != NO_ERROR) return rc;
    if (Mutex(o)->count.load() > 0) Pin(o);
    rc = NewHandle(o, Kind::kMutex, true, hmtx);
    if (rc != NO_ERROR) {
      if (Mutex(o)->count.load() > 0) {
        pthread_mutex_unlock(&Mutex(o)->m);
        Unpin(o);
      }
      store::Unhold(o);
    }
    return rc;
  });
}

APIRET DosOpenMutexSem(PCSZ name, HMTX* hmtx) {
  return base::Guarded([&]() -> APIRET { return OpenSem(name, Kind::kMutex, hmtx); });
}

APIRET DosCloseMutexSem(HMTX hmtx) {
  return base::Guarded([&]() -> APIRET { return CloseHandle(hmtx, Kind::kMutex); });
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeout) {
  return base::Guarded([&]() -> APIRET {
    Held h(hmtx, Kind::kMutex);
    Object* o = h.get();
    if (!o) return ERROR_INVALID_HANDLE;
    MutexCell* m = Mutex(o);
    if (timeout != SEM_IMMEDIATE_RETURN && doscalls::InterruptPending()) return ERROR_INTERRUPT;
    int r = pthread_mutex_trylock(&m->m);
    if (r == EBUSY) {
      if (timeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
      HeldWhileWaiting held(o);
      if (!held.ok()) return ERROR_INVALID_HANDLE;
      int64_t deadline = Forever(timeout) ? 0 : NowNs() + int64_t(uint32_t(timeout)) * kMs;
      doscalls::InWait waiting;
      for (;;) {
        os2::WatchHalts();
        if (doscalls::InterruptPending()) return ERROR_INTERRUPT;
        int64_t slice = NextSlice(timeout, deadline);
        if (slice < 0) return ERROR_TIMEOUT;
        struct timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += time_t(slice / 1000000000);
        until.tv_nsec += long(slice % 1000000000);
        if (until.tv_nsec >= 1000000000L) {
          until.tv_sec += 1;
          until.tv_nsec -= 1000000000L;
        }
        r = pthread_mutex_clocklock(&m->m, CLOCK_MONOTONIC, &until);
        if (r != ETIMEDOUT && r != EINTR) break;
      }
    }
    if (r == 0) {
      if (m->count.load() == 0) {
        m->pid.store(uint32_t(getpid()));
        m->tid.store(MyTid());
        Pin(o);
      }
      m->count.fetch_add(1);
      return NO_ERROR;
    }
    if (r == EOWNERDEAD) {
      // The owner died holding it: what it guarded may be half done. Say so, and leave the
      // mutex free rather than owned by a caller that was told its request failed.
      pthread_mutex_consistent(&m->m);
      if (m->count.load() > 0 && m->pid.load() == uint32_t(getpid())) Unpin(o);
      m->pid.store(0);
      m->tid.store(0);
      m->count.store(0);
      pthread_mutex_unlock(&m->m);
      return ERROR_SEM_OWNER_DIED;
    }
    if (r == EAGAIN) return ERROR_TOO_MANY_SEM_REQUESTS;
    return ERROR_SEM_OWNER_DIED;  // ENOTRECOVERABLE: no one can have it cleanly again
  });
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
  return base::Guarded([&]() -> APIRET {
    Held h(hmtx, Kind::kMutex);
    Object* o = h.get();
    if (!o) return ERROR_INVALID_HANDLE;
    MutexCell* m = Mutex(o);
    uint32_t n = m->count.load();
    if (n == 0 || m->pid.load() != uint32_t(getpid()) || m->tid.load() != MyTid())
      return ERROR_NOT_OWNER;
    uint32_t pid = m->pid.load(), tid = m->tid.load();
    if (n == 1) {
      m->pid.store(0);
      m->tid.store(0);
    }
    m->count.store(n - 1);
    if (pthread_mutex_unlock(&m->m) != 0) {
      // Not ours after all (a thread that died owning it had our thread id): leave it.
      m->count.store(n);
      m->pid.store(pid);
      m->tid.store(tid);
      return ERROR_NOT_OWNER;
    }
    if (n == 1) Unpin(o);
    return NO_ERROR;
  });
}

APIRET DosQueryMutexSem(HMTX hmtx, PID* pid, TID* tid, ULONG* count) {
  return base::Guarded([&]() -> APIRET {
    if (!pid || !tid || !count) return ERROR_INVALID_PARAMETER;
    Held h(hmtx, Kind::kMutex);
    if (!h.get()) return ERROR_INVALID_HANDLE;
    MutexCell* m = Mutex(h.get());
    *count = m->count.load();
    *pid = m->pid.load();
    *tid = m->tid.load();
    // An owner that died is nobody: the kernel marked the lock word when it cleaned up after
    // it, and the next request will find the mutex free.
    if (*count > 0 && (__atomic_load_n(&m->m.__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_OWNER_DIED)) {
      *count = 0;
      *pid = 0;
      *tid = 0;
    }
    return NO_ERROR;
  });
}
