// Printer device contexts: a queued DC draws into a PDF document with the queue's page size,
// written by the DC itself while the job draws only text (printtext.h) and by cairo's PDF
// surface once it draws anything else, and hands the finished document to the spooler. The
// DC counts in tenths of a point (720 units an inch), so page units come out exact on any
// paper. As a printer's did, the DC is the printable area of the sheet: its size is the sheet
// less the queue's margins, and its origin the lower left corner of that area.
#include <cairo-pdf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/errors.h"
#include "base/syscalls.h"
#include "os2dev.h"
#include "os2err.h"
#include "pmgpi/internal.h"
#include "pmgpi/printtext.h"
#include "tv/threads.h"

namespace pmgpi {

namespace {

constexpr LONG kResolution = 720;

// What a queued DC knows besides its surface.
struct PrintJob {
  pmspl::Job job;
  std::unique_ptr<pmspl::Spool> spool;  // the queue, found once, and the job's draft file
  cairo_surface_t* surface = nullptr;
  std::string title;  // UTF-8
  bool started = false, ended = false;
};

// A queued DC carries its job's handle (Device::job): a DC of any other kind has none, and
// once the DC is closed its job's handle names nothing, whatever a caller still holds.
HandleTable<PrintJob, base::HandleKind::kPrintJob>& Jobs() {
  static auto* jobs = new HandleTable<PrintJob, base::HandleKind::kPrintJob>;  // for the process
  return *jobs;
}

// The family fontconfig gives for "monospace": the printer's default font.
// Asked once: the answer does not change while the process runs, and fontconfig's matching is slow.
std::string MonospaceFamily() {
  static std::string family = [] {
    std::string name = "DejaVu Sans Mono";
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    if (!pattern) return name;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* f = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &f) == FcResultMatch && f) name = reinterpret_cast<char*>(f);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return name;
  }();
  return family;
}

// "COP=3" -> 3; a text without the prefix or digits keeps the fallback.
// The digits are read only while the number is small, so a long run of digits cannot wrap it; a
// figure that large is a mistake and is held at the largest count.
ULONG Param(const char* text, const char* prefix, ULONG fallback) {
  size_t n = std::strlen(prefix);
  if (!text || std::strncmp(text, prefix, n) != 0) return fallback;
  const char* p = text + n;
  if (*p < '0' || *p > '9') return fallback;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9' && v < 1000000) v = v * 10 + unsigned(*p++ - '0');
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : ULONG(v);
}

cairo_status_t Nowhere(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// The whole document into the job's file, over what cairo left there. A short write or a
// failed close is a failed job, never a document cut short that looks whole.
bool WriteFile(const std::string& path, const std::string& data) {
  int fd = base::RobustOpen(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == data.size();
  return close(fd) == 0 && ok;
}

void Discard(PrintJob& j) {
  if (j.surface) {
    cairo_surface_finish(j.surface);
    cairo_surface_destroy(j.surface);
    j.surface = nullptr;
  }
  j.spool.reset();  // removes the draft of a job that was not handed over
}

}  // namespace

}  // namespace pmgpi

using namespace pmgpi;

// lCount says how many of DEVOPENSTRUC's fields the caller filled: a field past it is never read,
// since an older caller's record may end before it.
HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG lCount, PDEVOPENDATA pdopData, HDC) {
  return base::GuardedOr<HDC>(0, [&]() -> HDC {
    if (BadParam(lType != OD_QUEUED || !pdopData || lCount < 1)) return DEV_ERROR;
    auto* dop = reinterpret_cast<DEVOPENSTRUC*>(pdopData);
    if (!dop->pszLogAddress || !*dop->pszLogAddress) {
      Fail(PMERR_DC_NOT_QUEUED);
      return DEV_ERROR;
    }
    auto job = std::make_shared<PrintJob>();
    // A handle first, so that nothing can fail once the job has a DC.
    uint32_t handle = Jobs().Add(job);
    if (!handle) {
      Fail(PMERR_INSUFFICIENT_MEMORY);  // a million jobs open: no handle is left
      return DEV_ERROR;
    }
    // Ends the job's handle on every way out but success, and its surface and draft with it.
    struct Unless {
      uint32_t handle;
      bool done = false;
      ~Unless() {
        if (done) return;
        if (auto j = Jobs().Remove(handle)) Discard(*j);
      }
    } undo{handle};
    job->job.queue = dop->pszLogAddress;
    if (lCount >= 5 && dop->pszComment) job->job.name = dop->pszComment;
    if (lCount >= 7) job->job.copies = Param(dop->pszQueueProcParams, "COP=", 1);
    if (lCount >= 8) job->job.priority = Param(dop->pszSpoolerParams, "PRTY=", 50);
    // The driver names the queue's source: a CUPS destination and an embedded queue may have
    // the same name.
    std::string driver = lCount >= 2 && dop->pszDriverName ? dop->pszDriverName : "";
    ULONG rc = pmspl::Spool::Open(driver, job->job.queue, &job->spool);
    if (rc != NO_ERROR) {
      Fail(rc == NERR_QNotFound ? ULONG(PMERR_DC_NOT_QUEUED) : rc);
      return DEV_ERROR;
    }
    const pmspl::Paper& paper = job->spool->paper();
    double w = paper.width, h = paper.height;
    // Without a draft the job fails when it starts: until then its drawing goes nowhere.
    job->surface = job->spool->draft().empty()
                       ? cairo_pdf_surface_create_for_stream(Nowhere, nullptr, w, h)
                       : cairo_pdf_surface_create(job->spool->draft().c_str(), w, h);
    if (cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS) {
      Fail(PMERR_SPL_CANNOT_WRITE);
      return DEV_ERROR;
    }
    cairo_surface_set_device_scale(job->surface, 72.0 / kResolution, 72.0 / kResolution);
    // The DC's origin is the printable area's lower left corner: the drawing moves right by
    // the left margin and down by the top one (the DC's y runs from the area's top).
    cairo_surface_set_device_offset(job->surface, paper.left, paper.top);
    w -= paper.left + paper.right;
    h -= paper.top + paper.bottom;
    std::string font = "10." + MonospaceFamily();
    LONG cx = LONG(w * kResolution / 72.0 + 0.5), cy = LONG(h * kResolution / 72.0 + 0.5);
    // Text goes straight into the document until the job draws something else.
    auto printed = std::make_shared<PrintedText>(paper.width, paper.height, kResolution,
                                                 paper.left, paper.top);
    HDC hdc = CreateDCOnSurface(job->surface, cx, cy, kResolution, font.c_str(), DeviceHooks{});
    if (!hdc) return DEV_ERROR;
    auto dev = Devices().Get(hdc);
    if (!dev) {  // closed already by a caller that guessed the handle
      Fail(PMERR_INVALID_HDC);
      return DEV_ERROR;
    }
    {
      std::lock_guard<std::mutex> lock(dev->m);
      dev->printed = std::move(printed);
      dev->job = handle;
    }
    undo.done = true;
    return hdc;
  });
}

