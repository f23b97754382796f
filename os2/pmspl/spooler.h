// Inside the spooler: the queue list both sources (the embedded queues and CUPS) add to, and
// what the spooler and the profile share. Nothing above the spooler needs these, so they stay
// out of os2/include (the graphics and window layers use tv/spooler.h).
#pragma once

#include <string>
#include <vector>

#include "os2spl.h"

namespace pmspl {

// A queue with its texts, before they are laid out in a caller's buffer.
struct Queue {
  bool cups = false;
  std::string name, comment, processor, printers, driver;  // driver: "driver.device"
  std::string options;                                     // "name=value" lines
  std::string folder;                                      // embedded queues: where jobs go
  std::string page_size;                                   // embedded queues: as configured
  std::string margins;                                     // embedded queues: as configured (mm)
};

// The embedded queues, from the profile; the queue PDF is always among them.
std::vector<Queue> EmbeddedQueues();
// CUPS's destinations; empty when no server answers within a short time.
std::vector<Queue> CupsQueues();
// One queue by name: the embedded queues as the profile has them now; a CUPS queue this thread
// listed or found in the last few seconds is taken from that list; otherwise CUPS is asked for
// that one name.
bool FindQueue(const std::string& name, Queue* queue);
// The same within one source: "CUPS" looks among CUPS's destinations only, any other driver
// among the embedded queues only (which never waits on CUPS).
bool FindQueue(const std::string& driver, const std::string& name, Queue* queue);
// The CUPS destination of that name, with the same texts CupsQueues gives it.
bool CupsQueue(const std::string& name, Queue* queue);
// The keys and values of one application of the profile, in the file's order.
std::vector<std::pair<std::string, std::string>> ProfileSection(const char* app);

// CUPS's share of the spooler's work.
ULONG CupsSubmit(const Job& job, const std::string& pdf_path);
// The queue's paper: its media option, else the printer's default media, with the margins
// the printer reports for it. False when CUPS did not tell.
bool CupsPaper(const Queue& queue, Paper* paper);
std::vector<Option> CupsOptions(const std::string& queue);
// Makes the queue the user's CUPS default, as lpoptions -d does.
bool CupsSetDefault(const std::string& queue);

// A name any text can be turned into: no separator, no leading dot, no control character (C0,
// C1, line and paragraph separators), never "." or "..", never empty, at most 200 bytes, cut
// on a character's boundary. A text that is not UTF-8 is read as Latin-1.
std::string SafeFileName(const std::string& text);
// A job's name as CUPS is given it: UTF-8 (a text that is not is read as Latin-1), every
// control character and line separator made a '_', at most `most` bytes cut on a character's
// boundary.
std::string CleanName(const std::string& text, size_t most);

// The user's home: $HOME when it is an absolute path, else the password file's. Empty when
// neither gives one: then nothing is written for the user, rather than into a shared folder.
std::string HomeFolder();
// A folder of the user's, opened (made first when `make` and missing, mode 0700): refused
// (-1, errno EACCES) when it is, or a link leads to, a folder owned by someone else or one
// that its group or others may write. The descriptor is the caller's to close.
int OpenOwnFolder(const std::string& path, bool make);

}  // namespace pmspl
