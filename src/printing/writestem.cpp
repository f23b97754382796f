// Printing the lines of a stem as one job: the printer's default font, lines cut into pieces
// as wide as the page takes, pages ended at the foot, and page numbers when asked for.
//
// Lines are laid out in columns of the monospace font, not in bytes: a piece holds as many
// characters as fit the piece width, a wide (CJK) character taking two columns and a
// combining mark none, and is never cut inside a character (a cut UTF-8 character would make
// the whole piece read as Latin-1). Tabs are expanded to the next multiple of 8 columns
// before the line is cut, and a form feed starts a new page.
#include <algorithm>
#include <string>

#include "os2win.h"
#include "queue.h"
#include "tv/columns.h"
#include "tv/threads.h"

namespace {

constexpr int kTabColumns = 8;

struct Page {
  HPS hps;
  HDC hdc;
  LONG height, step;
  bool numbers;
  LONG foot;           // lowest baseline that keeps the font's descenders on the page
  uint32_t count = 0;  // pages numbered so far: 32 bits, so page 70,000 reads right
  LONG y = 0;
  bool drawn = false;  // whether this page holds any text yet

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
  void End() {
    if (numbers) Number(y);
    DevEscape(hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr);
    y = height - step;
    MoveTo(0, y);
    drawn = false;
  }
  // One output line, then down a line step (ending the page at its foot).
  void Line(std::string_view piece) {
    GpiCharString(hps, LONG(piece.size()), piece.data());
    drawn = true;
    y -= step;
    if (y > (numbers ? step : 0)) MoveTo(0, y);
    else End();
  }
};

// The text with its tabs expanded to the next multiple of 8 columns.
std::string ExpandTabs(std::string_view text) {
  if (text.find('\t') == std::string_view::npos) return std::string(text);
  std::string out;
  size_t column = 0;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '\t') {
      size_t next = (column / kTabColumns + 1) * kTabColumns;
      out.append(next - column, ' ');
      column = next;
      ++at;
      continue;
    }
    int columns;
    size_t n = os2::NextCharacter(text.substr(at), &columns);
    out.append(text.substr(at, n));
    column += size_t(columns);
    at += n;
  }
  return out;
}

// Draws a line of UTF-8 text without form feeds in pieces of at most `piece` columns, each cut
// on a character's boundary; a character of no width stays with the one before it. An empty
// line draws nothing and takes no room.
void DrawLine(Page& p, std::string_view text, size_t piece) {
  std::string expanded = ExpandTabs(text);
  std::string_view rest = expanded;
  while (!rest.empty()) {
    size_t bytes = 0, columns = 0;
    while (bytes < rest.size()) {
      int w;
      size_t n = os2::NextCharacter(rest.substr(bytes), &w);
      // A character that would pass the piece width opens the next piece (a piece holds at
      // least one character, so a wide one on a one-column page still prints).
      if (columns + size_t(w) > piece && bytes > 0) break;
      bytes += n;
      columns += size_t(w);
    }
    p.Line(rest.substr(0, bytes));
    rest.remove_prefix(bytes);
  }
}

// The stem's count: false for one that does not fit in 32 bits, which would wrap to a small
// count (4294967297 would print line 1). Negative counts and texts without digits print no
// lines (*count 0).
bool LineCount(const std::string& stem, uint32_t* count) {
  tv::Value v;
  tv::FetchVariable(stem + "0", &v);
  std::string text(v.text());
  const char* s = text.c_str();
  while (tv::IsWhite(static_cast<unsigned char>(*s))) ++s;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  uint64_t value = 0;
  for (; tv::IsDigit(static_cast<unsigned char>(*s)); ++s) {
    value = value * 10u + uint64_t(*s - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  if (negative && value > 0x80000000ull) return false;
  *count = negative ? 0 : uint32_t(value);
  return true;
}

}  // namespace

// RxQueueWriteStem(designation, stem.): prints stem.1 ... stem.n. The stem also carries the job
// options PRIORITY, COPIES, JOBNAME, PRINTERSETUP (sent raw before the text, on a page of its
// own) and PAGENUMBERS ('Y...': "Page: n" at the foot of every page).
TV_FUNCTION(RxQueueWriteStem) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  // A stem name with a zero byte names no stem of the caller's.
  if (call.AnyHasZero(2)) return tv::kIncorrectCall;
  std::string stem = tv::UpperCopy(call.View(1));
  uint32_t n = 0;
  if (!LineCount(stem, &n)) return tv::kIncorrectCall;
  std::unique_ptr<tv::printing::QueueList> queues;
  const PRQINFO3* q = tv::printing::FindQueue(call.Bytes(0), &queues);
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
  // Set-up data goes to the printer whole: escape sequences hold zero bytes.
  if (tv::printing::FetchOption(stem + "PRINTERSETUP", &setup, true)) {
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
  Page p{hps, dc.hdc(), page.cy, step, number_pages, std::max<LONG>(fm.lMaxDescender, 0)};
  p.y = page.cy - step;
  p.MoveTo(0, p.y);
  // A halt asked for during the job (Ctrl-C) abandons it: the user stopped the print.
  os2::HaltWatch halt;
  bool halted = false;
  tv::VisitItems(stem, 1, n, [&](std::string_view line) {
    if (halt.Halted()) {
      halted = true;
      return false;
    }
    line = line.substr(0, line.find('\0'));
    std::string text = os2::TextAsUtf8(line);
    std::string_view rest = text;
    for (bool first = true;; first = false) {
      size_t feed = rest.find('\f');
      // A form feed ends the page it is on, unless nothing is on it yet.
      if (!first && p.drawn) p.End();
      DrawLine(p, rest.substr(0, feed), size_t(piece));
      if (feed == std::string_view::npos) break;
      rest.remove_prefix(feed + 1);
    }
    return true;
  });
  if (halted || halt.Halted()) {
    DevEscape(dc.hdc(), DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr);
    finish();
    return tv::kHandled;
  }
  if (number_pages) p.Number(0);
  LONG out = 2;
  unsigned char job_id[2] = {0, 0};
  LONG ended = DevEscape(dc.hdc(), DEVESC_ENDDOC, 0, nullptr, &out, job_id);
  ULONG error = ended == DEV_OK ? 0 : WinGetLastError(0);
  LONG closed = finish();
  // A halt while the document was written abandoned the job; the halt itself answers.
  if (ended != DEV_OK && halt.Halted()) return tv::kHandled;
  // A job the spooler could not take is no success.
  if (ended != DEV_OK || closed != DEV_OK)
    call.SetF("Error creating print job (%lX)", (unsigned long)(error ? error : WinGetLastError(0)));
  return tv::kHandled;
}
