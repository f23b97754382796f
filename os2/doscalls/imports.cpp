// Routing the REXX interpreter's calls to other libraries through the bracketing stubs.
//
// The interpreter (libregina) reaches every function of another library through its table
// of imported functions, which the loader fills once at load. We point each entry at a stub
// (imports_x86_64.S) that keeps the thread's depth in such calls, so a suspend knows for sure
// whether a thread is inside the C library, the allocator (whichever one the host uses) or
// the loader, without looking at their code or data. A few imports get a wrapper of ours
// behind the stub as well:
//   - the interpreter's mutexes are counted, so a thread is never held while it owns one;
//   - a signal handler it installs keeps the suspend signal blocked while it runs, so a
//     thread is never held in the middle of it; one for a halt signal goes behind ours
//     (halt.cpp), which must stay in front;
//   - its naps (usleep) and polls, which Linux never restarts after a signal, go on for
//     their full time instead of ending early because of a suspend.
// Calls that must see their true caller (the long jumps, dlsym) or that unwind the stack
// (thread exit, cancellation) are left as they are.
#include "doscalls/safepoint.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#define INCL_RXSYSEXIT
#include <rexxsaa.h>

#include "doscalls/interrupt.h"
#include "doscalls/thread_table.h"

extern "C" {
__thread doscalls::ThreadPlace tv_place
    __attribute__((tls_model("initial-exec"), visibility("hidden")));
}

namespace doscalls {
namespace {

struct Interpreter {
  uintptr_t text_lo = 0, text_hi = 0;  // its executable code
  bool tracked = false;
};
Interpreter g_interp;

}  // namespace

bool ImportsTracked() { return g_interp.tracked; }

bool InInterpreter(uintptr_t pc) { return pc >= g_interp.text_lo && pc < g_interp.text_hi; }

}  // namespace doscalls

#if defined(__x86_64__)

namespace {

constexpr size_t kImportStubs = 256;  // keep in step with SLOTS in imports_x86_64.S

}  // namespace

extern "C" {
__attribute__((visibility("hidden"))) uintptr_t tv_import_targets[kImportStubs];
extern const char tv_import_stubs[] __attribute__((visibility("hidden")));

// A tracked call returned with a suspend pending.
__attribute__((visibility("hidden"))) void tv_import_returned() { doscalls::HoldPoint(); }

// The record of tracked calls does not match the stack: nothing sound can follow.
__attribute__((visibility("hidden"), noreturn)) void tv_import_lost() {
  static const char kMsg[] = "Tolvanes: the record of the interpreter's calls is corrupt\n";
  ssize_t ignored = write(2, kMsg, sizeof kMsg - 1);
  (void)ignored;
  abort();
}
}

