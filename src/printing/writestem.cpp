// Printing the lines of a stem as one job: the printer's default font, lines cut into pieces
// as wide as the page takes, pages ended at the foot, and page numbers when asked for.
#include <algorithm>
#include <string>

#include "os2win.h"
#include "queue.h"

namespace {

struct Page {
  HPS hps;
  LONG height, step;
  bool numbers;
  LONG foot;           // lowest baseline that keeps the font's descenders on the page
  uint32_t count = 0;  // pages numbered so far: 32 bits, so page 70,000 reads right
  LONG y = 0;

  void MoveTo(LONG x, LONG to) {
    POINTL p{x, to};
    GpiMove(hps, &p);
  }
  void Number(LONG at) {
    ++count;
    // A number drawn with its baseline on the page's edge loses its lower part.
    MoveTo(0, std::max(at, foot));
    std::string text = "Page: " + std::to_string(count);
    GpiCharString(hps, LONG(text.size()), text.c_str());
  }
  void End(HDC hdc) {
    if (numbers) Number(y);
    DevEscape(hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr);
    y = height - step;
    MoveTo(0, y);
  }
};

// The stem's count, read as a decimal number (no digits: 0).
int32_t LineCount(const std::string& stem) {
  tv::Value v;
  tv::FetchVariable(stem + "0", &v);
  return tv::ReadDecimalSigned(std::string(v.text()).c_str());
}

}  // namespace

// RxQueueWriteStem(designation, stem.): prints stem.1 ... stem.n. The stem also carries the job
// options PRIORITY, COPIES, JOBNAME, PRINTERSETUP (sent raw before the text, on a page of its
// own) and PAGENUMBERS ('Y...': "Page: n" at the foot of every page).
TV_FUNCTION(RxQueueWriteStem) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  std::string stem = tv::UpperCopy(call.View(1));
  tv::printing::QueueList queues;
  const PRQINFO3* q = tv::printing::QueueFromArg(queues, call.Bytes(0));
  if (!q) return tv::kIncorrectCall;
  tv::printing::QueueDC dc(*q, stem, 0);
  if (!dc.hdc()) {
    call.Set("Couldn't create device context");
    return tv::kHandled;
  }
  SIZEL none{0, 0};
  HPS hps = GpiCreatePS(0, dc.hdc(), &none, PU_LOMETRIC | GPIA_ASSOC);
  if (!hps) {
    DevCloseDC(dc.hdc());
    call.Set("Couldn't create presentation space");
    return tv::kHandled;
  }
  const std::string& job = dc.job_name();
  auto finish = [&]() {
    GpiAssociate(hps, 0);
    GpiDestroyPS(hps);
    return DevCloseDC(dc.hdc());
  };
  if (DevEscape(dc.hdc(), DEVESC_STARTDOC, LONG(job.size()),
                reinterpret_cast<PBYTE>(const_cast<char*>(job.data())), nullptr, nullptr) != DEV_OK) {
    call.SetF("Error creating print job (%lX)", (unsigned long)WinGetLastError(0));
    finish();
    return tv::kHandled;
  }
  std::string setup, numbers;
  if (tv::printing::FetchOption(stem + "PRINTERSETUP", &setup)) {
    DevEscape(dc.hdc(), DEVESC_RAWDATA, LONG(setup.size()),
              reinterpret_cast<PBYTE>(setup.data()), nullptr, nullptr);
    DevEscape(dc.hdc(), DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr);
  }
  bool number_pages = tv::printing::FetchOption(stem + "PAGENUMBERS", &numbers) &&
                      !numbers.empty() && tv::Upper(numbers[0]) == 'Y';
  SIZEL page{0, 0};
  GpiQueryPS(hps, &page);
  FONTMETRICS fm{};
  GpiQueryFontMetrics(hps, sizeof fm, &fm);
  LONG step = LONG(double(fm.lEmHeight + fm.lExternalLeading) * 1.2);
  LONG piece = fm.lMaxCharInc > 0 ? page.cx / fm.lMaxCharInc - 1 : 0;
  // A page too small for one character or one line would print for ever.
  if (step <= 0 || piece < 1 || page.cy <= step) {
    DevEscape(dc.hdc(), DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr);
    finish();
    call.Set("Page too small for the printer's font");
    return tv::kHandled;
  }
  Page p{hps, page.cy, step, number_pages, std::max<LONG>(fm.lMaxDescender, 0)};
  p.y = page.cy - step;
  p.MoveTo(0, p.y);
  int32_t n = LineCount(stem);
  tv::VisitItems(stem, 1, n > 0 ? uint32_t(n) : 0, [&](std::string_view line) {
    line = line.substr(0, line.find('\0'));
    while (!line.empty()) {
      size_t take = std::min<size_t>(line.size(), size_t(piece));
      GpiCharString(hps, LONG(take), line.data());
      line.remove_prefix(take);
      p.y -= step;
      if (p.y > (number_pages ? step : 0)) p.MoveTo(0, p.y);
      else p.End(dc.hdc());
    }
    return true;
  });
  if (number_pages) p.Number(0);
  LONG out = 2;
  unsigned char job_id[2] = {0, 0};
  LONG ended = DevEscape(dc.hdc(), DEVESC_ENDDOC, 0, nullptr, &out, job_id);
  ULONG error = ended == DEV_OK ? 0 : WinGetLastError(0);
  LONG closed = finish();
  // A job the spooler could not take is no success.
  if (ended != DEV_OK || closed != DEV_OK)
    call.SetF("Error creating print job (%lX)", (unsigned long)(error ? error : WinGetLastError(0)));
  return tv::kHandled;
}
