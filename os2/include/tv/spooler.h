// Ours, beside the old spooler and profile services of os2spl.h: listing the queues of one
// source (so that a caller who finds its queue among the embedded ones never waits on a CUPS
// server), where the user profile lives, and what the graphics layer and the window layer
// hand the spooler or ask of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os2spl.h"

#define SPL_TV_EMBEDDED 1u  // the embedded PDF queues, listed first by SplEnumQueue
#define SPL_TV_CUPS 2u      // CUPS's destinations, after them

// SplEnumQueue at level 3 for the local computer, of the sources named in flSources only, in
// the same order and with the same two steps.
SPLERR SplTvEnumQueue(ULONG flSources, PVOID pBuf, ULONG cbBuf, PULONG pcReturned,
                      PULONG pcTotal, PULONG pcbNeeded);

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
namespace pmspl {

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

}  // namespace pmspl
