// Resources carried by a host executable.
//
// A program that wants resources links in a table built by tools/tvres (a C file) and
// exports its one symbol, TvResourceTable (CMake: ENABLE_EXPORTS, or the linker option
// -Wl,--export-dynamic-symbol=TvResourceTable). DosGetResource with module 0 finds that
// symbol in the main program itself, never in a library it loaded. The table's layout is
// this layer's own: tv/resources.h.
#pragma once

#include "os2def.h"

typedef PVOID* PPVOID;

// Module 0 is the executable of the calling process; other modules answer
// ERROR_INVALID_HANDLE. A missing table or resource answers ERROR_INVALID_PARAMETER.
APIRET DosGetResource(HMODULE hmod, ULONG type, ULONG id, PPVOID ppb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG pcb);
// Resources live as long as the program: freeing one does nothing.
APIRET DosFreeResource(PVOID pb);
