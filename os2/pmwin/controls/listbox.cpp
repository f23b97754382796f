// The list box (class "#7"): items with texts and handles, single or multiple selection,
// a top index, sorted insertion, and a plain painting of the visible rows.
//
// Every index, count and length in its messages is read and answered as a 32-bit signed
// value (see os2ctl.h), so long lists are addressed without wrapping.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pmwin/controls/common.h"
#include "pmwin/display.h"
#include "pmwin/controls/items.h"

namespace pmwin {

namespace {

using namespace controls;

struct ListBox {
  LbItems items;
  bool multiple = false;
  // Extended selection: a plain click selects that item alone, Ctrl toggles one, Shift
  // selects a range. In plain multiple selection a click toggles its item.
  bool extended = false;
  int32_t anchor = 0;     // where a Shift click's range starts: the last item clicked without Shift
  int32_t top = 0;
  int32_t cursor = 0;     // the item the keyboard works on
  int32_t selCount = 0;   // how many items are selected
  bool focus = false;
  int32_t rows = 0;       // visible rows; 0 until measured, and again after a new size or font
  RECTL rect{0, 0, 0, 0}; // the window's rectangle when rows was measured
  // The scroll bar as last painted, so a change the user would see repaints it.
  bool paintedBar = false;
  RECTL paintedThumb{0, 0, 0, 0};
};

constexpr LONG kBorder = 2;   // the sunken field edge
constexpr LONG kPad = 1;      // between the edge and the rows

// A pel above and below the text (more at a larger scale, as the font grows), so the focus
// frame and the selection's fill never touch the letters; the text is the window's own font.
LONG RowHeight(HWND hwnd) { return LineHeight(hwnd) + ScaledPels(2); }

int32_t Arg(MPARAM mp) { return static_cast<int32_t>(LONGFROMMP(mp)); }
MRESULT Answer(int32_t v) { return MRFROMLONG(v); }

// At least one row, so a list box squeezed smaller than a line still has a top item and a cursor.
int32_t MeasureRows(HWND hwnd, RECTL* out) {
  RECTL rc;
  WinQueryWindowRect(hwnd, &rc);
  *out = rc;
  LONG inner = (rc.yTop - rc.yBottom) - 2 * (kBorder + kPad);
  LONG rows = inner / RowHeight(hwnd);
  return rows < 1 ? 1 : static_cast<int32_t>(rows);
}

// Kept in the record, since every insertion asks whether its item can be seen.
int32_t VisibleRows(HWND hwnd, ListBox* lb) {
  if (lb->rows == 0) lb->rows = MeasureRows(hwnd, &lb->rect);
  return lb->rows;
}

const RECTL& CachedRect(HWND hwnd, ListBox* lb) {
  VisibleRows(hwnd, lb);
  return lb->rect;
}


// Selects or deselects one item; answers whether anything changed.
bool Mark(ListBox* lb, int32_t index, bool on) {
  LbItem* it = lb->items.at(index);
  if (it == nullptr || it->selected == on) return false;
  it->selected = on;
  lb->selCount += on ? 1 : -1;
  return true;
}

// Stops as soon as the count of selected items says none is left to clear, so deselecting in a long
// list costs a walk only as far as the last selected item.
bool ClearSelection(ListBox* lb, int32_t except) {
  bool changed = false;
  const LbItem* keep = except >= 0 ? lb->items.at(except) : nullptr;
  int32_t n = lb->items.count();
  for (int32_t i = 0; i < n; ++i) {
    int32_t kept = (keep != nullptr && keep->selected) ? 1 : 0;
    if (lb->selCount <= kept) break;
    if (i != except) changed |= Mark(lb, i, false);
  }
  return changed;
}

// The single-selection rule: selecting one item deselects the others.
bool Select(ListBox* lb, int32_t index, bool on) {
  bool changed = false;
  if (on && !lb->multiple) changed |= ClearSelection(lb, index);
  changed |= Mark(lb, index, on);
  return changed;
}

void KeepVisible(HWND hwnd, ListBox* lb, int32_t index) {
  int32_t rows = VisibleRows(hwnd, lb);
  if (index < lb->top) lb->top = index;
  else if (index >= lb->top + rows) lb->top = index - rows + 1;
  if (lb->top < 0) lb->top = 0;
}

void ClampTop(ListBox* lb) {
  int32_t n = lb->items.count();
  if (lb->top >= n) lb->top = n > 0 ? n - 1 : 0;
  if (lb->cursor >= n) lb->cursor = n > 0 ? n - 1 : 0;
}

void RedrawBarIfChanged(HWND hwnd, ListBox* lb);

// Out of memory is LIT_MEMERROR, the answer the old callers test for. The cursor stays on the item
// it was on.
int32_t Insert(HWND hwnd, ListBox* lb, int32_t where, std::string_view text) {
  int32_t n = lb->items.count();
  bool sorted = where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING;
  int32_t pos = where == LIT_END ? n : where;
  if (!sorted && (pos < 0 || pos > n)) return LIT_ERROR;
  int32_t got;
  try {
    // A sorted insertion goes straight to the block and offset its search found.
    got = sorted ? lb->items.insertSorted(text, where == LIT_SORTDESCENDING)
                 : lb->items.insert(pos, text);
  } catch (const std::bad_alloc&) {
    return LIT_MEMERROR;
  } catch (const std::length_error&) {
    return LIT_MEMERROR;
  }
  if (got < 0) return LIT_MEMERROR;
  if (n > 0 && got <= lb->cursor) ++lb->cursor;
  // Only repaint when the new item can be seen: a script filling a long list pays nothing
  // for the rows nobody looks at, only for the scroll bar when its thumb moves.
  if (got < lb->top + VisibleRows(hwnd, lb)) Redraw(hwnd);
  else RedrawBarIfChanged(hwnd, lb);
  return got;
}

bool ItemMatches(std::string_view item, std::string_view want, ULONG fl) {
  auto eq = [fl](char a, char b) {
    if (fl & LSS_CASESENSITIVE) return a == b;
    auto up = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    return up(static_cast<unsigned char>(a)) == up(static_cast<unsigned char>(b));
  };
  auto same = [&](std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!eq(a[i], b[i])) return false;
    return true;
  };
  if (fl & LSS_SUBSTRING) {
    if (want.size() > item.size()) return false;
    for (size_t i = 0; i + want.size() <= item.size(); ++i)
      if (same(item.substr(i, want.size()), want)) return true;
    return false;
  }
  if (fl & LSS_PREFIX) return want.size() <= item.size() && same(item.substr(0, want.size()), want);
  return want.size() == item.size() && same(item, want);
}

// The search includes the start item and wraps round once, so every item is looked at exactly once
// whatever the start.
int32_t Search(ListBox* lb, int32_t start, const LBSEARCH* s) {
  int32_t n = lb->items.count();
  if (s == nullptr || s->pszSearch == nullptr || start < LIT_FIRST) return LIT_ERROR;
  bool back = (s->fsSearch & LSS_BACKWARD) != 0;
  if (start == LIT_FIRST || start >= n) start = back ? n - 1 : 0;
  std::string_view want(s->pszSearch);
  // Every item once, from the start, wrapping past the end (or, backward, past the first).
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = back ? start - k : start + k;
    if (i >= n) i -= n;
    if (i < 0) i += n;
    if (ItemMatches(lb->items.at(i)->text, want, s->fsSearch)) return i;
  }
  return LIT_NONE;
}

