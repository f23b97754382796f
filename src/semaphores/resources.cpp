// Named resources: mutual exclusion between REXX programs in any process, by name.
#include "frame.h"
#include "os2err.h"
#include "os2sem.h"
#include "rules.h"

namespace {

constexpr const char* kNotFound = "Error finding resource name";

}  // namespace

// RxResourceCreate(name [, 'Owned']) -> handle, or "Error creating resource".
TV_FUNCTION(RxResourceCreate) {
  if (!tv::sem::OneOrTwoPresent(call)) return tv::kIncorrectCall;
  BOOL32 owned = tv::sem::CreateSignalled(call) ? 1 : 0;
  HMTX h = 0;
  if (call.HasZero(0) ||
      DosCreateMutexSem(tv::sem::SemaphoreName(call.Text(0)).c_str(), &h, 0, owned) != NO_ERROR)
    call.Set("Error creating resource");
  else
    call.SetUnsigned(h);
  return tv::kHandled;
}

// RxResourceDestroy(handle): closes the handle; unlike events, a bad handle is reported.
TV_FUNCTION(RxResourceDestroy) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  if (DosCloseMutexSem(tv::sem::HandleFromArg(call.Text(0))) != NO_ERROR)
    call.Set("Error destroying resource");
  return tv::kHandled;
}

// RxResourceRequest(name [, milliseconds]): waits until the calling thread owns the
// resource. Each request needs its own release, on the same thread.
TV_FUNCTION(RxResourceRequest) {
  if (!tv::sem::OneOrTwoPresent(call)) return tv::kIncorrectCall;
  ULONG timeout = tv::sem::Timeout(call);
  tv::sem::ResourceByName res(call, kNotFound);
  if (!res.ok()) return tv::kHandled;
  switch (DosRequestMutexSem(res.get(), timeout)) {
    case NO_ERROR: call.Set("Resource available"); break;
    case ERROR_INTERRUPT: call.Set("Interrupted waiting for resource"); break;
    case ERROR_TIMEOUT: call.Set("Timeout waiting for resource"); break;
    default: call.Set("Error waiting for resource"); break;
  }
  return tv::kHandled;
}

// RxResourceRelease(name): gives up one request of the calling thread; silent when the
// thread does not own the resource.
TV_FUNCTION(RxResourceRelease) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::sem::ResourceByName res(call, kNotFound);
  if (!res.ok()) return tv::kHandled;
  DosReleaseMutexSem(res.get());
  return tv::kHandled;
}

// RxResourceQuery(name) -> how many requests its owner holds (0 when free).
TV_FUNCTION(RxResourceQuery) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::sem::ResourceByName res(call, kNotFound);
  if (!res.ok()) return tv::kHandled;
  PID pid = 0;
  TID tid = 0;
  ULONG count = 0;
  switch (DosQueryMutexSem(res.get(), &pid, &tid, &count)) {
    case NO_ERROR: call.SetF("%d", int(count)); break;
    case ERROR_INVALID_PARAMETER: call.Set("Error querying resource"); break;
    default: break;
  }
  return tv::kHandled;
}
