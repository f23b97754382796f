// What events and resources share: the semaphore name, the create option, the timeout.
#pragma once

#include <string>

#include "frame.h"
#include "os2err.h"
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

// A semaphore opened by the name in the call's first argument for the length of one call,
// and closed when the call is done (closing a resource never gives up an ownership the call
// gained). When there is none by that name, the call's result is set to not_found.
template <typename Handle, APIRET (*Open)(PCSZ, Handle*), APIRET (*Close)(Handle)>
class ByName {
 public:
  ByName(Call& call, const char* not_found) {
    // A name holding a zero byte would name another semaphore: it names none.
    rc_ = call.HasZero(0) ? ERROR_SEM_NOT_FOUND : Open(SemaphoreName(call.Text(0)).c_str(), &handle_);
    if (rc_ != NO_ERROR) call.Set(not_found);
  }
  ~ByName() {
    if (rc_ == NO_ERROR) Close(handle_);
  }
  ByName(const ByName&) = delete;
  ByName& operator=(const ByName&) = delete;
  bool ok() const { return rc_ == NO_ERROR; }
  Handle get() const { return handle_; }

 private:
  Handle handle_ = 0;
  APIRET rc_;
};

using EventByName = ByName<HEV, DosOpenEventSem, DosCloseEventSem>;
using ResourceByName = ByName<HMTX, DosOpenMutexSem, DosCloseMutexSem>;

}  // namespace tv::sem
