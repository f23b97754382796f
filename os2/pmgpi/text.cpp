// Text: fonts through pango on fontconfig, metrics in page units, GpiCharString and the
// boxed text the controls draw. Pango objects are not safe across threads, so one font map
// and one context serve the process, under one lock.
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/errors.h"
#include "pmgpi/internal.h"
#include "pmgpi/printtext.h"

namespace pmgpi {
namespace {

// Two contexts: screens get metrics hinted to whole pels (crisp text), other devices
// (printers, pages) exact ones, so a page measures the same at any resolution.
PangoContext* MakeContext(bool hinted) {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* c = pango_font_map_create_context(map);
  g_object_unref(map);  // the context keeps it
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(opts, hinted ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
  if (!hinted) cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(c, opts);
  cairo_font_options_destroy(opts);
  return c;
}

PangoContext* Context(bool hinted) {  // with TextLock held
  static PangoContext* screen = MakeContext(true);
  static PangoContext* exact = MakeContext(false);
  return hinted ? screen : exact;
}

// The size is set in device units (absolute), not points, so pango never applies a resolution of
// its own on top of the device's.
PangoFontDescription* Describe(const FontChoice& f, double resolution) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, f.family.c_str());
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  double size = f.points * resolution / 72.0;  // device units
  pango_font_description_set_absolute_size(d, std::max(1.0, size) * PANGO_SCALE);
  return d;
}

std::string Key(const FontChoice& f, double resolution, bool hinted);

std::atomic<size_t> g_longestLaidOut{0};

// The longest text laid out since it was last asked: the tests read it to prove that drawing a huge
// item lays out only what shows.
void NoteLaidOut(size_t bytes) {
  size_t seen = g_longestLaidOut.load(std::memory_order_relaxed);
  while (bytes > seen &&
         !g_longestLaidOut.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
  }
}

// A layout for the font holding the text. Layouts are kept per font and reused (making one
// costs more than laying the text out), so the answer is borrowed: valid until the next call,
// never unreferenced by the caller. Called with TextLock held.
PangoLayout* Layout(const FontChoice& f, double resolution, bool hinted, const std::string& utf8) {
  static auto* layouts = new std::map<std::string, PangoLayout*>;
  std::string key = Key(f, resolution, hinted);
  auto it = layouts->find(key);
  if (it == layouts->end()) {
    if (layouts->size() >= 64) {  // fonts in use are few; forget them all if not
      for (auto& kv : *layouts) g_object_unref(kv.second);
      layouts->clear();
    }
    PangoLayout* layout = pango_layout_new(Context(hinted));
    PangoFontDescription* d = Describe(f, resolution);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_single_paragraph_mode(layout, TRUE);  // a line feed stays on the line
    it = layouts->emplace(key, layout).first;
  }
  pango_layout_set_attributes(it->second, nullptr);
  pango_layout_set_text(it->second, utf8.data(), static_cast<int>(utf8.size()));
  NoteLaidOut(utf8.size());
  return it->second;
}

double Units(int pango) { return static_cast<double>(pango) / PANGO_SCALE; }

// Everything that changes a layout's glyphs or metrics is in the key, so a layout kept for a screen
// is never handed to a page.
std::string Key(const FontChoice& f, double resolution, bool hinted) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "|%g|%d%d|%g|%d", f.points, f.bold, f.italic, resolution,
                hinted);
  return f.family + buf;
}

// "~x" underlines x, "~~" is one tilde; answers the text without them.
std::string Mnemonic(const std::string& in, long* underline) {
  std::string out;
  *underline = -1;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '~') {
      out += in[i];
      continue;
    }
    if (i + 1 >= in.size()) break;
    if (in[i + 1] == '~') {
      out += '~';
      ++i;
      continue;
    }
    if (*underline < 0) *underline = static_cast<long>(out.size());
  }
  return out;
}

LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

// Never destroyed: a thread may still measure text while the process ends.
std::mutex& TextLock() {
  static auto* m = new std::mutex;
  return *m;
}

