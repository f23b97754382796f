// Print queues: the list with each queue's driver and the default, choosing the default, and
// the job-properties dialog.
#include <string>

#include "os2win.h"
#include "queue.h"

namespace {

constexpr const char* kSpoolerApp = "PM_SPOOLER";

}  // namespace

// RxQueueList(stem.): stem.0 queues, stem.i the display name, stem.i.DRIVERNAME the driver,
// stem.DEFAULT the number of the default queue (left alone when none is the default).
TV_FUNCTION(RxQueueList) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::string stem(call.View(0));
  std::string buffer(4096, '\0');
  bool has_default = PrfQueryProfileString(HINI_PROFILE, kSpoolerApp, "QUEUE", nullptr,
                                           buffer.data(), ULONG(buffer.size())) > 0;
  std::string default_queue = buffer.c_str();
  default_queue = default_queue.substr(0, default_queue.find(';'));
  tv::printing::QueueList queues;
  tv::VariableWriter writer;
  writer.Set(stem + "0", std::to_string(queues.total()));
  for (size_t i = 0; i < queues.size(); ++i) {
    const PRQINFO3& q = queues[i];
    std::string item = stem + std::to_string(i + 1);
    writer.Set(item, tv::printing::DisplayName(q));
    writer.Set(item + ".DRIVERNAME", q.pszDriverName ? q.pszDriverName : "");
    if (has_default && q.pszName && default_queue == q.pszName)
      writer.Set(stem + "DEFAULT", std::to_string(i + 1));
  }
  writer.Flush();
  return tv::kHandled;
}

// RxQueueSetDefault(designation): makes the queue the default in the profile (QUEUE and
// PRINTER of PM_SPOOLER, "name;"), and for a CUPS queue the user's CUPS default too.
TV_FUNCTION(RxQueueSetDefault) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::unique_ptr<tv::printing::QueueList> queues;
  const PRQINFO3* q = tv::printing::FindQueue(call.Bytes(0), &queues);
  if (!q) return tv::kIncorrectCall;
  std::string value = std::string(q->pszName) + ";";
  PrfWriteProfileString(HINI_PROFILE, kSpoolerApp, "QUEUE", value.c_str());
  PrfWriteProfileString(HINI_PROFILE, kSpoolerApp, "PRINTER", value.c_str());
  std::string driver, device;
  tv::printing::SplitDriver(q->pszDriverName, &driver, &device);
  pmspl::MakeCupsDefault(driver, q->pszName);
  return tv::kHandled;
}

// RxQueueJobProperties(designation): shows the queue's job-properties dialog (with a display);
// what the user changes there is not kept.
TV_FUNCTION(RxQueueJobProperties) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::unique_ptr<tv::printing::QueueList> queues;
  const PRQINFO3* q = tv::printing::FindQueue(call.Bytes(0), &queues);
  if (!q) return tv::kIncorrectCall;
  std::string driver, device;
  tv::printing::SplitDriver(q->pszDriverName, &driver, &device);
  HAB hab = WinInitialize(0);
  DevPostDeviceModes(hab, q->pDriverData, driver.c_str(), device.c_str(), q->pszPrinters,
                     DPDM_POSTJOBPROP);
  return tv::kHandled;
}
