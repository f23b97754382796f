// The spin button (class "#32"): a numeric range or an array of texts, one of which is the
// current value and the window text. Arrows (pointer) and the up and down keys spin through
// the values, wrapping from one end to the other. The control keeps its own copies of every
// text it is given, so a caller may free its array as soon as SPBM_SETARRAY returns.
//
// Typing (unless SPBS_READONLY) replaces the field's text; enter, spinning, a query of the
// value or the focus moving away takes the typed text when it names a value (an entry of the
// array, or a number within the limits) and otherwise puts the current value back. Escape
// puts it back at once. SPBS_NUMERICONLY takes digits and a minus sign only. While the user
// types, the window text is what the field shows.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pmwin/controls/common.h"
#include "pmwin/display.h"

namespace pmwin {

namespace {

using namespace controls;

struct Spin {
  bool isArray = false;
  std::vector<std::string> values;
  int32_t index = 0;        // the current value of an array
  bool hasLimits = false;
  LONG lower = 0, upper = 0;
  LONG value = 0;           // the current value of a range
  ULONG textLimit = 0;
  HWND master = 0;
  bool focus = false;
  bool spinning = false;    // an arrow is held down
  std::string shown;        // the current value as text
  bool editing = false;     // the user is typing; the field shows `typed`
  std::string typed;
};

const std::string& Showing(const Spin* s) { return s->editing ? s->typed : s->shown; }

constexpr LONG kBorder = 2;

bool HasValues(const Spin* s) {
  return s->isArray ? !s->values.empty() : s->hasLimits;
}

// A number as the field shows it; SPBS_PADWITHZEROS fills with zeros to the text limit.
// The magnitude is taken in 64 bits, since the lowest LONG has no positive twin in 32. Padding
// stops at 64 characters, so a program's huge text limit cannot make every value a huge string.
std::string NumberText(HWND hwnd, const Spin* s) {
  std::string digits = std::to_string(s->value < 0 ? -static_cast<int64_t>(s->value) : static_cast<int64_t>(s->value));
  std::string sign = s->value < 0 ? "-" : "";
  if (HasStyle(hwnd, SPBS_PADWITHZEROS) && s->textLimit > sign.size() + digits.size() &&
      s->textLimit <= 64)
    digits.insert(0, s->textLimit - sign.size() - digits.size(), '0');
  return sign + digits;
}

void Refresh(HWND hwnd, Spin* s) {
  if (s->isArray) s->shown = s->values.empty() ? std::string() : s->values[s->index];
  else if (s->hasLimits) s->shown = NumberText(hwnd, s);
  else s->shown.clear();
  Redraw(hwnd);
}

// Moves by `steps` (negative: down), wrapping; answers whether the value changed.
// In 64 bits, so a range as wide as LONG's and any count of steps a program passes wrap without
// overflowing.
bool SpinBy(HWND hwnd, Spin* s, int64_t steps) {
  if (!HasValues(s)) return false;
  if (s->isArray) {
    int64_t n = static_cast<int64_t>(s->values.size());
    int64_t i = ((s->index + steps) % n + n) % n;
    if (i == s->index) return false;
    s->index = static_cast<int32_t>(i);
  } else {
    int64_t span = static_cast<int64_t>(s->upper) - s->lower + 1;
    int64_t off = ((static_cast<int64_t>(s->value) - s->lower + steps) % span + span) % span;
    LONG v = static_cast<LONG>(s->lower + off);
    if (v == s->value) return false;
    s->value = v;
  }
  Refresh(hwnd, s);
  return true;
}

void UserSpin(HWND hwnd, Spin* s, bool up) {
  s->spinning = true;
  Notify(hwnd, up ? SPBN_UPARROW : SPBN_DOWNARROW);
  if (SpinBy(hwnd, s, up ? 1 : -1)) Notify(hwnd, SPBN_CHANGE);
}

void EndSpin(HWND hwnd, Spin* s) {
  if (!s->spinning) return;
  s->spinning = false;
  Notify(hwnd, SPBN_ENDSPIN);
}

// Takes a text as the new value when it names one; answers whether it did.
// An array value must be typed exactly as it stands. A number is read by hand rather than with
// strtol, so blanks, a second sign or trailing letters are refused, and it gives up once the digits
// pass 2^32.
bool SetFromText(HWND hwnd, Spin* s, std::string_view text) {
  if (s->isArray) {
    for (size_t i = 0; i < s->values.size(); ++i) {
      if (s->values[i] == text) {
        s->index = static_cast<int32_t>(i);
        Refresh(hwnd, s);
        return true;
      }
    }
    return false;
  }
  if (!s->hasLimits || text.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (text[0] == '-' || text[0] == '+') {
    neg = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > (int64_t{1} << 32)) return false;
  }
  if (neg) v = -v;
  if (v < s->lower || v > s->upper) return false;
  s->value = static_cast<LONG>(v);
  Refresh(hwnd, s);
  return true;
}

// Ends typing: takes the typed text when it names a value, else shows the value again.
void Commit(HWND hwnd, Spin* s) {
  if (!s->editing) return;
  s->editing = false;
  std::string typed;
  typed.swap(s->typed);
  std::string before = s->shown;
  if (SetFromText(hwnd, s, typed) && s->shown != before) Notify(hwnd, SPBN_CHANGE);
  Redraw(hwnd);
}

// Latin-1 at most: a typed character is stored in two bytes of UTF-8 (below), and Backspace takes
// back one such character whole.
bool TakesChar(HWND hwnd, USHORT ch) {
  if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return false;
  if (HasStyle(hwnd, SPBS_NUMERICONLY)) return (ch >= '0' && ch <= '9') || ch == '-';
  return true;
}

// The arrows' column follows the height between 16 and 20 pels, and never takes more than half the
// width, so a narrow spin button still shows its value.
LONG ArrowWidth(const RECTL& rc) {
  LONG h = rc.yTop - rc.yBottom;
  const LONG lo = ScaledPels(16), hi = ScaledPels(20);  // grown with the display's scale
  LONG w = h < lo ? lo : (h > hi ? hi : h);
  return w > (rc.xRight - rc.xLeft) / 2 ? (rc.xRight - rc.xLeft) / 2 : w;
}

void PaintSpin(HWND hwnd, Spin* s) {
  Paint p(hwnd);
  if (!p.ok()) return;
  RECTL rc = p.rc;
  bool enabled = WinIsWindowEnabled(hwnd);
  LONG aw = ArrowWidth(rc);
  RECTL field{rc.xLeft, rc.yBottom, rc.xRight - aw, rc.yTop};
  Fill(p.hps, field.xLeft, field.yBottom, field.xRight, field.yTop, Background(hwnd, kWindow));
  if (!HasStyle(hwnd, SPBS_NOBORDER)) Sunken(p.hps, field);
  ULONG just = WinQueryWindowULong(hwnd, QWL_STYLE) & SPBS_JUSTCENTER;
  ULONG flags = DT_VCENTER |
                (just == SPBS_JUSTCENTER ? DT_CENTER : just == SPBS_JUSTRIGHT ? DT_RIGHT : DT_LEFT);
  RECTL box{field.xLeft + kBorder + 2, field.yBottom + kBorder, field.xRight - kBorder - 2,
            field.yTop - kBorder};
  Text(p.hps, Showing(s), box, enabled ? Foreground(hwnd, kText) : kGrayText, flags);
  if (s->focus) Frame(p.hps, RECTL{box.xLeft - 1, box.yBottom, box.xRight + 1, box.yTop}, kShadow);
  LONG mid = rc.yBottom + (rc.yTop - rc.yBottom) / 2;
  RECTL up{rc.xRight - aw, mid, rc.xRight, rc.yTop};
  RECTL down{rc.xRight - aw, rc.yBottom, rc.xRight, mid};
  for (const RECTL* r : {&up, &down}) RaisedBox(p.hps, *r);
  LONG arrow = enabled && HasValues(s) ? kText : kGrayText;
  Arrow(p.hps, RECTL{up.xLeft + 2, up.yBottom + 1, up.xRight - 2, up.yTop - 2}, true, arrow);
  Arrow(p.hps, RECTL{down.xLeft + 2, down.yBottom + 2, down.xRight - 2, down.yTop - 1}, false,
        arrow);
}

// The control data: the limits make a numeric range, and the text limit is kept. A record
// whose size says it holds less than the upper limit is not read.
void StartSpin(HWND hwnd, Spin* s, MPARAM mp1, MPARAM) {
  const void* data = PVOIDFROMMP(mp1);
  if (data == nullptr) return;
  SPBCDATA d{};
  std::memcpy(&d.cbSize, data, sizeof d.cbSize);
  if (d.cbSize < 16) return;
  std::memcpy(&d, data, d.cbSize < sizeof d ? d.cbSize : sizeof d);
  s->textLimit = d.ulTextLimit;
  if (d.lUpperLimit >= d.lLowerLimit) {
    s->hasLimits = true;
    s->lower = d.lLowerLimit;
    s->upper = d.lUpperLimit;
    s->value = d.lLowerLimit;
  }
  Refresh(hwnd, s);
}

}  // namespace

static MRESULT SpinButtonMessage(HWND hwnd, Spin* s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case SPBM_SETARRAY: {
      PSZ* array = static_cast<PSZ*>(PVOIDFROMMP(mp1));
      ULONG count = ULONGFROMMP(mp2);
      if (array == nullptr && count != 0) return MRFROMLONG(FALSE);
      if (count > 0x7FFFFFFF) return MRFROMLONG(FALSE);
      std::vector<std::string> copy;
      try {
        for (ULONG i = 0; i < count; ++i) copy.emplace_back(array[i] ? array[i] : "");
      } catch (const std::bad_alloc&) {
        return MRFROMLONG(FALSE);
      }
      s->editing = false;
      s->values.swap(copy);
      s->isArray = true;
      s->index = 0;
      Refresh(hwnd, s);
      return MRFROMLONG(TRUE);
    }
    // A range set again keeps its value when it still lies in it, so a program that narrows the
    // limits does not lose the user's choice; anything else starts at the lower limit.
    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS: {
      LONG upper = LONGFROMMP(mp1), lower = LONGFROMMP(mp2);
      if (upper < lower) return MRFROMLONG(FALSE);
      s->editing = false;
      bool wasRange = !s->isArray && s->hasLimits;
      s->isArray = false;
      s->values.clear();
      s->hasLimits = true;
      s->lower = lower;
      s->upper = upper;
      if (!wasRange || s->value < lower) s->value = lower;
      if (s->value > upper) s->value = upper;
      Refresh(hwnd, s);
      return MRFROMLONG(TRUE);
    }
    case SPBM_QUERYLIMITS: {
      LONG* up = static_cast<LONG*>(PVOIDFROMMP(mp1));
      LONG* low = static_cast<LONG*>(PVOIDFROMMP(mp2));
      LONG u = s->isArray ? static_cast<LONG>(s->values.size()) - 1 : s->upper;
      LONG l = s->isArray ? 0 : s->lower;
      if (up) *up = u;
      if (low) *low = l;
      return MRFROMLONG(TRUE);
    }
    case SPBM_SETCURRENTVALUE: {
      LONG v = LONGFROMMP(mp1);
      if (s->isArray) {
        if (v < 0 || static_cast<size_t>(v) >= s->values.size()) return MRFROMLONG(FALSE);
        s->index = v;
      } else {
        if (!s->hasLimits || v < s->lower || v > s->upper) return MRFROMLONG(FALSE);
        s->value = v;
      }
      Refresh(hwnd, s);
      return MRFROMLONG(TRUE);
    }
    // Asking for the value first takes what the user is typing, so a dialog's OK reads what the
    // field shows. A size of 0 asks for the number (or the array index), any other for the text.
    case SPBM_QUERYVALUE: {
      Commit(hwnd, s);
      void* out = PVOIDFROMMP(mp1);
      ULONG size = ULONGFROMMP(mp2);
      if (out == nullptr || !HasValues(s)) return MRFROMLONG(FALSE);
      if (size == 0) {
        *static_cast<LONG*>(out) = s->isArray ? s->index : s->value;
      } else {
        WNDPARAMS wp{};
        wp.fsStatus = WPM_TEXT;
        wp.cchText = size;
        wp.pszText = static_cast<PSZ>(out);
        AnswerText(&wp, s->shown);
      }
      return MRFROMLONG(TRUE);
    }
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
      Commit(hwnd, s);
      if (!HasValues(s)) return MRFROMLONG(FALSE);
      int64_t steps = ULONGFROMMP(mp1);
      if (SpinBy(hwnd, s, msg == SPBM_SPINUP ? steps : -steps)) Notify(hwnd, SPBN_CHANGE);
      return MRFROMLONG(TRUE);
    }
    case SPBM_SETTEXTLIMIT:
      s->textLimit = ULONGFROMMP(mp1);
      Refresh(hwnd, s);
      return MRFROMLONG(TRUE);
    // Kept only: there are no servant spin buttons in the layer to follow a master.
    case SPBM_SETMASTER:
      s->master = HWNDFROMMP(mp1);
      return MRFROMLONG(TRUE);

