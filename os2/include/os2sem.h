// Event and mutex semaphores of the stand-in platform.
//
// Named semaphores ("\SEM32\...") are shared by every process of the user that uses the
// name; events and mutexes share the namespace. A semaphore lives while its creator's handle
// is open, a thread waits on it, or (a mutex) a thread owns it, in any process. A handle
// opened by name only uses it: it stays valid, but by itself keeps nothing alive, which is
// what the REXX functions need (they open, do one thing and close) and keeps them cheap.
// Handles are valid in the process that got them.
//
// Waits take a limit in milliseconds: SEM_IMMEDIATE_RETURN answers at once,
// SEM_INDEFINITE_WAIT (the 32-bit pattern of -1) waits without limit. A thread that is
// being killed, or whose REXX program is being halted (Ctrl-C, SIGTERM, SIGHUP), stops
// waiting and is answered ERROR_INTERRUPT.
#pragma once

#include "os2def.h"

#define SEM_IMMEDIATE_RETURN 0UL
#define SEM_INDEFINITE_WAIT 0xFFFFFFFFUL
#define DC_SEM_SHARED 0x01UL

// --- events ---
// fState TRUE creates it posted. ERROR_DUPLICATE_NAME when a semaphore has the name;
// ERROR_INVALID_NAME when it does not begin with "\SEM32\" or names nothing after it.
APIRET DosCreateEventSem(PCSZ name, HEV* hev, ULONG flAttr, BOOL32 fState);
// *hev 0 looks the semaphore up by name; ERROR_SEM_NOT_FOUND when there is none.
APIRET DosOpenEventSem(PCSZ name, HEV* hev);
APIRET DosCloseEventSem(HEV hev);
// Posts and releases every waiter; ERROR_ALREADY_POSTED when it was posted already (the
// post still counts).
APIRET DosPostEventSem(HEV hev);
// ERROR_ALREADY_RESET when it was not posted; otherwise the posts since the last reset.
APIRET DosResetEventSem(HEV hev, ULONG* postCount);
// NO_ERROR once the event is posted (a post during the wait counts even when a reset
// follows at once), ERROR_TIMEOUT, ERROR_INTERRUPT.
APIRET DosWaitEventSem(HEV hev, ULONG timeout);
APIRET DosQueryEventSem(HEV hev, ULONG* postCount);

// --- mutexes ---
// Ownership belongs to a thread and is counted: each request needs its own release, on the
// owning thread. When an owner thread or process dies, the next request is answered
// ERROR_SEM_OWNER_DIED at once and leaves the mutex free, so the one after it gets it.
APIRET DosCreateMutexSem(PCSZ name, HMTX* hmtx, ULONG flAttr, BOOL32 fState);
APIRET DosOpenMutexSem(PCSZ name, HMTX* hmtx);
// Closing a handle never gives up ownership.
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeout);
// ERROR_NOT_OWNER when the calling thread does not own it.
APIRET DosReleaseMutexSem(HMTX hmtx);
// The owner's process and thread (0 when free) and the request count.
APIRET DosQueryMutexSem(HMTX hmtx, PID* pid, TID* tid, ULONG* count);
