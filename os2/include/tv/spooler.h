// Ours, beside the old spooler and profile services of os2spl.h: where the user profile lives,
// and what the graphics layer and the window layer hand the spooler or ask of it.
#pragma once

#include <string>
#include <vector>

#include "os2def.h"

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
// PMERR_SPL_INV_FORMS.
ULONG CheckJob(const Job& job);
// Hands over a finished PDF document (a file that the spooler takes over and removes when it
// is done). NO_ERROR, or the error that made the job fail; no half-written file is left
// under a final name.
ULONG SubmitJob(const Job& job, const std::string& pdf_path);
// The page size of a queue in points (1/72 inch): CUPS's default media, else the profile's
// PageSize for an embedded queue, else A4 or Letter as the locale's paper is.
void PageSize(const std::string& queue, double* width_pt, double* height_pt);

// One option of a queue that a job-properties dialog can offer.
struct Option {
  std::string name;                 // "media", "sides", "orientation-requested", "copies"
  std::string value;                // the default
  std::vector<std::string> choices; // empty: free text (copies)
};
std::vector<Option> QueueOptions(const std::string& queue);

// Makes a CUPS queue the user's CUPS default too (so lp without a destination prints there);
// an embedded queue needs nothing beyond the profile. False when CUPS refused.
bool MakeCupsDefault(const std::string& queue);

}  // namespace spl
