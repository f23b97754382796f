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

namespace os2 {

// Where the user profile lives: $XDG_CONFIG_HOME/tolvanes/profile.ini (by default
// ~/.config/tolvanes/profile.ini).
std::string ProfilePath();
// The name a damaged profile was kept under by the last write of this process that found one
// ("" when none was found): a host program can tell its user.
std::string PrfTvRecoveredProfile();

}  // namespace os2

// What the graphics layer hands the spooler: finished jobs, and the facts of a queue that a
// printer device context needs. Not for the package's functions.
namespace spl {

struct Job {
  std::string queue;     // the queue's pszName
  std::string name;      // the job's name (a title; made into a safe file name where needed)
  ULONG copies = 1;
  ULONG priority = 50;
  std::string raw;       // printer set-up data, passed on untouched, before the document
};

// Whether the queue takes a job with these copies and priority: NO_ERROR, NERR_QNotFound or
// PMERR_SPL_INV_FORMS. These three find the queue by name alone (the embedded queues first).
ULONG CheckJob(const Job& job);
// Hands over a finished PDF document (a file that the spooler takes over and removes when it
// is done). NO_ERROR, or the error that made the job fail; no half-written file is left
// under a final name.
ULONG SubmitJob(const Job& job, const std::string& pdf_path);
// The page size of a queue in points (1/72 inch): CUPS's default media, else the profile's
// PageSize for an embedded queue, else A4 or Letter as the locale's paper is.
void PageSize(const std::string& queue, double* width_pt, double* height_pt);

// A sheet and the part of it a printer can mark, in points (1/72 inch).
struct Paper {
  double width = 0, height = 0;
  double left = 0, bottom = 0, right = 0, top = 0;  // unprintable margins
};

struct SpoolState;

// One queue opened for one job: found once, by its source and name, with its paper and a
// draft file the document is drawn into (beside where the job goes, so a full temporary
// folder cannot fail it; a draft of a killed process is removed by the next job there).
// Closing it without a successful Submit removes the draft: nothing of the job stays.
class Spool {
 public:
  // `driver` is the driver proper of the queue's record: "CUPS" for a CUPS destination, an
  // empty one either (the embedded queues first), any other an embedded queue. NO_ERROR or
  // NERR_QNotFound. When no draft could be made (the folder refused, missing or not
  // writable), draft() is empty and Check answers PMERR_SPL_CANNOT_WRITE.
  static ULONG Open(const std::string& driver, const std::string& queue,
                    std::unique_ptr<Spool>* spool);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  const Paper& paper() const;
  const std::string& draft() const;  // where the document is to be written
  // Whether the job can be taken: NO_ERROR, PMERR_SPL_CANNOT_WRITE or PMERR_SPL_INV_FORMS.
  ULONG Check(const Job& job) const;
  // Takes the draft over as the job's document. NO_ERROR or why the job failed; either way
  // the draft is gone afterwards.
  ULONG Submit(const Job& job);

 private:
  Spool();
  std::unique_ptr<SpoolState> state_;
};

// One option of a queue that a job-properties dialog can offer.
struct Option {
  std::string name;                 // "media", "sides", "orientation-requested", "copies"
  std::string value;                // the default
  std::vector<std::string> choices; // empty: free text (copies)
};
// The options of a queue, found by the driver proper and the name as Spool::Open does.
std::vector<Option> QueueOptions(const std::string& driver, const std::string& queue);

// Makes a CUPS queue the user's CUPS default too (so lp without a destination prints there);
// an embedded queue needs nothing beyond the profile. False when CUPS refused.
bool MakeCupsDefault(const std::string& driver, const std::string& queue);

}  // namespace spl