// Under the device's lock, so a page or the end of the document never comes in the middle of
// another thread's drawing on the same DC.
LONG DevEscape(HDC hdc, LONG lCode, LONG lInCount, PBYTE pbInData, PLONG plOutCount,
               PBYTE pbOutData) {
  return base::GuardedOr<LONG>(DEVESC_ERROR, [&]() -> LONG {
    auto dev = Devices().Get(hdc);
    if (!dev) {
      Fail(PMERR_INVALID_HDC);
      return DEVESC_ERROR;
    }
    std::unique_lock<std::mutex> lock(dev->m);
    auto job = Jobs().Get(dev->job);
    if (!job) {
      Fail(PMERR_INVALID_HDC);
      return DEVESC_ERROR;
    }
    switch (lCode) {
      case DEVESC_STARTDOC: {
        if (job->started) { Fail(PMERR_SPL_INV_HSPL); return DEVESC_ERROR; }
        if (lInCount > 0 && pbInData) job->job.name.assign(reinterpret_cast<char*>(pbInData), size_t(lInCount));
        ULONG rc = job->spool->Check(job->job);
        if (rc != NO_ERROR) { Fail(rc); return DEVESC_ERROR; }
        std::string title = ToUtf8(job->job.name.data(), job->job.name.size());
        cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
        job->title = title;
        job->started = true;
        return DEV_OK;
      }
      case DEVESC_NEWFRAME:
        if (!job->started || job->ended) { Fail(PMERR_SPL_INV_HSPL); return DEVESC_ERROR; }
        if (dev->printed && dev->printed->active()) dev->printed->NewPage();
        else cairo_surface_show_page(job->surface);
        return DEV_OK;
      case DEVESC_RAWDATA:
        if (!job->started || job->ended) { Fail(PMERR_SPL_INV_HSPL); return DEVESC_ERROR; }
        if (lInCount > 0 && pbInData) job->job.raw.append(reinterpret_cast<char*>(pbInData), size_t(lInCount));
        return DEV_OK;
      case DEVESC_ABORTDOC:
        if (!job->started || job->ended) { Fail(PMERR_SPL_INV_HSPL); return DEVESC_ERROR; }
        job->ended = true;
        return DEV_OK;
      case DEVESC_ENDDOC: {
        if (!job->started || job->ended) { Fail(PMERR_SPL_INV_HSPL); return DEVESC_ERROR; }
        job->ended = true;
        std::string pdf;
        bool direct = dev->printed && dev->printed->active();
        // A document the writer cannot finish (a font it cannot subset, or with more different
        // glyphs than it has codes for) is drawn by cairo.
        if (direct && !dev->printed->Finish(job->title, &pdf)) {
          dev->printed->ToCairo(job->surface);
          direct = false;
        }
        cairo_surface_finish(job->surface);
        bool written = cairo_surface_status(job->surface) == CAIRO_STATUS_SUCCESS &&
                       (!direct || WriteFile(job->spool->draft(), pdf));
        lock.unlock();
        if (plOutCount && *plOutCount >= 2 && pbOutData) pbOutData[0] = pbOutData[1] = 0;
        if (!written) { Fail(PMERR_SPL_CANNOT_WRITE); return DEVESC_ERROR; }
        // Writing a long document takes a while: a halt asked for meanwhile abandons the job
        // here, the last moment before the spooler has it (the draft goes with the job).
        if (os2::HaltWatch().Halted()) { Fail(PMERR_SPL_CANNOT_WRITE); return DEVESC_ERROR; }
        ULONG rc = job->spool->Submit(job->job);  // the spooler takes the draft over
        if (rc != NO_ERROR) { Fail(rc); return DEVESC_ERROR; }
        return DEV_OK;
      }
      default:
        return DEVESC_NOTIMPLEMENTED;
    }
  });
}

// The job leaves the list first, so an escape that comes later finds no job rather than one
// whose device is gone.
LONG DevCloseDC(HDC hdc) {
  return base::GuardedOr<LONG>(DEV_ERROR, [&]() -> LONG {
    std::shared_ptr<PrintJob> job;
    if (auto dev = Devices().Get(hdc)) {
      std::lock_guard<std::mutex> lock(dev->m);
      job = Jobs().Remove(dev->job);
      dev->job = 0;
    }
    if (!DestroyDC(hdc)) return DEV_ERROR;
    // A job that was not ended is abandoned: its file goes.
    if (job) Discard(*job);
    return DEV_OK;
  });
}
