/*
 * Keeps one error code per thread, so threads neither see nor clear each other's.
 */
#include "base/lasterror.h"

namespace base {
namespace {
thread_local ULONG tLast = 0;
}  // namespace

void SetLastError(ULONG code) { tLast = code; }
ULONG PeekLastError() { return tLast; }
ULONG TakeLastError() {
  ULONG code = tLast;
  tLast = 0;
  return code;
}

}  // namespace base