// The scroll bar along the right edge, there while the items do not all fit: arrows at
// both ends and a thumb whose length and place show the visible part of the list. Its width
// grows with the display's scale, as the rows do.
LONG BarWidth() { return ScaledPels(14); }
constexpr LONG kTrack = 0xE8E8E8;

struct BarParts {
  RECTL up, down, track, thumb;
};

bool HasBar(HWND hwnd, ListBox* lb) { return lb->items.count() > VisibleRows(hwnd, lb); }

// Computed in 64 bits, since the length of the track times a count of items may pass 2^31 for a
// long list. The thumb never gets shorter than 8 pels (at a scale of 1), so it can still be seen
// and hit in a list of millions.
BarParts Bar(const RECTL& rc, HWND hwnd, ListBox* lb) {
  const LONG side = BarWidth();
  LONG x0 = rc.xRight - kBorder - side, x1 = rc.xRight - kBorder;
  LONG y0 = rc.yBottom + kBorder, y1 = rc.yTop - kBorder;
  BarParts b;
  b.up = RECTL{x0, y1 - side, x1, y1};
  b.down = RECTL{x0, y0, x1, y0 + side};
  b.track = RECTL{x0, y0 + side, x1, y1 - side};
  int64_t len = b.track.yTop - b.track.yBottom;
  int64_t n = lb->items.count(), rows = VisibleRows(hwnd, lb);
  int64_t maxTop = n > rows ? n - rows : 1;
  int64_t th = len * rows / (n > 0 ? n : 1);
  if (th < ScaledPels(8)) th = ScaledPels(8);
  if (th > len) th = len;
  int64_t top = lb->top < maxTop ? lb->top : maxTop;
  int64_t pos = (len - th) * top / maxTop;
  b.thumb = RECTL{x0, b.track.yTop - static_cast<LONG>(pos + th), x1,
                  b.track.yTop - static_cast<LONG>(pos)};
  return b;
}

