// Named events: REXX programs in any process signal one another by name.
#include "frame.h"
#include "os2err.h"
#include "os2sem.h"
#include "rules.h"

namespace {

constexpr const char* kNotFound = "Error finding event name";

}  // namespace

// RxEventCreate(name [, 'Occurred']) -> handle, or "Error creating event" when the name is
// taken. The handle stays open until RxEventDestroy; the package keeps no record of it.
TV_FUNCTION(RxEventCreate) {
  if (!tv::sem::OneOrTwoPresent(call)) return tv::kIncorrectCall;
  BOOL32 posted = tv::sem::CreateSignalled(call) ? 1 : 0;
  HEV hev = 0;
  if (call.HasZero(0) ||
      DosCreateEventSem(tv::sem::SemaphoreName(call.Text(0)).c_str(), &hev, 0, posted) != NO_ERROR)
    call.Set("Error creating event");
  else
    call.SetUnsigned(hev);
  return tv::kHandled;
}

// RxEventDestroy(handle): closes the handle; a handle that is not valid is passed over.
TV_FUNCTION(RxEventDestroy) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  DosCloseEventSem(tv::sem::HandleFromArg(call.Text(0)));
  return tv::kHandled;
}

// RxEventWaitFor(name [, milliseconds]): waits until the event is posted, or the limit is
// over. A limit that does not begin with a digit ('soon', '-5') waits without limit.
TV_FUNCTION(RxEventWaitFor) {
  if (!tv::sem::OneOrTwoPresent(call)) return tv::kIncorrectCall;
  ULONG timeout = tv::sem::Timeout(call);
  tv::sem::EventByName ev(call, kNotFound);
  if (!ev.ok()) return tv::kHandled;
  switch (DosWaitEventSem(ev.get(), timeout)) {
    case NO_ERROR: call.Set("Event occurred"); break;
    case ERROR_INTERRUPT: call.Set("Interrupted waiting for event"); break;
    case ERROR_TIMEOUT: call.Set("Timeout waiting for event"); break;
    default: call.Set("Error waiting for event"); break;
  }
  return tv::kHandled;
}

// RxEventOccurred(name): posts the event and releases every waiter.
TV_FUNCTION(RxEventOccurred) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::sem::EventByName ev(call, kNotFound);
  if (!ev.ok()) return tv::kHandled;
  switch (DosPostEventSem(ev.get())) {
    case NO_ERROR: break;
    case ERROR_ALREADY_POSTED: call.Set("Event currently in 'occurred' state"); break;
    default: call.Set("Error setting event status"); break;
  }
  return tv::kHandled;
}

// RxEventReset(name) -> how often it was posted since the last reset.
TV_FUNCTION(RxEventReset) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::sem::EventByName ev(call, kNotFound);
  if (!ev.ok()) return tv::kHandled;
  ULONG count = 0;
  switch (DosResetEventSem(ev.get(), &count)) {
    case NO_ERROR: call.SetF("Event occurred %d times since last reset", int(count)); break;
    case ERROR_ALREADY_RESET: call.Set("Event currently in 'reset' state"); break;
    default: break;
  }
  return tv::kHandled;
}

// RxEventQuery(name) -> the post count.
TV_FUNCTION(RxEventQuery) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::sem::EventByName ev(call, kNotFound);
  if (!ev.ok()) return tv::kHandled;
  ULONG count = 0;
  switch (DosQueryEventSem(ev.get(), &count)) {
    case NO_ERROR: call.SetF("%d", int(count)); break;
    case ERROR_INVALID_PARAMETER: call.Set("Error querying event"); break;
    default: break;
  }
  return tv::kHandled;
}