bool ParseFont(const char* spec, FontChoice* out) {
  if (!spec) return false;
  // Whole points only: "9.5.Face" would be ambiguous with a face name holding a dot.
  const char* end = spec;
  long points = 0;
  while (*end >= '0' && *end <= '9' && points <= 1000) points = points * 10 + (*end++ - '0');
  if (end == spec || *end != '.' || points < 1 || points > 1000) return false;
  std::string face(end + 1);
  FontChoice f;
  f.points = points;
  for (;;) {
    size_t dot = face.rfind('.');
    if (dot == std::string::npos) break;
    std::string word = face.substr(dot + 1);
    for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (word == "bold") f.bold = true;
    else if (word == "italic") f.italic = true;
    else break;
    face.erase(dot);
  }
  if (face.empty()) return false;
  f.family = face;
  *out = f;
  return true;
}

// The old platform's texts are bytes of a code page, today's UTF-8: a text that is valid UTF-8
// is taken as it is, anything else byte by byte as Latin-1, so no text is ever refused and no
// byte is lost. A zero byte becomes U+FFFD, since pango takes no zero inside a text.
std::string ToUtf8(const char* text, size_t len) {
  if (len == 0) return std::string();
  if (g_utf8_validate(text, static_cast<gssize>(len), nullptr)) return std::string(text, len);
  // Not UTF-8 (or holding a NUL): each byte is read as a Latin-1 character.
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) out += "\xEF\xBF\xBD";
    else if (c < 0x80) out += static_cast<char>(c);
    else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const FontMetricsDevice& MetricsOf(const FontChoice& f, double resolution, bool hinted) {
  static auto* cache = new std::map<std::string, FontMetricsDevice>;
  std::string key = Key(f, resolution, hinted);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  FontMetricsDevice m{};
  PangoFontDescription* d = Describe(f, resolution);
  PangoFont* font = pango_context_load_font(Context(hinted), d);
  m.em = std::max(1.0, f.points * resolution / 72.0);
  if (font) {
    PangoFontMetrics* pm = pango_font_get_metrics(font, nullptr);
    m.ascent = Units(pango_font_metrics_get_ascent(pm));
    m.descent = Units(pango_font_metrics_get_descent(pm));
    m.height = Units(pango_font_metrics_get_height(pm));
    m.aveChar = Units(pango_font_metrics_get_approximate_char_width(pm));
    m.underlinePos = Units(pango_font_metrics_get_underline_position(pm));
    m.underlineThick = Units(pango_font_metrics_get_underline_thickness(pm));
    m.strikePos = Units(pango_font_metrics_get_strikethrough_position(pm));
    m.strikeThick = Units(pango_font_metrics_get_strikethrough_thickness(pm));
    pango_font_metrics_unref(pm);
    PangoFontDescription* real = pango_font_describe(font);
    if (const char* fam = pango_font_description_get_family(real)) m.family = fam;
    pango_font_description_free(real);
    g_object_unref(font);
  }
  pango_font_description_free(d);
  if (m.family.empty()) m.family = f.family;
  // The widest advance among the printable ASCII characters, and whether they are all one
  // width.
  double lo = 1e300, hi = 0;
  for (int ch = 32; ch < 127; ++ch) {
    std::string s(1, static_cast<char>(ch));
    PangoLayout* layout = Layout(f, resolution, hinted, s);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    lo = std::min(lo, Units(w));
    hi = std::max(hi, Units(w));
  }
  m.maxInc = hi;
  m.mono = hi - lo < 0.01;
  {
    PangoLayout* layout = Layout(f, resolution, hinted, "x");
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    m.xHeight = Units(ink.height);
  }
  if (m.height < m.ascent + m.descent) m.height = m.ascent + m.descent;
  return cache->emplace(key, m).first->second;
}

namespace {

// Laid-out texts, kept so that painting the same items again (a list box at every paint)
// costs no shaping. Borrowed like Layout's answer; called with TextLock held.
PangoLayout* Shaped(const FontChoice& f, double resolution, bool hinted, const std::string& utf8) {
  static auto* shaped = new std::map<std::string, PangoLayout*>;
  if (utf8.size() > 256) return Layout(f, resolution, hinted, utf8);
  std::string key = Key(f, resolution, hinted);
  key += '\0';
  key += utf8;
  auto it = shaped->find(key);
  if (it != shaped->end()) return it->second;
  if (shaped->size() >= 2048) {
    for (auto& kv : *shaped) g_object_unref(kv.second);
    shaped->clear();
  }
  PangoLayout* layout = pango_layout_copy(Layout(f, resolution, hinted, utf8));
  pango_layout_get_size(layout, nullptr, nullptr);  // lay it out now, once
  shaped->emplace(std::move(key), layout);
  return layout;
}

}  // namespace

