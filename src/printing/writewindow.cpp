// Printing a window as one job: the window paints itself onto the job's page through a
// presentation space on the printer's device context, with the same paint code that draws it
// on the screen, so its lines are vectors and its texts stay text in the PDF.
#include <string>

#include "os2win.h"
#include "queue.h"

namespace {

HWND WindowArg(const tv::Call& call, ULONG i) {
  return HWND(tv::ReadDecimal(std::string(call.Bytes(i)).c_str()));
}

}  // namespace

// RxQueueWriteWindow(designation, options., window [, control id]): prints the window (or its
// child with that id). The options stem gives PRIORITY, COPIES and JOBNAME.
TV_FUNCTION(RxQueueWriteWindow) {
  if (!call.CountAtLeast(3) || !call.AllPresent(3)) return tv::kIncorrectCall;
  // A stem name with a zero byte names no stem of the caller's.
  if (call.AnyHasZero(2)) return tv::kIncorrectCall;
  std::unique_ptr<tv::printing::QueueList> queues;
  const PRQINFO3* q = tv::printing::FindQueue(call.Bytes(0), &queues);
  if (!q) return tv::kIncorrectCall;
  // Handles are plain decimal numbers here; an omitted control id means the window itself.
  HWND hwnd = WindowArg(call, 2);
  if (call.CountAtLeast(4) && !call.Omitted(3)) {
    ULONG id = tv::ReadDecimal(std::string(call.Bytes(3)).c_str());
    hwnd = WinWindowFromID(hwnd, id);
  }
  // The desktop and the object window are no windows of the caller's to print: no device
  // context of theirs draws anything.
  if (!hwnd || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || !WinIsWindow(0, hwnd))
    return tv::kIncorrectCall;
  HAB hab = WinQueryAnchorBlock(hwnd);

  tv::printing::QueueDC dc(*q, call.View(1), hab);
  if (!dc.hdc()) {
    call.Set("Bad print device context");
    return tv::kHandled;
  }
  HDC window_dc = WinOpenWindowDC(hwnd);
  if (!window_dc) {
    DevCloseDC(dc.hdc());
    call.Set("Bad window device context");
    return tv::kHandled;
  }
  SIZEL none{0, 0};
  HPS hps = GpiCreatePS(hab, window_dc, &none, PU_LOENGLISH | GPIA_ASSOC);
  if (!hps) {
    DevCloseDC(dc.hdc());
    call.Set("Bad window presentation space");
    return tv::kHandled;
  }
  // Everything after this point releases what it opened, whatever it answers.
  auto release = [&]() {
    GpiAssociate(hps, 0);
    GpiDestroyPS(hps);
    DevCloseDC(dc.hdc());
  };
  GpiAssociate(hps, 0);
  if (!GpiAssociate(hps, dc.hdc())) {
    release();
    call.Set("Couldn't associate window hps with printer dc");
    return tv::kHandled;
  }
  const std::string& job = dc.job_name();
  if (DevEscape(dc.hdc(), DEVESC_STARTDOC, LONG(job.size()),
                reinterpret_cast<PBYTE>(const_cast<char*>(job.data())), nullptr,
                nullptr) != DEV_OK) {
    release();
    call.Set("Couldn't start print job");
    return tv::kHandled;
  }
  // The window paints now, while the job is open and the space is on the printer's page: a
  // repaint before the job started would reach only the screen and print an empty page.
  if (!WinTvPaintInto(hwnd, hps)) {
    DevEscape(dc.hdc(), DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr);
    release();
    call.Set("Couldn't finish print job");
    return tv::kHandled;
  }
  LONG out = 2;
  unsigned char job_id[2] = {0, 0};
  if (DevEscape(dc.hdc(), DEVESC_ENDDOC, 0, nullptr, &out, job_id) != DEV_OK) {
    release();
    call.Set("Couldn't finish print job");
    return tv::kHandled;
  }
  GpiAssociate(hps, 0);
  if (DevCloseDC(dc.hdc()) == DEV_ERROR) {
    GpiDestroyPS(hps);
    call.Set("Problems closing print device context");
    return tv::kHandled;
  }
  // The space was made for this job alone; handing it back to the window would leave one
  // behind for every call.
  GpiDestroyPS(hps);
  return tv::kHandled;
}