void RedrawBarIfChanged(HWND hwnd, ListBox* lb) {
  bool bar = HasBar(hwnd, lb);
  if (!bar && !lb->paintedBar) return;
  const RECTL& rc = CachedRect(hwnd, lb);
  if (bar == lb->paintedBar) {
    RECTL t = Bar(rc, hwnd, lb).thumb;
    const RECTL& p = lb->paintedThumb;
    if (t.xLeft == p.xLeft && t.yBottom == p.yBottom && t.xRight == p.xRight && t.yTop == p.yTop)
      return;
  }
  // The bar's coming or going moves the rows' right edge too: then everything.
  if (bar != lb->paintedBar) {
    Redraw(hwnd);
    return;
  }
  RECTL strip{rc.xRight - kBorder - BarWidth(), rc.yBottom, rc.xRight, rc.yTop};
  WinInvalidateRect(hwnd, &strip, FALSE);
}

bool Inside(const RECTL& r, POINTL p) {
  return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

void ScrollTo(HWND hwnd, ListBox* lb, int64_t top) {
  int64_t maxTop = lb->items.count() - VisibleRows(hwnd, lb);
  if (top > maxTop) top = maxTop;
  if (top < 0) top = 0;
  if (top == lb->top) return;
  lb->top = static_cast<int32_t>(top);
  Redraw(hwnd);
  Notify(hwnd, LN_SCROLL);
}

// A press on the scroll bar: answers false when the point is not on it.
bool BarClick(HWND hwnd, ListBox* lb, POINTL pt) {
  RECTL rc;
  WinQueryWindowRect(hwnd, &rc);
  if (!HasBar(hwnd, lb)) return false;
  BarParts b = Bar(rc, hwnd, lb);
  if (pt.x < b.up.xLeft || pt.x >= b.up.xRight) return false;
  int32_t rows = VisibleRows(hwnd, lb);
  if (Inside(b.up, pt)) ScrollTo(hwnd, lb, int64_t{lb->top} - 1);
  else if (Inside(b.down, pt)) ScrollTo(hwnd, lb, int64_t{lb->top} + 1);
  else if (pt.y >= b.thumb.yTop) ScrollTo(hwnd, lb, int64_t{lb->top} - rows);
  else if (pt.y < b.thumb.yBottom) ScrollTo(hwnd, lb, int64_t{lb->top} + rows);
  return true;
}

void PaintListBox(HWND hwnd, ListBox* lb) {
  Paint p(hwnd);
  if (!p.ok()) return;
  const RECTL& rc = p.rc;
  bool enabled = WinIsWindowEnabled(hwnd);
  const LONG text = Foreground(hwnd, kText);
  Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, Background(hwnd, kWindow));
  Sunken(p.hps, rc);
  LONG h = RowHeight(hwnd);
  bool bar = HasBar(hwnd, lb);
  LONG left = rc.xLeft + kBorder + kPad;
  LONG right = rc.xRight - kBorder - kPad - (bar ? BarWidth() : 0);
  LONG yTop = rc.yTop - kBorder - kPad;
  lb->paintedBar = bar;
  if (bar) {
    BarParts b = Bar(rc, hwnd, lb);
    lb->paintedThumb = b.thumb;
    Fill(p.hps, b.track.xLeft, b.track.yBottom, b.track.xRight, b.track.yTop, kTrack);
    for (const RECTL* r : {&b.up, &b.down, &b.thumb}) RaisedBox(p.hps, *r);
    LONG arrow = enabled ? kText : kGrayText;
    Arrow(p.hps, RECTL{b.up.xLeft + 2, b.up.yBottom + 2, b.up.xRight - 2, b.up.yTop - 2}, true,
          arrow);
    Arrow(p.hps, RECTL{b.down.xLeft + 2, b.down.yBottom + 2, b.down.xRight - 2, b.down.yTop - 2},
          false, arrow);
  }
  RECTL clip{left, rc.yBottom + kBorder, right, yTop};
  pmgpi::SetClipRect(p.hps, &clip);
  int32_t n = lb->items.count();
  for (int32_t i = lb->top; i < n && yTop > rc.yBottom + kBorder; ++i, yTop -= h) {
    const LbItem* it = lb->items.at(i);
    LONG fg = enabled ? text : kGrayText;
    if (it->selected) {
      Fill(p.hps, left, yTop - h, right, yTop, kHilite);
      fg = kHiliteText;
    }
    Text(p.hps, it->text, RECTL{left + 2, yTop - h, right - 1, yTop}, fg, DT_LEFT | DT_VCENTER);
    if (lb->focus && i == lb->cursor) Frame(p.hps, RECTL{left, yTop - h, right, yTop}, text);
  }
  pmgpi::SetClipRect(p.hps, nullptr);
}