double TextWidth(const FontChoice& f, double resolution, bool hinted, const std::string& utf8) {
  if (utf8.empty()) return 0;
  int w = 0, h = 0;
  pango_layout_get_size(Shaped(f, resolution, hinted, utf8), &w, &h);
  return Units(w);
}

void ShowText(cairo_t* cr, const FontChoice& f, double resolution, bool hinted, const std::string& utf8,
              double x, double y, long underline, ULONG wholeFlags) {
  if (utf8.empty()) return;
  PangoLayout* layout;
  bool plain = underline < 0 && !(wholeFlags & (DT_UNDERSCORE | DT_STRIKEOUT));
  if (plain) {
    layout = Shaped(f, resolution, hinted, utf8);
    cairo_move_to(cr, x, y - Units(pango_layout_get_baseline(layout)));
    pango_cairo_show_layout(cr, layout);
    return;
  }
  layout = Layout(f, resolution, hinted, utf8);
  PangoAttrList* attrs = pango_attr_list_new();
  if (underline >= 0 && static_cast<size_t>(underline) < utf8.size()) {
    const char* p = utf8.c_str() + underline;
    const char* next = g_utf8_find_next_char(p, utf8.c_str() + utf8.size());
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(underline);
    a->end_index = static_cast<guint>(next ? next - utf8.c_str() : utf8.size());
    pango_attr_list_insert(attrs, a);
  }
  if (wholeFlags & DT_UNDERSCORE) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (wholeFlags & DT_STRIKEOUT) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  double baseline = Units(pango_layout_get_baseline(layout));
  cairo_move_to(cr, x, y - baseline);
  pango_cairo_show_layout(cr, layout);
}

PangoLayout* PageLayout(const FontChoice& f, double resolution, const std::string& utf8) {
  return Layout(f, resolution, false, utf8);
}

void DrawPageText(cairo_t* cr, const FontChoice& f, double resolution, const std::string& utf8,
                  double x, double y) {
  if (utf8.empty()) return;
  PangoLayout* layout = Layout(f, resolution, false, utf8);
  cairo_move_to(cr, x, y - Units(pango_layout_get_baseline(layout)));
  pango_cairo_show_layout(cr, layout);
}

// The device's lock is taken here, inside the space's the caller holds: the order internal.h names.
bool PrintText(Space& ps, const std::string& utf8) {
  // Clipped text and windows drawn on a page keep cairo's clipping.
  if (!ps.hdc || ps.hasClip || ps.window) return false;
  auto dev = Devices().Get(ps.hdc);
  if (!dev || !dev->printed) return false;
  std::lock_guard<std::mutex> lock(dev->m);
  if (dev->closed || !dev->printed->active()) return false;
  double per = UnitsPerInch(ps.units), s = per == 0 ? 1.0 : dev->resolution / per;
  if (utf8.empty()) return true;
  double rgb[3], advance = 0;
  ColorOf(ps, ps.color, false, rgb);
  if (!dev->printed->Text(ps.font, rgb, ps.pos.x * s, dev->cy - ps.pos.y * s, utf8, &advance))
    return false;
  ps.pos.x += Round(advance / s);
  return true;
}

BOOL32 SetFont(HPS hps, const char* spec) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  FontChoice f;
  if (BadParam(!ParseFont(spec, &f))) return FALSE;
  l->font = f;
  return TRUE;
}

