// What the controls share (common.h). These go through the public calls only (window words,
// WinSendMsg, the graphics calls), never the window records, so a control is written like any
// program's window procedure and needs no lock of the tree.
#include "pmwin/controls/common.h"

#include <cctype>
#include <atomic>
#include <cstring>
#include <mutex>

#include "pmwin/display.h"

namespace pmwin {
namespace controls {

ULONG IdOf(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

bool HasStyle(HWND hwnd, ULONG bits) {
  return (WinQueryWindowULong(hwnd, QWL_STYLE) & bits) == bits;
}

// A text "#123" names resource 123 of the program (a static's icon, a button's image). Digits only,
// refused before the number could wrap: anything else is an ordinary text, not a failed resource.
ULONG ResourceId(const char* text) {
  if (text == nullptr || text[0] != '#' || text[1] == '\0') return 0;
  ULONG id = 0;
  for (const char* p = text + 1; *p; ++p) {
    if (*p < '0' || *p > '9' || id > 0xFFFFFFF) return 0;
    id = id * 10 + static_cast<ULONG>(*p - '0');
  }
  return id;
}

// The length first, then the text, so a text of any length comes back whole; what the copy answers
// is what counts, since a procedure may answer less than it said.
std::string TextOf(HWND hwnd) {
  LONG n = WinQueryWindowTextLength(hwnd);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LONG got = WinQueryWindowText(hwnd, n + 1, &s[0]);
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

void Redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

namespace {

bool SameFace(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == '\0';
}

// One colour from its RGB id or its index id, the RGB form first where a window has both.
LONG ColorOf(HWND hwnd, ULONG rgbId, ULONG indexId, LONG def) {
  uint32_t rgb = 0;
  ULONG found = 0;
  // An index of CLR_DEFAULT is the control's own colour, which only the control knows (as a
  // colour of the graphics layer it would be black, or white behind).
  int32_t index = 0;
  if (WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof index, &index, 0) == sizeof index &&
      found == indexId && index == CLR_DEFAULT)
    return def;
  if (WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof rgb, &rgb, QPF_ID2COLORINDEX) !=
      sizeof rgb)
    return def;
  return static_cast<LONG>(rgb & 0xFFFFFF);
}

}  // namespace

LONG Foreground(HWND hwnd, LONG def) {
  return ColorOf(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, def);
}

LONG Background(HWND hwnd, LONG def) {
  return ColorOf(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, def);
}

std::string FontFamily(std::string_view face) {
  static const char* const kMono[] = {"System Monospaced", "System VIO", "Courier",
                                      "Courier New"};
  static const char* const kSans[] = {"Helv", "Helvetica", "System Proportional", "WarpSans",
                                      "Workplace Sans", "Arial"};
  static const char* const kSerif[] = {"Tms Rmn", "Times New Roman", "Times"};
  for (const char* f : kMono)
    if (SameFace(face, f)) return "monospace";
  for (const char* f : kSans)
    if (SameFace(face, f)) return "sans-serif";
  for (const char* f : kSerif)
    if (SameFace(face, f)) return "serif";
  return std::string(face);
}

std::string MapFontName(std::string_view font) {
  size_t dot = font.find('.');
  if (dot == std::string_view::npos) return std::string(font);
  std::string_view face = font.substr(dot + 1), attrs;
  // ".Bold" and ".Italic" after the face stay as they are.
  for (;;) {
    size_t d = face.rfind('.');
    if (d == std::string_view::npos) break;
    std::string_view word = face.substr(d + 1);
    if (!SameFace(word, "bold") && !SameFace(word, "italic")) break;
    attrs = font.substr(dot + 1 + d);
    face = face.substr(0, d);
  }
  return std::string(font.substr(0, dot + 1)) + FontFamily(face) + std::string(attrs);
}

std::string FontOf(HWND hwnd) {
  char buf[256];
  ULONG found = 0;
  ULONG n = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof buf - 1, buf, 0);
  if (n == 0) return kFont;
  buf[n] = '\0';
  std::string font(buf, std::strlen(buf));  // the text is kept with its ending zero
  if (font.empty()) return kFont;
  return MapFontName(font);
}

// A control without an owner (made bare, by a program or a test) has nobody to tell: 0, as an owner
// that does not answer.
MRESULT Notify(HWND hwnd, USHORT code) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (owner == 0) return 0;
  return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(IdOf(hwnd), code), MPFROMHWND(hwnd));
}