// Pointer and keyboard: what the user does, as the display driver delivers it.
// A press on the item, with the modifier keys held (KC_SHIFT, KC_CTRL).
void PointerSelect(HWND hwnd, ListBox* lb, int32_t index, USHORT held) {
  if (index < 0 || index >= lb->items.count()) return;
  bool changed = false;
  if (!lb->multiple) {
    changed = Select(lb, index, true);
    lb->anchor = index;
  } else if (held & KC_SHIFT) {
    // The range from the anchor to this item; in extended selection it replaces the others.
    int32_t from = std::min(lb->anchor, index), to = std::max(lb->anchor, index);
    if (lb->extended) {
      for (int32_t i = 0, n = lb->items.count(); i < n; ++i)
        if (i < from || i > to) changed |= Mark(lb, i, false);
    }
    for (int32_t i = from; i <= to; ++i) changed |= Mark(lb, i, true);
  } else if (lb->extended && !(held & KC_CTRL)) {
    changed = ClearSelection(lb, index);
    changed |= Mark(lb, index, true);
    lb->anchor = index;
  } else {
    changed = Mark(lb, index, !lb->items.at(index)->selected);
    lb->anchor = index;
  }
  lb->cursor = index;
  KeepVisible(hwnd, lb, index);
  Redraw(hwnd);
  if (changed) Notify(hwnd, LN_SELECT);
}

// In a multiple-selection list box only a toggle (the space bar) changes the selection; moving
// the cursor with the keys does not. In extended selection moving selects the item alone, as a
// plain click does.
void UserSelect(HWND hwnd, ListBox* lb, int32_t index, bool toggle) {
  if (index < 0 || index >= lb->items.count()) return;
  lb->cursor = index;
  if (!toggle) lb->anchor = index;
  bool changed;
  if (lb->multiple && toggle) changed = Mark(lb, index, !lb->items.at(index)->selected);
  else if (lb->extended) changed = ClearSelection(lb, index) | Mark(lb, index, true);
  else if (lb->multiple) changed = false;
  else changed = Select(lb, index, true);
  KeepVisible(hwnd, lb, index);
  Redraw(hwnd);
  if (changed) Notify(hwnd, LN_SELECT);
}

// -1 for the border and below the last item, so a press there selects nothing.
int32_t RowAt(HWND hwnd, ListBox* lb, POINTL pt) {
  RECTL rc;
  WinQueryWindowRect(hwnd, &rc);
  LONG fromTop = (rc.yTop - kBorder - kPad - 1) - pt.y;
  if (fromTop < 0 || pt.y < kBorder) return -1;
  int32_t i = lb->top + static_cast<int32_t>(fromTop / RowHeight(hwnd));
  return i < lb->items.count() ? i : -1;
}