namespace {

// The device resolution a PS measures with, and whether its device is a screen: its
// device's, or the screen's when it has none.
double ResolutionOf(Space& ps, bool* hinted) {
  if (ps.hdc)
    if (auto d = Devices().Get(ps.hdc)) {
      *hinted = d->hinted;
      // A window drawn at a scale of its own sets its text at that scale too, so the text
      // keeps to its controls however the window was fitted to the page.
      if (ps.window && ps.hdc == ps.hdcWindow && ps.textResolution > 0) return ps.textResolution;
      return d->resolution;
    }
  *hinted = true;
  return 96;
}

double ScaleOf(Space& ps, double resolution) {
  double per = UnitsPerInch(ps.units);
  if (per == 0 && ps.window && ps.hdc == ps.hdcWindow) return ps.pelScale;
  return per == 0 ? 1.0 : resolution / per;
}

}  // namespace

// Measured in the space's own units, rounded once at the end, so a measure and a drawing of the
// same text agree to the unit.
BOOL32 QueryTextExtent(HPS hps, PCCH text, LONG len, LONG* width, LONG* ascent, LONG* descent) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  if (BadParam(len < 0 || (len > 0 && !text))) return FALSE;
  bool hinted;
  double res = ResolutionOf(*l.ps, &hinted), s = ScaleOf(*l.ps, res);
  std::string u = ToUtf8(text, static_cast<size_t>(len));
  std::lock_guard<std::mutex> lock(TextLock());
  const FontMetricsDevice& m = MetricsOf(l->font, res, hinted);
  if (width) *width = Round(TextWidth(l->font, res, hinted, u) / s);
  if (ascent) *ascent = Round(m.ascent / s);
  if (descent) *descent = Round(m.descent / s);
  return TRUE;
}

size_t LongestLaidOut(bool reset) {
  return reset ? g_longestLaidOut.exchange(0) : g_longestLaidOut.load();
}

namespace {

// The part of a one-line text that can show in a box `width` device units wide, as a byte
// range of the UTF-8 text. Laying out a text costs time and memory for every character, and
// a list box item or a static text may hold megabytes of which a few dozen characters show.
// No character drawn is narrower than a device unit (the narrowest glyph of the fonts in use
// is several), so at most width characters, and a margin, fit; the rest is cut off: after
// them for left-aligned text, before them for right-aligned text, and evenly on both sides
// for centred text (exact for characters of one width; a centred text that overflows its
// box shows a slice of its middle either way).
void VisiblePart(const std::string& u, double width, ULONG flags, size_t* from, size_t* to) {
  *from = 0;
  *to = u.size();
  size_t keep = static_cast<size_t>(width > 0 ? width : 0) + 64;
  if (u.size() <= keep) return;  // fewer bytes than that: fewer characters too
  size_t chars = static_cast<size_t>(g_utf8_strlen(u.data(), static_cast<gssize>(u.size())));
  if (chars <= keep) return;
  size_t skip = 0;
  if (flags & DT_RIGHT) skip = chars - keep;
  else if (flags & DT_CENTER) skip = (chars - keep) / 2;
  const char* start = g_utf8_offset_to_pointer(u.data(), static_cast<glong>(skip));
  const char* end = g_utf8_offset_to_pointer(start, static_cast<glong>(keep));
  *from = static_cast<size_t>(start - u.data());
  *to = static_cast<size_t>(end - u.data());
}

}  // namespace

