// The calling thread's last error of the window and graphics calls (a PMERR_* code), kept
// here at the bottom so that any layer records it directly: the graphics layer, the display
// driver and the window layer all leave their codes in the one place WinGetLastError reads.
#pragma once

#include "os2def.h"

namespace base {

void SetLastError(ULONG code);
// The last code, left in place.
ULONG PeekLastError();
// The last code, cleared as it is read (WinGetLastError's answer).
ULONG TakeLastError();

}  // namespace base
