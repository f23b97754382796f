/*
 * Looks up print queues by a "display.driver" designation and opens a queued device context on
 * one, with job options taken from the caller's REXX variables. A QueueList holds the spooler's
 * records, and the lookups return pointers to records of that list, so it must outlive them;
 * FindQueue hands the list over together with its result. QueueDC then turns a record and an
 * options stem into the fields that DevOpenDC expects.
 */
#include "queue.h"

namespace tv::printing {

QueueList::QueueList() {
  ULONG needed = 0;
  // The call without a buffer only asks how many bytes are needed. The count is then set back to
  // 0, so an early return leaves no records counted.
  SplEnumQueue(nullptr, 3, nullptr, 0, &returned_, &total_, &needed, nullptr);
  returned_ = 0;
  if (total_ == 0 || needed == 0) return;
  buffer_.assign(needed, 0);
  SplEnumQueue(nullptr, 3, buffer_.data(), ULONG(buffer_.size()), &returned_, &total_, &needed, nullptr);
}

QueueList::QueueList(ULONG sources) {
  ULONG needed = 0;
  SplTvEnumQueue(sources, nullptr, 0, &returned_, &total_, &needed);
  returned_ = 0;
  if (total_ == 0 || needed == 0) return;
  buffer_.assign(needed, 0);
  SplTvEnumQueue(sources, buffer_.data(), ULONG(buffer_.size()), &returned_, &total_, &needed);
}

std::string DisplayName(const PRQINFO3& q) {
  return q.pszComment && *q.pszComment ? q.pszComment : q.pszName ? q.pszName : "";
}

// Splits at the first period and matches both parts as case-sensitive prefixes, so "Las.PS" finds
// display name "Laser" with driver "PSCRIPT". An empty part matches everything, and the first
// matching queue wins.
const PRQINFO3* QueueFromArg(const QueueList& queues, std::string_view designation) {
  size_t period = designation.find('.');
  if (period == std::string_view::npos) return nullptr;
  std::string_view display = designation.substr(0, period);
  std::string_view driver = designation.substr(period + 1);
  for (size_t i = 0; i < queues.size(); ++i) {
    const PRQINFO3& q = queues[i];
    std::string name = DisplayName(q);
    std::string_view drv = q.pszDriverName ? q.pszDriverName : "";
    if (std::string_view(name).substr(0, display.size()) == display &&
        drv.substr(0, driver.size()) == driver)
      return &q;
  }
  return nullptr;
}

const PRQINFO3* FindQueue(std::string_view designation, std::unique_ptr<QueueList>* list) {
  // Without a period nothing can match, so the spooler isn't asked and *list stays as it was.
  if (designation.find('.') == std::string_view::npos) return nullptr;
  // The embedded queues come first in the spooler's order: a match among them is the match.
  *list = std::make_unique<QueueList>(SPL_TV_EMBEDDED);
  if (const PRQINFO3* q = QueueFromArg(**list, designation)) return q;
  *list = std::make_unique<QueueList>(SPL_TV_CUPS);
  return QueueFromArg(**list, designation);
}

void SplitDriver(const char* driver_name, std::string* driver, std::string* device) {
  std::string all = driver_name ? driver_name : "";
  size_t period = all.find('.');
  // "DRV.Model" splits into "DRV" and "Model". A name without a period, or starting with one, is
  // taken whole as the driver.
  if (period == std::string::npos || period == 0) {
    *driver = all;
    device->clear();
  } else {
    *driver = all.substr(0, period);
    *device = all.substr(period + 1);
  }
}

bool FetchOption(const std::string& name, std::string* value, bool whole) {
  Value v;
  FetchVariable(name, &v);
  *value = std::string(whole ? v.view() : v.text());
  // An unset variable comes back as its own upper-case name, so name must already be upper-case
  // for this test to work. A variable set to its own name counts as unset too.
  return *value != name;
}

namespace {

// "PRTY=" or "COP=" with a value that begins with a digit and fits the old option text's
// room (a value too long for it takes the default, as one without a digit does).
std::string OptionText(const std::string& name, const char* prefix, size_t most,
                       const char* fallback) {
  std::string value;
  FetchOption(name, &value);
  // FetchOption's answer can be ignored here: an unset option reads as its name, which fails the
  // digit test when it begins with a letter. "75" gives "PRTY=75".
  if (value.empty() || !IsDigit(value[0]) || value.size() > most) return std::string(prefix) + fallback;
  return prefix + value;
}

}  // namespace

QueueDC::QueueDC(const PRQINFO3& queue, std::string_view options_stem, HAB hab) {
  std::string stem = UpperCopy(options_stem);
  std::string priority = OptionText(stem + "PRIORITY", "PRTY=", 6, "50");
  std::string copies = OptionText(stem + "COPIES", "COP=", 7, "1");
  std::string driver, device;
  SplitDriver(queue.pszDriverName, &driver, &device);
  // The name whole: a zero byte in it becomes a '_' of the file name, never its end.
  FetchOption(stem + "JOBNAME", &job_name_, true);
  std::string data_type = "PM_Q_STD";
  // The structure takes bare pointers into the local strings and the queue record, so these must
  // live until DevOpenDC returns.
  DEVOPENSTRUC dop{};
  dop.pszLogAddress = queue.pszName;
  dop.pszDriverName = driver.data();
  dop.pdriv = queue.pDriverData;
  dop.pszDataType = data_type.data();
  dop.pszComment = job_name_.data();
  dop.pszQueueProcName = queue.pszPrProc;
  dop.pszQueueProcParams = copies.data();
  dop.pszSpoolerParams = priority.data();
  dop.pszNetworkParams = nullptr;
  // 9 is the number of fields filled above, from pszLogAddress to pszNetworkParams.
  hdc_ = DevOpenDC(hab, OD_QUEUED, "*", 9, reinterpret_cast<PDEVOPENDATA>(&dop), 0);
}

}  // namespace tv::printing
