// What events and resources share: the semaphore name, the create option, the timeout.
#pragma once

#include <string>

#include "frame.h"
#include "os2sem.h"

namespace tv::sem {

// "\SEM32\JXT\" and the name argument upper-cased (a to z only). Blanks stay: 'job done'
// and ' job done' are different semaphores. A name holding a zero byte names no semaphore
// (cut there it would be another's): the functions answer it as a name they cannot use.
std::string SemaphoreName(const char* arg);

// The optional second argument of a create: its trimmed, upper-cased text beginning with
// "O" ('occurred', 'owned', ' o ') asks for the signalled state.
bool CreateSignalled(const Call& call);

// The optional second argument of a wait: a leading decimal number is the limit in
// milliseconds (0: no wait); no argument, or one that does not begin with a digit, waits
// without limit.
ULONG Timeout(const Call& call);

// A handle as the package hands it out, read back: unsigned decimal, the whole 32-bit range.
uint32_t HandleFromArg(const char* text);

// One argument present, or two both present: the form of the create and wait functions.
inline bool OneOrTwoPresent(const Call& call) {
  return (call.CountIs(1) && call.Present(0)) || (call.CountIs(2) && call.AllPresent(2));
}

}  // namespace tv::sem