LONG DrawText(HPS hps, PCCH text, LONG len, PRECTL box, LONG clrFore, LONG clrBack,
              ULONG flags) {
  LockedSpace l = LockSpace(hps);
  if (!l) return -1;
  if (len == -1 && text) len = static_cast<LONG>(std::strlen(text));
  if (BadParam(!box || len < 0 || (len > 0 && !text))) return -1;
  std::string u = ToUtf8(text, static_cast<size_t>(len));
  long underline = -1;
  if (flags & DT_MNEMONIC) u = Mnemonic(u, &underline);
  Canvas c;
  bool query = flags & DT_QUERYEXTENT;
  double res, s;
  bool hinted;
  if (query) {
    res = ResolutionOf(*l.ps, &hinted);
    s = ScaleOf(*l.ps, res);
  } else {
    if (!OpenCanvas(*l.ps, &c)) return -1;
    res = l->window && l->hdc == l->hdcWindow && l->textResolution > 0 ? l->textResolution
                                                                      : c.dev->resolution;
    hinted = c.dev->hinted;
    s = c.s;
  }
  if (!query) {
    // Drawing lays out only what can show; a query measures the whole text.
    size_t from, to;
    VisiblePart(u, (box->xRight - box->xLeft) * s, flags, &from, &to);
    if (from > 0 || to < u.size()) {
      u = u.substr(from, to - from);
      if (underline >= 0) {
        underline -= static_cast<long>(from);
        if (underline < 0 || static_cast<size_t>(underline) >= u.size()) underline = -1;
      }
    }
  }
  std::lock_guard<std::mutex> lock(TextLock());
  const FontMetricsDevice& m = MetricsOf(l->font, res, hinted);
  double w = TextWidth(l->font, res, hinted, u) / s, asc = m.ascent / s, desc = m.descent / s;
  double x = box->xLeft;
  if (flags & DT_CENTER) x = (box->xLeft + box->xRight - w) / 2;
  else if (flags & DT_RIGHT) x = box->xRight - w;
  double base = box->yTop - asc;
  if (flags & DT_VCENTER) base = (box->yBottom + box->yTop - (asc + desc)) / 2 + desc;
  else if (flags & DT_BOTTOM) base = box->yBottom + desc;
  if (query) {
    *box = RECTL{Round(x), Round(base - desc), Round(x + w), Round(base + asc)};
    return len;
  }
  if (box->xRight <= box->xLeft || box->yTop <= box->yBottom) return len;  // nothing shows
  double L = c.X(box->xLeft), R = c.X(box->xRight), T = c.Y(box->yTop), B = c.Y(box->yBottom);
  cairo_rectangle(c.cr, L, T, R - L, B - T);
  cairo_clip(c.cr);
  if (flags & DT_ERASERECT) {
    SetSource(c, clrBack, true);
    cairo_paint(c.cr);
  }
  SetSource(c, clrFore == CLR_DEFAULT ? l->color : clrFore);
  if (flags & DT_HALFTONE) {
    cairo_push_group(c.cr);
    SetSource(c, clrFore == CLR_DEFAULT ? l->color : clrFore);
  }
  ShowText(c.cr, l->font, res, hinted, u, c.X(x), c.Y(base), underline, flags);
  if (flags & DT_HALFTONE) {
    cairo_pop_group_to_source(c.cr);
    cairo_paint_with_alpha(c.cr, 0.5);
  }
  return len;
}

}  // namespace pmgpi

using pmgpi::Canvas;
using pmgpi::Fail;
using pmgpi::LockedSpace;
using pmgpi::LockSpace;

LONG GpiCharString(HPS hps, LONG lCount, PCCH pchString) {
  return base::GuardedOr<LONG>(GPI_ERROR, [&]() -> LONG {
    LockedSpace l = LockSpace(hps);
    if (!l) return GPI_ERROR;
    if (pmgpi::BadParam(lCount < 0 || (lCount > 0 && !pchString))) return GPI_ERROR;
    std::string u = pmgpi::ToUtf8(pchString, static_cast<size_t>(lCount));
    if (pmgpi::PrintText(*l.ps, u)) return GPI_OK;
    Canvas c;
    if (!pmgpi::OpenCanvas(*l.ps, &c)) return GPI_ERROR;
    double res = l->window && l->hdc == l->hdcWindow && l->textResolution > 0 ? l->textResolution
                                                                             : c.dev->resolution;
    bool hinted = c.dev->hinted;
    std::lock_guard<std::mutex> lock(pmgpi::TextLock());
    pmgpi::SetSource(c, l->color);
    if (u.empty()) return GPI_OK;
    // Screens keep laid-out texts for repainting; a page's texts seldom come again (a printed
    // stem has thousands of lines), so there the text is laid out once, drawn and measured.
    PangoLayout* layout = hinted ? pmgpi::Shaped(l->font, res, hinted, u)
                                 : pmgpi::Layout(l->font, res, hinted, u);
    cairo_move_to(c.cr, c.X(l->pos.x), c.Y(l->pos.y) - pmgpi::Units(pango_layout_get_baseline(layout)));
    pango_cairo_show_layout(c.cr, layout);
    int w = 0;
    pango_layout_get_size(layout, &w, nullptr);
    l->pos.x += pmgpi::Round(pmgpi::Units(w) / c.s);
    return GPI_OK;
  });
}

