// Threads, processes, priorities and sleep of the stand-in platform.
//
// Thread ids are small numbers of the calling process, as on the old platform: 1 is the
// process's main thread, and every thread that DosCreateThread starts gets the next unused
// number. Ids are never reused while the process lives, so an id kept by a script can never
// name a newer thread by mistake.
#pragma once

#include "os2def.h"

typedef TID* PTID;
typedef void (*PFNTHREAD)(ULONG param);

// DosCreateThread flags.
#define CREATE_READY 0
#define CREATE_SUSPENDED 1
#define STACK_COMMITTED 2

// DosSetPriority scopes and classes.
#define PRTYS_PROCESS 0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD 2
#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR 2
#define PRTYC_TIMECRITICAL 3
#define PRTYC_FOREGROUNDSERVER 4
#define PRTYD_MINIMUM (-31)
#define PRTYD_MAXIMUM 31

// DosKillProcess actions.
#define DKP_PROCESSTREE 0
#define DKP_PROCESS 1

// Thread information block (one per thread) and process information block.
typedef struct _TIB2 {
  ULONG tib2_ultid;   // the thread's id
  ULONG tib2_ulpri;   // priority: class in the high byte, level 0-31 in the low byte
  ULONG tib2_version;
  USHORT tib2_usMCCount;
  USHORT tib2_fMCForceFlag;
} TIB2, *PTIB2;

typedef struct _TIB {
  PVOID tib_pexchain;
  PVOID tib_pstack;
  PVOID tib_pstacklimit;
  PTIB2 tib_ptib2;
  ULONG tib_version;
  ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
  ULONG pib_ulpid;
  ULONG pib_ulppid;
  ULONG pib_hmte;
  PCHAR pib_pchcmd;   // the full path of the executable, a zero, then the arguments
  PCHAR pib_pchenv;   // the environment at start: texts, each ended by a zero, then a zero
  ULONG pib_flstatus;
  ULONG pib_ultype;
} PIB, *PPIB;

// Starts fn(param) on a new thread and stores its id. A stack smaller than the host's
// default thread stack is raised to it: the REXX interpreter needs far more than the old
// platform's usual 64 KiB. CREATE_SUSPENDED holds the thread before fn runs until resumed.
APIRET DosCreateThread(PTID ptid, PFNTHREAD fn, ULONG param, ULONG flags, ULONG cbStack);

// Suspend and resume nest: n suspends need n resumes. Only other threads can be suspended;
// the calling thread (its own id, or 0) answers ERROR_INVALID_THREADID, as does an id that
// names no live thread of this process. DosSuspendThread returns once the thread is held
// (or, for one blocked in the kernel, once its hold is certain to come before it runs on);
// a thread that ends first answers ERROR_INVALID_THREADID. See os2/doscalls/safepoint.h.
APIRET DosSuspendThread(TID tid);
APIRET DosResumeThread(TID tid);

// Ends a thread that DosCreateThread started: its waits in this layer answer
// ERROR_INTERRUPT from then on, and a REXX program running on it (see DosRexxThread) halts
// at its next clause. Threads that cannot be ended cleanly (the main thread, threads the
// layer did not start) answer ERROR_BUSY; 0 and unknown ids ERROR_INVALID_THREADID.
APIRET DosKillThread(TID tid);

// Scope PRTYS_THREAD only; id 0 is the calling thread. Delta -31 to +31 moves the level,
// which stays within 0 to 31. See the README for the mapping to Linux.
APIRET DosSetPriority(ULONG scope, ULONG pclass, LONG delta, ULONG id);

// Signals a process with SIGTERM, so that it ends the way it would when asked to: handlers
// it installed for that run. Ids 0 and above the largest Linux process id answer
// ERROR_INVALID_PROCID: they would signal a process group or every process.
APIRET DosKillProcess(ULONG action, PID pid);

// Sleeps; 0 yields. A killed thread, or one whose REXX program is being halted by a signal,
// wakes early with ERROR_INTERRUPT.
APIRET DosSleep(ULONG msec);

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);
