// Inside the platform layer only: where a suspended thread may be held.
//
// A thread is held only at a point where it is known to keep nothing that another thread
// needs. Every thread carries a small record of where it is, kept by plain stores to its own
// thread-local storage (no system call, no lock):
//
//   frame     inside a call of the package (the frame's wrapper), or of the layer's own code
//             that tests drive directly;
//   critical  inside a lock or one-time set-up of the layer that others may wait for;
//   rlocks    how many of the interpreter's mutexes it owns (its calls to lock and unlock
//             them are routed through us, see imports.cpp);
//   top       how deep it is in calls that the interpreter makes to other libraries (the C
//             library, the allocator, the loader): every such call is routed through a
//             stub that brackets it;
//   waiting   inside one of the layer's blocking waits (sleep, event, mutex).
//
// The suspend signal's handler holds the thread at once when it waits in the layer, or when
// it was stopped in the interpreter's own code with none of the above. Otherwise it only
// notes the suspend as pending; the thread then holds itself at the first of: the end of its
// package call, the end of the layer's lock, its release of the interpreter's last mutex,
// the return of the interpreter's outside call. Each of these comes before the thread runs
// any more of its REXX program.
#pragma once

#include <cstdint>

namespace doscalls {

constexpr int kImportDepth = 16;  // nested outside calls tracked per thread

struct ThreadPlace {
  uint64_t top;       // bytes used in `slots`, 16 a call (offset 0: read by the stubs)
  uint32_t pending;   // a suspend waits for the next hold point (offset 8: read by the stubs)
  uint32_t frame;
  uint32_t critical;
  uint32_t rlocks;
  uint32_t waiting;
  uint32_t ending;    // the thread's program is over: it is never held again
  // Per tracked call: where it returns to, and the stack pointer it was made with.
  uint64_t slots[2 * kImportDepth];
};

}  // namespace doscalls

extern "C" {
extern __thread doscalls::ThreadPlace tv_place __attribute__((tls_model("initial-exec")));
}

namespace doscalls {

inline ThreadPlace& Place() { return tv_place; }

// Whether the thread's outside calls of the interpreter are bracketed (libregina found and
// its calls routed through the stubs). When not, no thread is held in REXX clauses, only at
// the other hold points.
bool ImportsTracked();
// Whether a program counter lies in the interpreter's own code.
bool InInterpreter(uintptr_t pc);
// Routes the interpreter's outside calls through the stubs; once per process, when it starts
// its first thread. Calls under way then are not bracketed, which is safe: a thread stopped
// outside the interpreter's own code is never held in the signal's handler.
void TrackImports();

// Holds the calling thread if a suspend is pending and nothing keeps it from being held
// here; the hold points call it.
void HoldPoint();

}  // namespace doscalls