LONG GpiCharStringAt(HPS hps, PPOINTL pptlStart, LONG lCount, PCCH pchString) {
  return base::GuardedOr<LONG>(GPI_ERROR, [&]() -> LONG {
    if (!GpiMove(hps, pptlStart)) return GPI_ERROR;
    return GpiCharString(hps, lCount, pchString);
  });
}

// Fields the fonts have no figure for are filled with the usual proportions (sub- and
// superscripts two thirds of the em), since programs divide by them. The record is filled whole
// and copied up to the length asked for, so a caller with an older, shorter record gets its
// fields and nothing past them.
BOOL32 GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hps);
    if (!l) return FALSE;
    if (pmgpi::BadParam(lMetricsLength < 0 || (lMetricsLength > 0 && !pfmMetrics))) return FALSE;
    bool hinted;
    double res = pmgpi::ResolutionOf(*l.ps, &hinted), s = pmgpi::ScaleOf(*l.ps, res);
    FONTMETRICS fm;
    std::memset(&fm, 0, sizeof fm);
    {
      std::lock_guard<std::mutex> lock(pmgpi::TextLock());
      const pmgpi::FontMetricsDevice& m = pmgpi::MetricsOf(l->font, res, hinted);
      auto u = [s](double v) { return pmgpi::Round(v / s); };
      std::snprintf(fm.szFamilyname, sizeof fm.szFamilyname, "%s", m.family.c_str());
      std::snprintf(fm.szFacename, sizeof fm.szFacename, "%s%s%s", m.family.c_str(),
                    l->font.bold ? " Bold" : "", l->font.italic ? " Italic" : "");
      fm.usCodePage = 850;
      fm.lEmHeight = std::max<LONG>(1, u(m.em));
      fm.lXHeight = u(m.xHeight);
      fm.lMaxAscender = u(m.ascent);
      fm.lMaxDescender = u(m.descent);
      fm.lLowerCaseAscent = fm.lXHeight;
      fm.lLowerCaseDescent = fm.lMaxDescender;
      fm.lMaxBaselineExt = fm.lMaxAscender + fm.lMaxDescender;
      fm.lInternalLeading = std::max<LONG>(0, fm.lMaxBaselineExt - fm.lEmHeight);
      fm.lExternalLeading = std::max<LONG>(0, u(m.height - m.ascent - m.descent));
      fm.lAveCharWidth = std::max<LONG>(1, u(m.aveChar));
      fm.lMaxCharInc = std::max<LONG>(1, u(m.maxInc));
      fm.lEmInc = fm.lMaxCharInc;
      fm.usWeightClass = l->font.bold ? 7 : 5;
      fm.usWidthClass = 5;
      fm.sXDeviceRes = fm.sYDeviceRes = static_cast<SHORT>(std::min(res, 32767.0));
      fm.sFirstChar = 32;
      fm.sLastChar = 255;
      fm.sDefaultChar = '?';
      fm.sBreakChar = ' ';
      fm.sNominalPointSize = fm.sMinimumPointSize = fm.sMaximumPointSize =
          static_cast<SHORT>(std::min(l->font.points * 10, 32767.0));
      fm.fsType = m.mono ? FM_TYPE_FIXED : 0;
      fm.lUnderscoreSize = std::max<LONG>(1, u(m.underlineThick));
      fm.lUnderscorePosition = u(-m.underlinePos);
      fm.lStrikeoutSize = std::max<LONG>(1, u(m.strikeThick));
      fm.lStrikeoutPosition = u(m.strikePos);
      fm.lSubscriptXSize = fm.lSuperscriptXSize = fm.lAveCharWidth;
      fm.lSubscriptYSize = fm.lSuperscriptYSize = fm.lEmHeight * 2 / 3;
      fm.lSubscriptYOffset = fm.lMaxDescender;
      fm.lSuperscriptYOffset = fm.lXHeight;
    }
    if (lMetricsLength > 0)
      std::memcpy(pfmMetrics, &fm, std::min<size_t>(static_cast<size_t>(lMetricsLength), sizeof fm));
    return TRUE;
  });
}