namespace doscalls {
namespace {

using LockFn = int (*)(pthread_mutex_t*);
using SigactionFn = int (*)(int, const struct sigaction*, struct sigaction*);
using UsleepFn = int (*)(useconds_t);
using PollChkFn = int (*)(struct pollfd*, nfds_t, int, size_t);

LockFn g_lock, g_unlock;
SigactionFn g_sigaction;
UsleepFn g_usleep;
PollChkFn g_poll_chk;

int CountedLock(pthread_mutex_t* m) {
  int r = g_lock(m);
  if (r == 0 || r == EOWNERDEAD) ++Place().rlocks;
  return r;
}

// Releasing the last one ends in the stub, which holds the thread if a suspend is pending.
int CountedUnlock(pthread_mutex_t* m) {
  int r = g_unlock(m);
  if (r == 0 && Place().rlocks > 0) --Place().rlocks;
  return r;
}

int MaskedSigaction(int sig, const struct sigaction* act, struct sigaction* old) {
  int rc = 0;
  if (ChainHaltHandler(sig, act, old, g_sigaction, &rc)) return rc;
  if (!act || act->sa_handler == SIG_DFL || act->sa_handler == SIG_IGN) return g_sigaction(sig, act, old);
  struct sigaction copy = *act;
  sigaddset(&copy.sa_mask, SuspendSignal());
  return g_sigaction(sig, &copy, old);
}

int64_t NowNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A nap that a signal cut short sleeps the rest, unless the thread is being killed.
int FullUsleep(useconds_t us) {
  int64_t end = NowNs() + int64_t(us) * 1000;
  for (;;) {
    int r = g_usleep(us);
    if (r == 0 || errno != EINTR || InterruptPending()) return r;
    int64_t left = end - NowNs();
    if (left <= 0) return 0;
    us = useconds_t((left + 999) / 1000);
  }
}

int FullPoll(struct pollfd* fds, nfds_t n, int timeout, size_t fdslen) {
  int64_t end = timeout > 0 ? NowNs() + int64_t(timeout) * 1000000 : 0;
  for (;;) {
    int r = g_poll_chk(fds, n, timeout, fdslen);
    if (r >= 0 || errno != EINTR || InterruptPending()) return r;
    if (timeout > 0) {
      int64_t left = end - NowNs();
      if (left <= 0) return 0;
      timeout = int((left + 999999) / 1000000);
    }
  }
}

struct Wrapper {
  const char* name;
  void** real;
  void* ours;
};
const Wrapper kWrappers[] = {
    {"pthread_mutex_lock", reinterpret_cast<void**>(&g_lock), reinterpret_cast<void*>(CountedLock)},
    {"pthread_mutex_unlock", reinterpret_cast<void**>(&g_unlock), reinterpret_cast<void*>(CountedUnlock)},
    {"sigaction", reinterpret_cast<void**>(&g_sigaction), reinterpret_cast<void*>(MaskedSigaction)},
    {"usleep", reinterpret_cast<void**>(&g_usleep), reinterpret_cast<void*>(FullUsleep)},
    {"__poll_chk", reinterpret_cast<void**>(&g_poll_chk), reinterpret_cast<void*>(FullPoll)},
};

// Calls that must reach their function directly: they return twice, never return by the
// stack, unwind it, or look at who called them.
bool LeftAlone(const char* name) {
  static const char* const kNames[] = {
      "_setjmp", "setjmp", "__sigsetjmp", "sigsetjmp", "longjmp", "_longjmp", "siglongjmp",
      "__longjmp_chk", "vfork", "pthread_exit", "__pthread_unwind_next",
      "__pthread_register_cancel", "__pthread_unregister_cancel", "dlsym", "dlvsym",
      "__tls_get_addr", "getcontext", "setcontext", "swapcontext", "makecontext"};
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

// Lock-free leaf calls of the C library, left unbracketed: each runs a few instructions on
// the caller's own memory (or the thread's own locale and errno), takes no lock, allocates
// nothing and calls nothing else, so not counting a thread as inside one loses nothing: it
// keeps nothing another thread needs, and returns at once. They are most of the
// interpreter's outside calls (a string clause makes several), and bracketing them cost a
// script that had started a thread a tenth of its speed. A suspend whose signal lands in one
// is not taken there (the thread is outside the interpreter's code): it is noted and taken
// at the next hold point, or by the signal the suspender sends again while it waits. Not here, though their names are alike:
// strdup (allocates), strerror (may read a translation under a lock), strftime (the time
// zone's lock), strtod (may allocate for a long number), the stdio calls (stream locks).
bool LeafCall(const char* name) {
  static const char* const kNames[] = {
      // memory and strings
      "memchr", "memcmp", "memcpy", "memmove", "memset", "memrchr", "mempcpy", "__memcpy_chk",
      "__memmove_chk", "__memset_chk", "strlen", "strnlen", "strcmp", "strncmp", "strchr",
      "strrchr", "strcspn", "strspn", "strpbrk", "strstr", "strcpy", "strncpy", "strcat",
      "strncat", "stpcpy", "stpncpy", "__strcpy_chk", "__strncpy_chk", "__strcat_chk",
      "__strncat_chk", "__stpcpy_chk", "wcslen", "wcscmp", "wcsncmp", "wcschr", "wcscpy",
      "wmemcpy", "wmemset", "wmemcmp",
      // character classes and case, through the thread's locale
      "__ctype_b_loc", "__ctype_tolower_loc", "__ctype_toupper_loc", "tolower", "toupper",
      "isalpha", "isdigit", "isspace", "isalnum", "isupper", "islower", "isxdigit",
      // numbers and the thread's own words
      "strtol", "strtoll", "strtoul", "strtoull", "div", "ldiv", "abs", "labs",
      "__errno_location", "pthread_self", "pthread_getspecific", "sigemptyset", "sigaddset",
      // arithmetic of the math library
      "sqrt", "floor", "ceil", "fabs", "fmod", "trunc", "round", "modf", "frexp", "ldexp"};
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

struct Module {
  uintptr_t want = 0;  // the interpreter's load address, from dladdr
  uintptr_t base = 0;  // the loader's load bias
  bool named = false;  // a library of its own, not the host program
  uintptr_t lo = UINTPTR_MAX, hi = 0;  // its whole mapping
  uintptr_t text_lo = 0, text_hi = 0;
  uintptr_t relro_lo = 0, relro_hi = 0;  // made read-only after load
  const ElfW(Dyn)* dyn = nullptr;
};

int FindModule(struct dl_phdr_info* info, size_t, void* arg) {
  auto* m = static_cast<Module*>(arg);
  uintptr_t lo = UINTPTR_MAX, hi = 0, tlo = 0, thi = 0, rlo = 0, rhi = 0;
  const ElfW(Dyn)* dyn = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    uintptr_t a = info->dlpi_addr + ph.p_vaddr;
    if (ph.p_type == PT_LOAD) {
      if (a < lo) lo = a;
      if (a + ph.p_memsz > hi) hi = a + ph.p_memsz;
      if (ph.p_flags & PF_X) {
        tlo = a;
        thi = a + ph.p_memsz;
      }
    } else if (ph.p_type == PT_DYNAMIC) {
      dyn = reinterpret_cast<const ElfW(Dyn)*>(a);
    } else if (ph.p_type == PT_GNU_RELRO) {
      rlo = a;
      rhi = a + ph.p_memsz;
    }
  }
  if (m->want < lo || m->want >= hi) return 0;
  m->lo = lo;
  m->hi = hi;
  m->text_lo = tlo;
  m->text_hi = thi;
  m->relro_lo = rlo;
  m->relro_hi = rhi;
  m->dyn = dyn;
  m->base = info->dlpi_addr;
  m->named = info->dlpi_name && info->dlpi_name[0];
  return 1;
}

// The loader has already relocated most table addresses of the dynamic section in place;
// where it has not, they are offsets from the load address.
uintptr_t Address(uintptr_t value, const Module& m) {
  return value >= m.lo && value < m.hi ? value : value + m.base;
}

void Track() {
  Dl_info di;
  void* start = reinterpret_cast<void*>(&RexxStart);
  if (!dladdr(start, &di) || !di.dli_fbase) return;
  Module m;
  m.want = reinterpret_cast<uintptr_t>(start);
  if (!dl_iterate_phdr(FindModule, &m) || !m.dyn || !m.text_hi) return;
  // The interpreter may be linked into the host program itself: then its calls cannot be
  // told from the host's own, and no thread is held in REXX clauses.
  if (!m.named) return;

  uintptr_t jmprel = 0, symtab = 0, strtab = 0;
  size_t pltsz = 0;
  bool rela = false, now = false;
  for (const ElfW(Dyn)* d = m.dyn; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_JMPREL: jmprel = Address(d->d_un.d_ptr, m); break;
      case DT_PLTRELSZ: pltsz = d->d_un.d_val; break;
      case DT_PLTREL: rela = d->d_un.d_val == DT_RELA; break;
      case DT_SYMTAB: symtab = Address(d->d_un.d_ptr, m); break;
      case DT_STRTAB: strtab = Address(d->d_un.d_ptr, m); break;
      case DT_FLAGS: now = now || (d->d_un.d_val & DF_BIND_NOW); break;
      case DT_FLAGS_1: now = now || (d->d_un.d_val & DF_1_NOW); break;
    }
  }
  // Bound lazily, an entry would be filled by the loader at its first call, over ours.
  if (!jmprel || !symtab || !strtab || !rela || !now) return;
  auto* rel = reinterpret_cast<const ElfW(Rela)*>(jmprel);
  size_t n = pltsz / sizeof(ElfW(Rela));
  auto* syms = reinterpret_cast<const ElfW(Sym)*>(symtab);
  auto* names = reinterpret_cast<const char*>(strtab);

  // First look: few enough entries for the stubs.
  struct Patch {
    uintptr_t* slot;
    uintptr_t target;
  };
  static Patch patches[kImportStubs];
  size_t count = 0;
  uintptr_t page_lo = UINTPTR_MAX, page_hi = 0;
  for (size_t i = 0; i < n; ++i) {
    if (ELF64_R_TYPE(rel[i].r_info) != R_X86_64_JUMP_SLOT) continue;
    const char* name = names + syms[ELF64_R_SYM(rel[i].r_info)].st_name;
    auto* slot = reinterpret_cast<uintptr_t*>(m.base + rel[i].r_offset);
    uintptr_t target = *slot;
    // Its own exported functions, called through the table: the interpreter's own code.
    if (target >= m.lo && target < m.hi) continue;
    if (LeftAlone(name) || LeafCall(name)) continue;
    if (count == kImportStubs) return;
    for (const Wrapper& w : kWrappers)
      if (std::strcmp(w.name, name) == 0) {
        *w.real = reinterpret_cast<void*>(target);
        target = reinterpret_cast<uintptr_t>(w.ours);
      }
    patches[count++] = Patch{slot, target};
    uintptr_t s = reinterpret_cast<uintptr_t>(slot);
    if (s < page_lo) page_lo = s;
    if (s + sizeof(uintptr_t) > page_hi) page_hi = s + sizeof(uintptr_t);
  }
  if (count == 0) return;

  doscalls::g_interp.text_lo = m.text_lo;
  doscalls::g_interp.text_hi = m.text_hi;
  long page = sysconf(_SC_PAGESIZE);
  page_lo &= ~uintptr_t(page - 1);
  page_hi = (page_hi + uintptr_t(page) - 1) & ~uintptr_t(page - 1);
  // Bound at once, the table is usually made read-only after load: open it for our writes
  // only, and close it again.
  bool relro = page_lo >= m.relro_lo && page_hi <= ((m.relro_hi + uintptr_t(page) - 1) & ~uintptr_t(page - 1));
  if (mprotect(reinterpret_cast<void*>(page_lo), page_hi - page_lo, PROT_READ | PROT_WRITE) != 0) return;
  for (size_t i = 0; i < count; ++i) {
    tv_import_targets[i] = patches[i].target;
    __atomic_store_n(patches[i].slot, reinterpret_cast<uintptr_t>(tv_import_stubs + 16 * i),
                     __ATOMIC_RELEASE);
  }
  if (relro) mprotect(reinterpret_cast<void*>(page_lo), page_hi - page_lo, PROT_READ);
  // Handlers the interpreter installed before now get the suspend signal in their mask too.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SuspendSignal()) continue;
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN)
      continue;
    if (!InInterpreter(reinterpret_cast<uintptr_t>(old.sa_handler))) continue;
    sigaddset(&old.sa_mask, SuspendSignal());
    sigaction(sig, &old, nullptr);
  }
  doscalls::g_interp.tracked = true;
}

}  // namespace

void TrackImports() {
  static std::once_flag once;
  std::call_once(once, Track);
}

}  // namespace doscalls

#else  // no stubs for this processor: threads are held only at the other hold points

namespace doscalls {
void TrackImports() {}
}  // namespace doscalls

#endif