MRESULT PassToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (owner == 0) return 0;
  return WinSendMsg(owner, msg, mp1, mp2);
}

Key KeyOf(MPARAM mp1, MPARAM mp2) {
  Key k;
  k.fs = SHORT1FROMMP(mp1);
  k.ch = SHORT1FROMMP(mp2);
  k.vk = SHORT2FROMMP(mp2);
  return k;
}

// Pointer positions are two signed 16-bit halves: a drag held by capture reports points left of or
// below the window, which must stay negative.
POINTL PointOf(MPARAM mp1) {
  POINTL p;
  p.x = static_cast<SHORT>(SHORT1FROMMP(mp1));
  p.y = static_cast<SHORT>(SHORT2FROMMP(mp1));
  return p;
}

// WM_QUERYWINDOWPARAMS for a control that keeps its own text. cchText counts the buffer with its
// terminating zero, so one byte less is copied; the bits answered are cleared, and whatever is left
// the control passes on to the default procedure.
void AnswerText(WNDPARAMS* wp, std::string_view text) {
  ULONG len = text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<ULONG>(text.size());
  if (wp->fsStatus & WPM_TEXT) {
    ULONG n = 0;
    if (wp->pszText != nullptr && wp->cchText > 0) {
      n = len < wp->cchText - 1 ? len : wp->cchText - 1;
      std::memcpy(wp->pszText, text.data(), n);
      wp->pszText[n] = '\0';
    }
    wp->cchText = n;
    wp->fsStatus &= ~(ULONG)(WPM_TEXT | WPM_CCHTEXT);
  } else if (wp->fsStatus & WPM_CCHTEXT) {
    wp->cchText = len;
    wp->fsStatus &= ~(ULONG)WPM_CCHTEXT;
  }
}

// Every control's paint starts here: the colour table in RGB mode, so a colour is always an RGB
// value and never an index into a table, and the one font of common.h.
Paint::Paint(HWND hwnd) {
  RECTL update;
  hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
  if (hps == NULLHANDLE) return;
  WinQueryWindowRect(hwnd, &rc);
  GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  // A font the graphics layer cannot read leaves the control font.
  if (!pmgpi::SetFont(hps, FontOf(hwnd).c_str())) pmgpi::SetFont(hps, kFont);
}

Paint::~Paint() {
  if (hps != NULLHANDLE) WinEndPaint(hps);
}

void Fill(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color) {
  if (x1 <= x0 || y1 <= y0) return;
  RECTL r{x0, y0, x1, y1};
  pmgpi::FillRect(hps, &r, color);
}

void Frame(HPS hps, const RECTL& r, LONG color) {
  pmgpi::Draw3DBorder(hps, &r, color, color, 1);
}