MRESULT OnChar(HWND hwnd, ListBox* lb, MPARAM mp1, MPARAM mp2) {
  Key k = KeyOf(mp1, mp2);
  if (k.up()) return 0;
  int32_t n = lb->items.count();
  if (k.fs & KC_VIRTUALKEY) {
    int32_t rows = VisibleRows(hwnd, lb);
    int32_t to = -1;
    switch (k.vk) {
      case VK_UP: to = lb->cursor - 1; break;
      case VK_DOWN: to = lb->cursor + 1; break;
      case VK_HOME: to = 0; break;
      case VK_END: to = n - 1; break;
      case VK_PAGEUP: to = lb->cursor - rows; break;
      case VK_PAGEDOWN: to = lb->cursor + rows; break;
      case VK_SPACE:
        if (lb->multiple && n > 0) UserSelect(hwnd, lb, lb->cursor, true);
        return MRFROMLONG(TRUE);
      case VK_ENTER:
      case VK_NEWLINE:
        Notify(hwnd, LN_ENTER);
        return MRFROMLONG(TRUE);
      default:
        return PassToOwner(hwnd, WM_CHAR, mp1, mp2);
    }
    if (n == 0) return MRFROMLONG(TRUE);
    if (to < 0) to = 0;
    if (to >= n) to = n - 1;
    UserSelect(hwnd, lb, to, false);
    return MRFROMLONG(TRUE);
  }
  if ((k.fs & KC_CHAR) && k.ch == ' ' && lb->multiple && n > 0) {
    UserSelect(hwnd, lb, lb->cursor, true);
    return MRFROMLONG(TRUE);
  }
  // A letter or digit moves to the next item that begins with it, round the list.
  if ((k.fs & KC_CHAR) && !(k.fs & (KC_CTRL | KC_ALT)) && k.ch > ' ' && k.ch < 0x7F && n > 0) {
    char want[2] = {static_cast<char>(k.ch), '\0'};
    LBSEARCH s{LSS_PREFIX, want};
    int32_t found = Search(lb, lb->cursor + 1 < n ? lb->cursor + 1 : 0, &s);
    if (found >= 0) UserSelect(hwnd, lb, found, false);
    return MRFROMLONG(TRUE);
  }
  return PassToOwner(hwnd, WM_CHAR, mp1, mp2);
}

}  // namespace

static void StartListBox(HWND hwnd, ListBox* lb, MPARAM, MPARAM mp2) {
  const CREATESTRUCT* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
  ULONG style = cs ? cs->flStyle : WinQueryWindowULong(hwnd, QWL_STYLE);
  lb->multiple = (style & (LS_MULTIPLESEL | LS_EXTENDEDSEL | WS_MULTIPLESEL)) != 0;
  lb->extended = (style & LS_EXTENDEDSEL) && !(style & (LS_MULTIPLESEL | WS_MULTIPLESEL));
}

