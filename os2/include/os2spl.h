// The print spooler and the user profile of the stand-in platform.
//
// Queues come from two sources, listed in this order: the embedded spooler, which is always
// there and writes each job as a PDF file into a folder of the user's, and CUPS, whose
// destinations are listed whenever a CUPS server answers within a short time. The user profile
// (HINI_PROFILE) is an INI file in the user's configuration folder.
//
// Constants the package's callers pass are the old platform's values; the rest are ours.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "os2def.h"

typedef LHANDLE HINI;
typedef ULONG SPLERR;

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)0xFFFFFFFFu)

// Spooler answers.
#define ERROR_MORE_DATA 234
#define NERR_BufTooSmall 2123
#define NERR_QNotFound 2150
#define NERR_SpoolerNotLoaded 2161
#define NERR_JobNotFound 2151
#define PMERR_SPL_PRINT_ABORT 0x4017      // a job the spooler could not take in the end
#define PMERR_SPL_INV_FORMS 0x4018        // ours: copies or priority outside what the queue takes
#define PMERR_SPL_CANNOT_WRITE 0x4019     // ours: the job's file could not be written

// The default job properties of a queue. abGeneralData holds the queue's options as lines
// "name=value", ended by a null; cb counts the whole block.
typedef struct _DRIVDATA {
  LONG cb;
  LONG lVersion;
  CHAR szDeviceName[32];
  CHAR abGeneralData[1];
} DRIVDATA, *PDRIVDATA;

// A queue as SplEnumQueue describes it at level 3. The texts and the driver data lie in the
// same buffer as the records, after them.
typedef struct _PRQINFO3 {
  PSZ pszName;         // the queue's name
  USHORT uPriority;    // default job priority, 1 to 99
  USHORT uStartTime;
  USHORT uUntilTime;
  USHORT fsType;
  PSZ pszSepFile;
  PSZ pszPrProc;       // queue processor
  PSZ pszParms;
  PSZ pszComment;      // the description (a period-free text for embedded queues)
  USHORT fsStatus;
  USHORT cJobs;
  PSZ pszPrinters;     // the printers the queue serves
  PSZ pszDriverName;   // "driver.device"
  PDRIVDATA pDriverData;
} PRQINFO3, *PPRQINFO3;

// Lists the queues. Without a buffer (or one too small) it answers NERR_BufTooSmall with the
// total and the bytes needed; with a buffer it fills as many whole records as fit (answering
// ERROR_MORE_DATA when not all did). Level 3 only; a computer name must be null (local).
// A call with a buffer right after one without, on the same thread, lists the same queues
// the first call counted, so the two-step protocol sees one consistent list.
SPLERR SplEnumQueue(PCSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf,
                    PULONG pcReturned, PULONG pcTotal, PULONG pcbNeeded, PVOID pReserved);

// The profile: texts by application and key. PrfQueryProfileString copies the value (or the
// default, when there is no value) cut to cchBufferMax - 1 bytes with a null after it and
// answers the bytes copied including the null; 0 when there is neither. A profile that cannot
// be read as an INI file reads as empty.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                            PVOID pBuffer, ULONG cchBufferMax);
// Writes a value (a null value deletes the key, a null key the whole application). The file is
// replaced atomically under a lock, so writers in several processes never lose each other's
// keys. A damaged file is never silently replaced: it is kept aside first (see
// PrfTvRecoveredProfile). FALSE when the value could not be written.
BOOL32 PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

// Our own services beside these (the profile's path, listing the queues of one source, what
// the graphics layer hands the spooler) are in tv/spooler.h, included here for the callers
// that use both.
#include "tv/spooler.h"
