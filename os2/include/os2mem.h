// Shared memory services of the stand-in platform.
//
// A named object ("\SHAREMEM\...") lives while any process has access to it and goes away
// when the last one frees it or ends, killed or not. A process that reaches the same object
// again gets the same base address back: all objects of a process share one mapping.
#pragma once

#include "os2def.h"

#define PAG_READ 0x0001UL
#define PAG_WRITE 0x0002UL
#define PAG_EXECUTE 0x0004UL
#define PAG_GUARD 0x0008UL
#define PAG_COMMIT 0x0010UL
#define OBJ_GETTABLE 0x0100UL
#define OBJ_GIVEABLE 0x0200UL

// Creates a named shared object of size bytes, zero-filled. ERROR_ALREADY_EXISTS when an
// object of that name lives; ERROR_INVALID_NAME for a name that does not begin with
// "\SHAREMEM\" or names nothing after it; ERROR_FILENAME_EXCED_RANGE for one too long. A
// null name makes an unnamed object.
APIRET DosAllocSharedMem(PVOID* base, PCSZ name, ULONG size, ULONG flags);
// Access to a living named object: ERROR_FILE_NOT_FOUND when there is none.
APIRET DosGetNamedSharedMem(PVOID* base, PCSZ name, ULONG flags);
// Gives up one access the process got by either call above.
APIRET DosFreeMem(PVOID base);
