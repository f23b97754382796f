// Inside the spooler: the queue list both sources add to.
#pragma once

#include <string>
#include <vector>

#include "os2spl.h"

namespace spl {

// A queue with its texts, before they are laid out in a caller's buffer.
struct Queue {
  bool cups = false;
  std::string name, comment, processor, printers, driver;  // driver: "driver.device"
  std::string options;                                     // "name=value" lines
  std::string folder;                                      // embedded queues: where jobs go
  std::string page_size;                                   // embedded queues: as configured
};

// The embedded queues, from the profile (one queue PDF when none is configured).
std::vector<Queue> EmbeddedQueues();
// CUPS's destinations; empty when no server answers within a short time.
std::vector<Queue> CupsQueues();
// One queue by name: the embedded queues as the profile has them now; a CUPS queue this thread
// listed or found in the last few seconds is taken from that list, so the steps of one print
// job (open, start, page size, hand-over) ask CUPS nothing more; otherwise CUPS is asked for
// that one name.
bool FindQueue(const std::string& name, Queue* queue);
// The CUPS destination of that name, with the same texts CupsQueues gives it.
bool CupsQueue(const std::string& name, Queue* queue);
// The keys and values of one application of the profile, in the file's order.
std::vector<std::pair<std::string, std::string>> ProfileSection(const char* app);

// CUPS's share of the spooler's work.
ULONG CupsSubmit(const Job& job, const std::string& pdf_path);
bool CupsPageSize(const Queue& queue, double* width_pt, double* height_pt);
std::vector<Option> CupsOptions(const std::string& queue);
// Makes the queue the user's CUPS default, as lpoptions -d does.
bool CupsSetDefault(const std::string& queue);

// A name any text can be turned into: no separator, no leading dot, no control character,
// never "." or "..", never empty, at most 200 bytes.
std::string SafeFileName(const std::string& text);

}  // namespace spl