static MRESULT ListBoxMessage(HWND hwnd, ListBox* lb, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case LM_QUERYITEMCOUNT:
      return Answer(lb->items.count());

    case LM_INSERTITEM: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      if (text == nullptr) return Answer(LIT_ERROR);
      return Answer(Insert(hwnd, lb, Arg(mp1), text));
    }
    case LM_INSERTITEMLEN: {
      const LBITEMTEXT* t = static_cast<const LBITEMTEXT*>(PVOIDFROMMP(mp2));
      if (t == nullptr || (t->pchBuffer == nullptr && t->cchBuffer != 0)) return Answer(LIT_ERROR);
      return Answer(Insert(hwnd, lb, Arg(mp1), std::string_view(t->pchBuffer, t->cchBuffer)));
    }

    case LM_DELETEITEM: {
      int32_t i = Arg(mp1);
      LbItem* it = lb->items.at(i);
      if (it == nullptr) return Answer(LIT_ERROR);
      if (it->selected) --lb->selCount;
      lb->items.erase(i);
      if (i < lb->cursor) --lb->cursor;
      ClampTop(lb);
      if (i < lb->top + VisibleRows(hwnd, lb)) Redraw(hwnd);
      else RedrawBarIfChanged(hwnd, lb);
      return Answer(lb->items.count());
    }
    case LM_DELETEALL:
      lb->items.clear();
      lb->top = lb->cursor = lb->selCount = 0;
      Redraw(hwnd);
      return MRFROMLONG(TRUE);

    case LM_SELECTITEM: {
      int32_t i = Arg(mp1);
      bool on = ULONGFROMMP(mp2) != 0;
      bool changed;
      if (i == LIT_NONE) {
        changed = ClearSelection(lb, -1);
      } else {
        if (lb->items.at(i) == nullptr) return MRFROMLONG(FALSE);
        changed = Select(lb, i, on);
        if (on) lb->cursor = i;
      }
      if (changed) {
        Redraw(hwnd);
        Notify(hwnd, LN_SELECT);
      }
      return MRFROMLONG(TRUE);
    }
    case LM_QUERYSELECTION: {
      int32_t after = Arg(mp1);
      int32_t n = lb->items.count();
      if (lb->selCount == 0 || after < LIT_FIRST || after >= n) return Answer(LIT_NONE);
      for (int32_t i = after + 1; i < n; ++i)
        if (lb->items.at(i)->selected) return Answer(i);
      return Answer(LIT_NONE);
    }

    case LM_SETITEMTEXT:
    case LM_SETITEMTEXTLEN: {
      int32_t i = Arg(mp1);
      if (lb->items.at(i) == nullptr || PVOIDFROMMP(mp2) == nullptr) return MRFROMLONG(FALSE);
      try {
        if (msg == LM_SETITEMTEXT) {
          lb->items.setText(i, static_cast<const char*>(PVOIDFROMMP(mp2)));
        } else {
          const LBITEMTEXT* t = static_cast<const LBITEMTEXT*>(PVOIDFROMMP(mp2));
          if (t->pchBuffer == nullptr && t->cchBuffer != 0) return MRFROMLONG(FALSE);
          lb->items.setText(i, std::string_view(t->pchBuffer ? t->pchBuffer : "", t->cchBuffer));
        }
      } catch (const std::bad_alloc&) {
        return MRFROMLONG(FALSE);
      }
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    }
    case LM_QUERYITEMTEXTLENGTH: {
      const LbItem* it = lb->items.at(Arg(mp1));
      if (it == nullptr) return Answer(LIT_ERROR);
      return Answer(it->text.size() > 0x7FFFFFFF ? 0x7FFFFFFF
                                                 : static_cast<int32_t>(it->text.size()));
    }
    case LM_QUERYITEMTEXT: {
      const LbItem* it = lb->items.at(Arg(mp1));
      LBITEMTEXT* t = static_cast<LBITEMTEXT*>(PVOIDFROMMP(mp2));
      if (it == nullptr || t == nullptr || t->pchBuffer == nullptr || t->cchBuffer == 0)
        return Answer(0);
      size_t n = it->text.size();
      size_t room = static_cast<size_t>(t->cchBuffer) - 1;
      if (n > room) n = room;
      if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
      std::memcpy(t->pchBuffer, it->text.data(), n);
      t->pchBuffer[n] = '\0';
      return Answer(static_cast<int32_t>(n));
    }

    case LM_SETITEMHANDLE: {
      LbItem* it = lb->items.at(Arg(mp1));
      if (it == nullptr) return MRFROMLONG(FALSE);
      it->handle = reinterpret_cast<uintptr_t>(mp2);
      return MRFROMLONG(TRUE);
    }
    case LM_QUERYITEMHANDLE: {
      const LbItem* it = lb->items.at(Arg(mp1));
      return it ? reinterpret_cast<MRESULT>(it->handle) : nullptr;
    }

    case LM_SEARCHSTRING:
      return Answer(Search(lb, Arg(mp1), static_cast<const LBSEARCH*>(PVOIDFROMMP(mp2))));

    case LM_SETTOPINDEX: {
      int32_t i = Arg(mp1);
      if (i < 0 || i >= lb->items.count()) return MRFROMLONG(FALSE);
      if (i != lb->top) {
        lb->top = i;
        Redraw(hwnd);
        Notify(hwnd, LN_SCROLL);
      }
      return MRFROMLONG(TRUE);
    }
    // An empty list has no top item: LIT_NONE, not 0, which would name an item.
    case LM_QUERYTOPINDEX:
      if (lb->items.count() == 0) return Answer(LIT_NONE);
      return Answer(lb->top);
    case LM_TV_SHOWITEM: {
      // Scrolled into view as the scroll bar would (LN_SCROLL when the top moves), then the
      // item's row.
      int32_t i = Arg(mp1);
      RECTL* out = static_cast<RECTL*>(PVOIDFROMMP(mp2));
      if (lb->items.at(i) == nullptr || out == nullptr) return MRFROMLONG(FALSE);
      int32_t rows = VisibleRows(hwnd, lb);
      if (i < lb->top) ScrollTo(hwnd, lb, i);
      else if (i >= lb->top + rows) ScrollTo(hwnd, lb, int64_t{i} - rows + 1);
      if (i < lb->top || i >= lb->top + rows) return MRFROMLONG(FALSE);
      RECTL rc;
      WinQueryWindowRect(hwnd, &rc);
      LONG h = RowHeight(hwnd);
      LONG yTop = rc.yTop - kBorder - kPad - LONG(i - lb->top) * h;
      *out = RECTL{rc.xLeft + kBorder + kPad, yTop - h,
                   rc.xRight - kBorder - kPad - (HasBar(hwnd, lb) ? BarWidth() : 0), yTop};
      return MRFROMLONG(TRUE);
    }

    case WM_PAINT:
      PaintListBox(hwnd, lb);
      return 0;
    case WM_SIZE:
    case WM_PRESPARAMCHANGED:  // a new font: rows of another height
      lb->rows = 0;
      if (msg == WM_PRESPARAMCHANGED) Redraw(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);

    case WM_SETFOCUS:
      lb->focus = ULONGFROMMP(mp2) != 0;
      Redraw(hwnd);
      Notify(hwnd, lb->focus ? LN_SETFOCUS : LN_KILLFOCUS);
      return 0;

    case WM_BUTTON1DOWN: {
      if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
      WinSetFocus(HWND_DESKTOP, hwnd);
      if (!BarClick(hwnd, lb, PointOf(mp1)))
        PointerSelect(hwnd, lb, RowAt(hwnd, lb, PointOf(mp1)), SHORT2FROMMP(mp2));
      return MRFROMLONG(TRUE);
    }
    case WM_MOUSEMOVE: {
      // Dragging in a single-selection list box selects the row under the pointer, as a
      // press there would.
      if (!(SHORT2FROMMP(mp2) & kMoveDragging) || lb->multiple) return 0;
      RECTL rc;
      WinQueryWindowRect(hwnd, &rc);
      POINTL p = PointOf(mp1);
      if (p.x < 0 || p.x >= rc.xRight || p.y < 0 || p.y >= rc.yTop) return 0;
      return ListBoxMessage(hwnd, lb, WM_BUTTON1DOWN, mp1, 0);
    }
    // Through the list box's own messages, not its record, so a program that subclasses it sees the
    // scroll as LM_SETTOPINDEX, as if it had asked for it.
    case WM_TV_WHEEL: {
      // The wheel scrolls by rows, as far as the first and the last item.
      LONG top = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYTOPINDEX, 0, 0));
      if (top < 0) return 0;
      LONG to = std::max<LONG>(top + LONGFROMMP(mp1), 0);
      LONG count = LONGFROMMR(WinSendMsg(hwnd, LM_QUERYITEMCOUNT, 0, 0));
      if (to >= count) to = std::max<LONG>(count - 1, 0);
      WinSendMsg(hwnd, LM_SETTOPINDEX, MPFROMLONG(to), 0);
      return 0;
    }
    case WM_BUTTON1DBLCLK: {
      if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
      if (BarClick(hwnd, lb, PointOf(mp1))) return MRFROMLONG(TRUE);
      int32_t i = RowAt(hwnd, lb, PointOf(mp1));
      if (i >= 0) {
        if (!lb->multiple) UserSelect(hwnd, lb, i, false);
        Notify(hwnd, LN_ENTER);
      }
      return MRFROMLONG(TRUE);
    }
    case WM_CHAR:
      if (!WinIsWindowEnabled(hwnd)) return PassToOwner(hwnd, msg, mp1, mp2);
      return OnChar(hwnd, lb, mp1, mp2);

    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT ListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<ListBox>(hwnd, msg, mp1, mp2, StartListBox, ListBoxMessage);
}

}  // namespace pmwin