void Sunken(HPS hps, const RECTL& r) {
  pmgpi::Draw3DBorder(hps, &r, kShadow, kLight, 1);
  RECTL in{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
  pmgpi::Draw3DBorder(hps, &in, kDarkShadow, kFace, 1);
}

void Raised(HPS hps, const RECTL& r) {
  pmgpi::Draw3DBorder(hps, &r, kLight, kDarkShadow, 1);
  RECTL in{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
  pmgpi::Draw3DBorder(hps, &in, kFace, kShadow, 1);
}

void RaisedBox(HPS hps, const RECTL& r) {
  Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, kFace);
  Raised(hps, r);
}

void Text(HPS hps, std::string_view text, RECTL box, LONG color, ULONG flags) {
  if (text.empty() || box.xRight <= box.xLeft || box.yTop <= box.yBottom) return;
  // The graphics layer counts lengths in LONG; a text longer than that draws its start,
  // which is all a control could show anyway.
  LONG len = text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(text.size());
  pmgpi::DrawText(hps, text.data(), len, &box, color, 0, flags);
}

// Filled row by row in whole pels rather than drawn as a polygon, so its edges are never
// blended and the same box always gives the same pixels (the tests compare pixels).
void Arrow(HPS hps, const RECTL& box, bool up, LONG color) {
  LONG w = box.xRight - box.xLeft, h = box.yTop - box.yBottom;
  LONG half = (w < h ? w : h) / 3;  // half the base
  if (half < 1) return;
  LONG cx = box.xLeft + w / 2;
  LONG rows = half;                 // a right-angled apex: as high as half the base
  LONG base = box.yBottom + (h - rows) / 2;
  for (LONG i = 0; i < rows; ++i) {
    LONG y = up ? base + i : base + rows - 1 - i;
    LONG reach = half - i;
    Fill(hps, cx - reach, y, cx + reach + 1, y + 1, color);
  }
}

namespace {
// Measuring needs a presentation space, and a control may measure outside its paint (to lay out
// rows, to place the cursor); one space for every control, under its own lock, is cheaper than one
// per call.
struct Meter {
  std::mutex m;
  HDC hdc = NULLHANDLE;
  HPS hps = NULLHANDLE;
  LONG lineHeight = 0;
};
Meter& TheMeter() {
  // A small PS of our own for measuring at the display's scale, made once for each scale
  // (one in a process, but for tests that change the driver); never destroyed, since
  // controls may measure on any thread until the process ends.
  static std::atomic<Meter*> meters[33];
  static std::mutex making;
  const int q = ScaleQuarters();
  if (Meter* m = meters[q].load(std::memory_order_acquire)) return *m;
  std::lock_guard<std::mutex> lock(making);
  if (Meter* m = meters[q].load(std::memory_order_acquire)) return *m;
  Meter* m = new Meter;
  m->hdc = pmgpi::CreateScreenDC(16, 16, 24 * q);  // PaintResolution() at this scale
  SIZEL size{0, 0};
  m->hps = GpiCreatePS(0, m->hdc, &size, PU_PELS | GPIA_ASSOC);
  pmgpi::SetFont(m->hps, kFont);
  FONTMETRICS fm{};
  if (GpiQueryFontMetrics(m->hps, sizeof fm, &fm)) m->lineHeight = fm.lMaxBaselineExt;
  // No font at all (a machine without the font files) still leaves rows of a usable
  // height, about what the default font gives.
  if (m->lineHeight <= 0) m->lineHeight = ScaledPels(15);
  meters[q].store(m, std::memory_order_release);
  return *m;
}
}  // namespace

LONG LineHeight() { return TheMeter().lineHeight; }

namespace {
// Measures in `font`, then gives the meter its control font back.
LONG Measure(const std::string& font, std::string_view text, bool height) {
  Meter& m = TheMeter();
  if (font == kFont) {
    if (height) return m.lineHeight;
  }
  std::lock_guard<std::mutex> lock(m.m);
  bool own = font != kFont && pmgpi::SetFont(m.hps, font.c_str());
  LONG answer = 0;
  if (height) {
    FONTMETRICS fm{};
    answer = own && GpiQueryFontMetrics(m.hps, sizeof fm, &fm) ? fm.lMaxBaselineExt : m.lineHeight;
    if (answer <= 0) answer = m.lineHeight;
  } else if (!text.empty()) {
    LONG w = 0, a = 0, d = 0;
    LONG len = text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(text.size());
    if (pmgpi::QueryTextExtent(m.hps, text.data(), len, &w, &a, &d)) answer = w;
  }
  if (own) pmgpi::SetFont(m.hps, kFont);
  return answer;
}
}  // namespace

LONG TextWidth(std::string_view text) { return Measure(kFont, text, false); }

LONG LineHeight(HWND hwnd) { return Measure(FontOf(hwnd), std::string_view(), true); }

LONG TextWidth(HWND hwnd, std::string_view text) {
  if (text.empty()) return 0;
  return Measure(FontOf(hwnd), text, false);
}

}  // namespace controls
}  // namespace pmwin
