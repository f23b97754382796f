// Thread control: suspend, resume, kill, priority class and level.
#include "frame.h"
#include "messages.h"
#include "os2err.h"
#include "os2thread.h"

namespace {

constexpr tv::Message kSuspend[] = {
    {NO_ERROR, "Suspended"},
    {ERROR_INVALID_THREADID, "Invalid thread id"},
};
constexpr tv::Message kResume[] = {
    {NO_ERROR, "Resumed"},
    {ERROR_NOT_FROZEN, "Thread not previously suspended"},
    {ERROR_INVALID_THREADID, "Invalid thread id"},
};
constexpr tv::Message kKill[] = {
    {NO_ERROR, "Killed"},
    {ERROR_BUSY, "Thread Busy"},
    {ERROR_INVALID_THREADID, "Invalid thread id"},
};
constexpr tv::Message kSetClass[] = {
    {NO_ERROR, "Class set"},
    {ERROR_INVALID_PCLASS, "Invalid class"},
    {ERROR_INVALID_THREADID, "Invalid Thread id"},
};
constexpr tv::Message kChangePriority[] = {
    {NO_ERROR, "Priority Changed"},
    {ERROR_INVALID_PDELTA, "Invalid delta"},
    {ERROR_INVALID_THREADID, "Invalid Thread id"},
};

// Sets the message of rc from the function's table; a code it does not know is answered
// with the code itself.
template <size_t N>
void Answer(tv::Call& call, APIRET rc, const tv::Message (&messages)[N]) {
  if (const char* text = tv::MessageFor(rc, messages))
    call.Set(text);
  else
    call.SetF("Unknown return code %u", unsigned(rc));
}

bool OneArgument(const tv::Call& call) { return call.CountIs(1) && call.Present(0); }

// The thread id of the first argument; false when the text is no id. Read strictly, since a
// misread id acts on another thread ('4294967298' read modulo 2^32 is thread 2, '3abc' is
// 3): digits alone, blanks around them allowed, within 32 bits. A text without any digit
// reads as 0 as it always did, which names the calling thread where the service takes 0.
bool ThreadId(const tv::Call& call, TID* tid) {
  uint32_t id = 0;
  tv::IdText kind = tv::ReadId(call.Bytes(0), 0xFFFFFFFFu, &id);
  *tid = id;
  return kind != tv::IdText::kInvalid;
}

}  // namespace

// RxSuspendThread(tid): "Suspended". The calling thread cannot suspend itself.
TV_FUNCTION(RxSuspendThread) {
  if (!OneArgument(call)) return tv::kIncorrectCall;
  TID tid;
  APIRET rc = ThreadId(call, &tid) ? DosSuspendThread(tid) : ERROR_INVALID_THREADID;
  Answer(call, rc, kSuspend);
  return tv::kHandled;
}

// RxResumeThread(tid): "Resumed", or "Thread not previously suspended".
TV_FUNCTION(RxResumeThread) {
  if (!OneArgument(call)) return tv::kIncorrectCall;
  TID tid;
  APIRET rc = ThreadId(call, &tid) ? DosResumeThread(tid) : ERROR_INVALID_THREADID;
  Answer(call, rc, kResume);
  return tv::kHandled;
}

// RxKillThread(tid): "Killed"; the sub-procedure on that thread halts at its next clause.
TV_FUNCTION(RxKillThread) {
  if (!OneArgument(call)) return tv::kIncorrectCall;
  TID tid;
  APIRET rc = ThreadId(call, &tid) ? DosKillThread(tid) : ERROR_INVALID_THREADID;
  Answer(call, rc, kKill);
  return tv::kHandled;
}

// RxSetThreadClass(tid, class): class by its first letter, I R T F or S; any other letter
// keeps the class.
TV_FUNCTION(RxSetThreadClass) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  const char* s = call.Text(1);
  while (tv::IsWhite(static_cast<unsigned char>(*s))) ++s;
  ULONG pclass = PRTYC_NOCHANGE;
  switch (tv::Upper(*s)) {
    case 'I': pclass = PRTYC_IDLETIME; break;
    case 'R': pclass = PRTYC_REGULAR; break;
    case 'T': pclass = PRTYC_TIMECRITICAL; break;
    case 'F':
    case 'S': pclass = PRTYC_FOREGROUNDSERVER; break;
  }
  TID tid;
  APIRET rc = ThreadId(call, &tid) ? DosSetPriority(PRTYS_THREAD, pclass, 0, tid)
                                   : ERROR_INVALID_THREADID;
  Answer(call, rc, kSetClass);
  return tv::kHandled;
}

// RxChangeThreadPriority(tid [, delta]): delta +31 when absent, -31 for "min...", a signed
// number, or +31 for any other word ("max").
TV_FUNCTION(RxChangeThreadPriority) {
  if (!call.CountAtLeast(1) || !call.Present(0)) return tv::kIncorrectCall;
  LONG delta = 31;
  if (call.Present(1)) {
    const char* s = call.Text(1);
    while (tv::IsWhite(static_cast<unsigned char>(*s))) ++s;
    if (tv::StartsWithNoCase(s, "MI"))
      delta = -31;
    else if (*s == '+' || *s == '-' || tv::IsDigit(static_cast<unsigned char>(*s)))
      delta = tv::ReadDecimalSigned(s);
  }
  TID tid;
  APIRET rc = ThreadId(call, &tid) ? DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, delta, tid)
                                   : ERROR_INVALID_THREADID;
  Answer(call, rc, kChangePriority);
  return tv::kHandled;
}