    case WM_QUERYWINDOWPARAMS: {
      WNDPARAMS* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp == nullptr) return MRFROMLONG(FALSE);
      AnswerText(wp, Showing(s));
      if (wp->fsStatus == 0) return MRFROMLONG(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SETWINDOWPARAMS: {
      WNDPARAMS* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp == nullptr) return MRFROMLONG(FALSE);
      if (wp->fsStatus & WPM_TEXT) {
        // A program's text ends the user's typing.
        s->editing = false;
        s->typed.clear();
        Redraw(hwnd);
        std::string_view text = wp->pszText ? std::string_view(wp->pszText) : std::string_view();
        return MRFROMLONG(SetFromText(hwnd, s, text) ? TRUE : FALSE);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    case WM_PAINT:
      PaintSpin(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      s->focus = ULONGFROMMP(mp2) != 0;
      if (!s->focus) Commit(hwnd, s);
      Redraw(hwnd);
      Notify(hwnd, s->focus ? SPBN_SETFOCUS : SPBN_KILLFOCUS);
      return 0;

    // The second press of a double click is a press of its own: it spins again.
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
      WinSetFocus(HWND_DESKTOP, hwnd);
      RECTL rc;
      WinQueryWindowRect(hwnd, &rc);
      POINTL pt = PointOf(mp1);
      if (pt.x >= rc.xRight - ArrowWidth(rc) && pt.x < rc.xRight) {
        Commit(hwnd, s);
        UserSpin(hwnd, s, pt.y >= rc.yBottom + (rc.yTop - rc.yBottom) / 2);
      }
      return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1UP:
      EndSpin(hwnd, s);
      return MRFROMLONG(TRUE);
    case WM_CHAR: {
      Key k = KeyOf(mp1, mp2);
      bool enabled = WinIsWindowEnabled(hwnd);
      if (enabled && (k.virt(VK_UP) || k.virt(VK_DOWN))) {
        if (k.up()) {
          EndSpin(hwnd, s);
        } else {
          Commit(hwnd, s);
          UserSpin(hwnd, s, k.vk == VK_UP);
        }
        return MRFROMLONG(TRUE);
      }
      if (enabled && !k.up() && !HasStyle(hwnd, SPBS_READONLY)) {
        if (k.virt(VK_BACKSPACE)) {
          if (!s->editing) s->typed = s->shown;
          s->editing = true;
          if (!s->typed.empty()) s->typed.pop_back();
          while (!s->typed.empty() && (static_cast<unsigned char>(s->typed.back()) & 0xC0) == 0x80)
            s->typed.pop_back();
          if (!s->typed.empty() && (static_cast<unsigned char>(s->typed.back()) & 0xC0) == 0xC0)
            s->typed.pop_back();
          Redraw(hwnd);
          return MRFROMLONG(TRUE);
        }
        if ((k.fs & KC_CHAR) && !(k.fs & (KC_CTRL | KC_ALT)) && TakesChar(hwnd, k.ch)) {
          if (!s->editing) s->typed.clear();
          s->editing = true;
          if (k.ch < 0x80) {
            s->typed += static_cast<char>(k.ch);
          } else {
            s->typed += static_cast<char>(0xC0 | (k.ch >> 6));
            s->typed += static_cast<char>(0x80 | (k.ch & 0x3F));
          }
          Redraw(hwnd);
          return MRFROMLONG(TRUE);
        }
      }
      if (!k.up() && s->editing && k.virt(VK_ESC)) {
        s->editing = false;
        s->typed.clear();
        Redraw(hwnd);
        return MRFROMLONG(TRUE);
      }
      // Enter takes what was typed, then goes on to the dialog like every other key.
      if (!k.up() && (k.virt(VK_ENTER) || k.virt(VK_NEWLINE))) Commit(hwnd, s);
      return PassToOwner(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<Spin>(hwnd, msg, mp1, mp2, StartSpin, SpinButtonMessage);
}

}  // namespace pmwin
