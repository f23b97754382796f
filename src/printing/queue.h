// What the printing functions share: a queue named by its designation ("display.driver"),
// the job options of an options stem, and a device context opened on a queue with them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame.h"
#include "os2dev.h"
#include "os2spl.h"
#include "tv/spooler.h"

namespace tv::printing {

// The spooler's queues, enumerated in the two steps the spooler answers; the records and their
// texts stay valid as long as this object.
class QueueList {
 public:
  // Every queue, or those of the sources named (SPL_TV_EMBEDDED, SPL_TV_CUPS).
  QueueList();
  explicit QueueList(ULONG sources);
  ULONG total() const { return total_; }
  ULONG size() const { return returned_; }
  const PRQINFO3& operator[](size_t i) const { return records()[i]; }

 private:
  const PRQINFO3* records() const { return reinterpret_cast<const PRQINFO3*>(buffer_.data()); }
  std::vector<unsigned char> buffer_;
  ULONG total_ = 0, returned_ = 0;
};

// A queue's display name: its description, or its name when it has none.
std::string DisplayName(const PRQINFO3& q);

// The queue a designation names: the first whose display name begins with the part before
// the first period and whose driver name begins with the part after it (byte for byte). Null
// when the designation has no period or no queue matches.
const PRQINFO3* QueueFromArg(const QueueList& queues, std::string_view designation);

// The same over the spooler's queues, in its order: the embedded queues are looked at first,
// and CUPS is asked only when none of them matches, so a job for an embedded queue never
// waits on a CUPS server. *list keeps the record's storage.
const PRQINFO3* FindQueue(std::string_view designation, std::unique_ptr<QueueList>* list);

// The driver proper and the device of a "driver.device" name.
void SplitDriver(const char* driver_name, std::string* driver, std::string* device);

// A device context opened on a queue with the options of a stem (PRIORITY, COPIES, JOBNAME).
class QueueDC {
 public:
  QueueDC(const PRQINFO3& queue, std::string_view options_stem, HAB hab);
  HDC hdc() const { return hdc_; }
  const std::string& job_name() const { return job_name_; }

 private:
  HDC hdc_ = 0;
  std::string job_name_;
};

// The value of a stem variable, and whether it has one (a value unlike its own name). The
// value is taken whole, zero bytes and all, when `whole`; else up to its first zero byte.
bool FetchOption(const std::string& name, std::string* value, bool whole = false);

}  // namespace tv::printing
