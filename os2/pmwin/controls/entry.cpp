// The entry field (class "#6"): one line of text that the user edits. The text is the window
// text; the field keeps it (any length, zero bytes included) and answers it itself.
//
// Characters arrive as WM_CHAR: KC_CHAR with the character (a code above 0x7F is stored as
// UTF-8, the encoding the graphics layer draws), or KC_VIRTUALKEY for the editing keys. The
// cursor moves by characters, never into the middle of one. EM_CUT, EM_COPY and EM_PASTE use the
// desktop's clipboard (the display's, or the layer's own without one), and so do the keys a
// user expects of them: Ctrl+X, Ctrl+C and Ctrl+V, and Shift+Delete, Ctrl+Insert and
// Shift+Insert.
#include <cstring>
#include <new>
#include <string>

#include "os2desk.h"
#include "pmwin/controls/common.h"

namespace pmwin {

namespace {

using namespace controls;

struct Entry {
  std::string text;
  size_t anchor = 0;      // the selection runs from anchor to cursor (either way round)
  size_t cursor = 0;
  size_t first = 0;       // the first byte shown
  ULONG limit = 0;        // 0: no limit of our own
  bool readOnly = false;
  bool changed = false;   // since the last EM_QUERYCHANGED
  bool focus = false;
};

constexpr LONG kBorder = 2;
constexpr LONG kMargin = 3;

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t PrevChar(const std::string& s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && Continuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

size_t NextChar(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && Continuation(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// A WM_CHAR character is 16 bits, so three bytes at most.
std::string Utf8(unsigned code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// A masked field shows one star a character, not a byte, so its length tells nothing about which
// letters were typed.
std::string Shown(HWND hwnd, const Entry* e) {
  if (!HasStyle(hwnd, ES_UNREADABLE)) return e->text;
  size_t n = 0;
  for (unsigned char c : e->text)
    if (!Continuation(c)) ++n;
  return std::string(n, '*');
}

void Changed(HWND hwnd, Entry* e) {
  e->changed = true;
  Redraw(hwnd);
  Notify(hwnd, EN_CHANGE);
}

bool DeleteSelection(Entry* e) {
  if (e->anchor == e->cursor) return false;
  size_t a = e->anchor < e->cursor ? e->anchor : e->cursor;
  size_t b = e->anchor < e->cursor ? e->cursor : e->anchor;
  e->text.erase(a, b - a);
  e->anchor = e->cursor = a;
  return true;
}

void Clamp(Entry* e) {
  if (e->cursor > e->text.size()) e->cursor = e->text.size();
  if (e->anchor > e->text.size()) e->anchor = e->text.size();
  if (e->first > e->text.size()) e->first = 0;
}

// Keeps the cursor inside the visible part: the first byte shown becomes the earliest one
// from which the text up to the cursor still fits. Found by halving, since measuring is the
// slow part and a pasted text may be long.
void Scroll(HWND hwnd, Entry* e) {
  if (e->cursor < e->first) {
    e->first = e->cursor;
    return;
  }
  RECTL rc;
  WinQueryWindowRect(hwnd, &rc);
  LONG room = (rc.xRight - rc.xLeft) - 2 * (kBorder + kMargin);
  if (room <= 0 || HasStyle(hwnd, ES_UNREADABLE)) return;
  auto fits = [&](size_t from) {
    return TextWidth(hwnd, std::string_view(e->text).substr(from, e->cursor - from)) <= room;
  };
  size_t lo = e->first, hi = e->cursor;  // the answer lies in [lo, hi]
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    while (mid < hi && Continuation(static_cast<unsigned char>(e->text[mid]))) ++mid;
    if (mid == hi || mid == lo) {
      if (!fits(lo)) lo = NextChar(e->text, lo);
      else hi = lo;
      continue;
    }
    if (fits(mid)) hi = mid;
    else lo = NextChar(e->text, mid);
  }
  e->first = lo;
}

// The limit counts bytes, the unit of the text everywhere in the field. An insertion that would
// pass it is refused whole, with EN_OVERFLOW to the owner, so a character is never cut in two.
void Insert(HWND hwnd, Entry* e, const std::string& what) {
  DeleteSelection(e);
  if (e->limit != 0 && e->text.size() + what.size() > e->limit) {
    Notify(hwnd, EN_OVERFLOW);
    return;
  }
  e->text.insert(e->cursor, what);
  e->cursor += what.size();
  e->anchor = e->cursor;
  Scroll(hwnd, e);
  Changed(hwnd, e);
}

// The selection to the clipboard. FALSE when nothing is selected or the clipboard cannot be
// had (another process keeps it open past the clipboard's own time limit).
bool CopySelection(HWND hwnd, Entry* e) {
  if (e->anchor == e->cursor || HasStyle(hwnd, ES_UNREADABLE)) return false;  // no password leaves
  size_t a = e->anchor < e->cursor ? e->anchor : e->cursor;
  size_t b = e->anchor < e->cursor ? e->cursor : e->anchor;
  std::string text = e->text.substr(a, b - a);
  if (!WinOpenClipbrd(0)) return false;
  bool ok = WinEmptyClipbrd(0) &&
            WinSetClipbrdData(0, reinterpret_cast<ULONG>(text.c_str()), CF_TEXT, CFI_POINTER);
  WinCloseClipbrd(0);
  return ok;
}

// The clipboard's text at the cursor, in place of the selection. A field holds one line, so
// only the clipboard's first line goes in (its line end dropped), as typing it would give.
bool PasteClipboard(HWND hwnd, Entry* e) {
  if (e->readOnly || !WinOpenClipbrd(0)) return false;
  std::string text;
  if (ULONG data = WinQueryClipbrdData(0, CF_TEXT)) text = reinterpret_cast<const char*>(data);
  WinCloseClipbrd(0);
  size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  if (text.empty()) return false;
  // Refused whole when it would pass the limit, before the selection goes, so a paste that
  // does not fit changes nothing.
  size_t selected = e->anchor < e->cursor ? e->cursor - e->anchor : e->anchor - e->cursor;
  if (e->limit != 0 && e->text.size() - selected + text.size() > e->limit) {
    Notify(hwnd, EN_OVERFLOW);
    return false;
  }
  Insert(hwnd, e, text);
  return true;
}

bool CutSelection(HWND hwnd, Entry* e) {
  if (e->readOnly || !CopySelection(hwnd, e)) return false;
  DeleteSelection(e);
  Scroll(hwnd, e);
  Changed(hwnd, e);
  return true;
}

MRESULT OnChar(HWND hwnd, Entry* e, MPARAM mp1, MPARAM mp2) {
  Key k = KeyOf(mp1, mp2);
  if (k.up()) return PassToOwner(hwnd, WM_CHAR, mp1, mp2);
  bool shift = (k.fs & KC_SHIFT) != 0;
  bool ctrl = (k.fs & KC_CTRL) != 0 && !(k.fs & KC_ALT);
  if (ctrl && (k.fs & KC_CHAR) && !(k.fs & KC_VIRTUALKEY)) {
    switch (k.ch | 0x20) {
      case 'c': CopySelection(hwnd, e); return MRFROMLONG(TRUE);
      case 'x': CutSelection(hwnd, e); return MRFROMLONG(TRUE);
      case 'v': PasteClipboard(hwnd, e); return MRFROMLONG(TRUE);
      default: break;
    }
  }
  if (k.virt(VK_INSERT) && (ctrl || shift) && !(ctrl && shift)) {
    if (ctrl) CopySelection(hwnd, e);
    else PasteClipboard(hwnd, e);
    return MRFROMLONG(TRUE);
  }
  if (k.virt(VK_DELETE) && shift && !ctrl && e->anchor != e->cursor) {
    CutSelection(hwnd, e);
    return MRFROMLONG(TRUE);
  }
  if (k.fs & KC_VIRTUALKEY) {
    size_t to = e->cursor;
    switch (k.vk) {
      case VK_LEFT: to = PrevChar(e->text, e->cursor); break;
      case VK_RIGHT: to = NextChar(e->text, e->cursor); break;
      case VK_HOME: to = 0; break;
      case VK_END: to = e->text.size(); break;
      case VK_BACKSPACE:
      case VK_DELETE:
        if (e->readOnly) return MRFROMLONG(TRUE);
        if (!DeleteSelection(e)) {
          size_t a = k.vk == VK_BACKSPACE ? PrevChar(e->text, e->cursor) : e->cursor;
          size_t b = k.vk == VK_BACKSPACE ? e->cursor : NextChar(e->text, e->cursor);
          if (a == b) return MRFROMLONG(TRUE);
          e->text.erase(a, b - a);
          e->anchor = e->cursor = a;
        }
        Scroll(hwnd, e);
        Changed(hwnd, e);
        return MRFROMLONG(TRUE);
      case VK_SPACE:
        if (!(k.fs & KC_CHAR)) {
          if (!e->readOnly) Insert(hwnd, e, " ");
          return MRFROMLONG(TRUE);
        }
        break;
      default:
        // Tab, enter, escape, up and down belong to the dialog.
        if (!(k.fs & KC_CHAR)) return PassToOwner(hwnd, WM_CHAR, mp1, mp2);
        break;
    }
    if (k.vk == VK_LEFT || k.vk == VK_RIGHT || k.vk == VK_HOME || k.vk == VK_END) {
      e->cursor = to;
      if (!shift) e->anchor = to;
      Scroll(hwnd, e);
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    }
  }
  if ((k.fs & KC_CHAR) && !(k.fs & (KC_CTRL | KC_ALT)) && k.ch >= 0x20 && k.ch != 0x7F) {
    if (!e->readOnly) Insert(hwnd, e, Utf8(k.ch));
    return MRFROMLONG(TRUE);
  }
  return PassToOwner(hwnd, WM_CHAR, mp1, mp2);
}

void PaintEntry(HWND hwnd, Entry* e) {
  Paint p(hwnd);
  if (!p.ok()) return;
  const RECTL& rc = p.rc;
  bool enabled = WinIsWindowEnabled(hwnd);
  const LONG text = Foreground(hwnd, kText);
  Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop,
       Background(hwnd, e->readOnly ? kFace : kWindow));
  Sunken(p.hps, rc);
  RECTL box{rc.xLeft + kBorder + kMargin, rc.yBottom + kBorder, rc.xRight - kBorder - kMargin,
            rc.yTop - kBorder};
  pmgpi::SetClipRect(p.hps, &box);
  std::string shown = Shown(hwnd, e);
  bool masked = HasStyle(hwnd, ES_UNREADABLE);
  // Byte offsets of the text map to the masked text by counting characters.
  auto at = [&](size_t byte) -> size_t {
    if (!masked) return byte;
    size_t n = 0;
    for (size_t i = 0; i < byte && i < e->text.size(); ++i)
      if (!Continuation(static_cast<unsigned char>(e->text[i]))) ++n;
    return n;
  };
  size_t first = at(e->first);
  std::string_view view = std::string_view(shown).substr(first);
  ULONG just = WinQueryWindowULong(hwnd, QWL_STYLE) & (ES_CENTER | ES_RIGHT);
  LONG x = box.xLeft;
  LONG width = TextWidth(hwnd, view);
  if (just == ES_CENTER) x += ((box.xRight - box.xLeft) - width) / 2;
  else if (just == ES_RIGHT) x = box.xRight - width;
  if (x < box.xLeft) x = box.xLeft;
  auto xOf = [&](size_t byte) {
    size_t i = at(byte);
    if (i <= first) return x;
    return x + TextWidth(hwnd, std::string_view(shown).substr(first, i - first));
  };
  if (e->focus && e->anchor != e->cursor) {
    size_t a = e->anchor < e->cursor ? e->anchor : e->cursor;
    size_t b = e->anchor < e->cursor ? e->cursor : e->anchor;
    Fill(p.hps, xOf(a), box.yBottom + 1, xOf(b), box.yTop - 1, kHilite);
  }
  Text(p.hps, view, RECTL{x, box.yBottom, box.xRight + width, box.yTop},
       enabled ? text : kGrayText, DT_LEFT | DT_VCENTER);
  if (e->focus && !e->readOnly) {
    LONG cx = xOf(e->cursor);
    Fill(p.hps, cx, box.yBottom + 2, cx + 1, box.yTop - 2, text);
  }
  pmgpi::SetClipRect(p.hps, nullptr);
}

// A click lands on the nearer side of the character under it, as a cursor placed by hand is
// expected to.
size_t ByteAt(HWND hwnd, Entry* e, LONG xWanted) {
  LONG x = kBorder + kMargin;
  if (HasStyle(hwnd, ES_UNREADABLE) || xWanted <= x) return e->first;
  size_t i = e->first;
  while (i < e->text.size()) {
    size_t next = NextChar(e->text, i);
    LONG w = TextWidth(hwnd, std::string_view(e->text).substr(e->first, next - e->first));
    LONG before = TextWidth(hwnd, std::string_view(e->text).substr(e->first, i - e->first));
    if (x + (before + w) / 2 >= xWanted) return i;
    i = next;
  }
  return e->text.size();
}

}  // namespace

static void StartEntryField(HWND hwnd, Entry* e, MPARAM mp1, MPARAM mp2) {
  const CREATESTRUCT* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
  if (cs != nullptr) {
    if (cs->pszText != nullptr) e->text = cs->pszText;
    e->readOnly = (cs->flStyle & ES_READONLY) != 0;
  }
  e->cursor = e->anchor = e->text.size();
  // The control data: the text limit, and the selection when the record reaches it. A
  // record whose size says it holds less than the limit is not read.
  if (const void* data = PVOIDFROMMP(mp1)) {
    ENTRYFDATA d{};
    std::memcpy(&d.cb, data, sizeof d.cb);
    if (d.cb >= 4) {
      std::memcpy(&d, data, d.cb < sizeof d ? d.cb : sizeof d);
      e->limit = d.cchEditLimit;
      if (d.cb >= sizeof d) {
        e->anchor = d.ichMinSel < e->text.size() ? d.ichMinSel : e->text.size();
        e->cursor = d.ichMaxSel < e->text.size() ? d.ichMaxSel : e->text.size();
        Scroll(hwnd, e);
      }
    }
  }
}

static MRESULT EntryFieldMessage(HWND hwnd, Entry* e, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_QUERYWINDOWPARAMS: {
      WNDPARAMS* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp == nullptr) return MRFROMLONG(FALSE);
      AnswerText(wp, e->text);
      if (wp->fsStatus == 0) return MRFROMLONG(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SETWINDOWPARAMS: {
      WNDPARAMS* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp == nullptr) return MRFROMLONG(FALSE);
      if (wp->fsStatus & WPM_TEXT) {
        try {
          if (wp->pszText == nullptr) e->text.clear();
          else e->text.assign(wp->pszText);
        } catch (const std::bad_alloc&) {
          return MRFROMLONG(FALSE);
        }
        e->cursor = e->anchor = e->text.size();
        e->first = 0;
        Scroll(hwnd, e);
        Changed(hwnd, e);
        if ((wp->fsStatus & ~(ULONG)WPM_TEXT) == 0) return MRFROMLONG(TRUE);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    case EM_QUERYCHANGED: {
      bool was = e->changed;
      e->changed = false;
      return MRFROMLONG(was ? TRUE : FALSE);
    }
    // The message's halves are 16 bits: a position past 65535 answers 65535 rather than a wrapped
    // number.
    case EM_QUERYSEL: {
      size_t a = e->anchor < e->cursor ? e->anchor : e->cursor;
      size_t b = e->anchor < e->cursor ? e->cursor : e->anchor;
      return MRFROM2SHORT(a > 0xFFFF ? 0xFFFF : a, b > 0xFFFF ? 0xFFFF : b);
    }
    case EM_SETSEL: {
      size_t a = SHORT1FROMMP(mp1), b = SHORT2FROMMP(mp1);
      if (a > e->text.size()) a = e->text.size();
      if (b > e->text.size()) b = e->text.size();
      e->anchor = a;
      e->cursor = b;
      Scroll(hwnd, e);
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    }
    case EM_SETTEXTLIMIT:
      e->limit = ULONGFROMMP(mp1);
      return MRFROMLONG(TRUE);
    case EM_QUERYREADONLY:
      return MRFROMLONG(e->readOnly ? TRUE : FALSE);
    case EM_SETREADONLY: {
      bool was = e->readOnly;
      e->readOnly = ULONGFROMMP(mp1) != 0;
      WinSetWindowBits(hwnd, QWL_STYLE, e->readOnly ? ES_READONLY : 0, ES_READONLY);
      Redraw(hwnd);
      return MRFROMLONG(was ? TRUE : FALSE);
    }
    case EM_CLEAR:
      if (e->readOnly || !DeleteSelection(e)) return MRFROMLONG(FALSE);
      Changed(hwnd, e);
      return MRFROMLONG(TRUE);
    case EM_CUT:
      return MRFROMLONG(CutSelection(hwnd, e) ? TRUE : FALSE);
    case EM_COPY:
      return MRFROMLONG(CopySelection(hwnd, e) ? TRUE : FALSE);
    case EM_PASTE:
      return MRFROMLONG(PasteClipboard(hwnd, e) ? TRUE : FALSE);
    case EM_QUERYFIRSTCHAR:
      return MRFROMLONG(e->first);
    case EM_SETFIRSTCHAR: {
      size_t f = ULONGFROMMP(mp1);
      if (f > e->text.size()) return MRFROMLONG(FALSE);
      e->first = f;
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    }
    // The field always inserts; there is no overwrite mode to switch to.
    case EM_SETINSERTMODE:
      return MRFROMLONG(TRUE);

    case WM_PAINT:
      Clamp(e);
      PaintEntry(hwnd, e);
      return 0;
    case WM_SETFOCUS:
      e->focus = ULONGFROMMP(mp2) != 0;
      Redraw(hwnd);
      Notify(hwnd, e->focus ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_BUTTON1DOWN:
      if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
      WinSetFocus(HWND_DESKTOP, hwnd);
      e->cursor = e->anchor = ByteAt(hwnd, e, PointOf(mp1).x);
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    case WM_CHAR:
      if (!WinIsWindowEnabled(hwnd)) return PassToOwner(hwnd, msg, mp1, mp2);
      return OnChar(hwnd, e, mp1, mp2);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<Entry>(hwnd, msg, mp1, mp2, StartEntryField, EntryFieldMessage);
}

}  // namespace pmwin
