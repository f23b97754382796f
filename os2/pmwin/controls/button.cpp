// Buttons (class "#3"): push buttons with a text or an icon (BS_ICON), check boxes, radio
// buttons and their automatic kinds. The state a program reads and sets with
// WM_QUERYWINDOWPARAMS / WM_SETWINDOWPARAMS (WPM_CTLDATA) is the 10-byte BTNCDATA of
// os2ctl.h: check state, highlight state and the image handle.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "os2res.h"
#include "pmwin/controls/common.h"
#include "pmwin/display.h"

namespace pmwin {

namespace {

using namespace controls;

struct Button {
  USHORT check = 0;     // 0, 1 or 2 (indeterminate)
  USHORT hilite = 0;    // pressed in
  ULONG image = 0;      // icon or bitmap handle
  bool pressed = false; // button 1 went down on us and is not up yet
  bool focus = false;
};

ULONG Kind(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES; }
bool IsRadio(ULONG kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheck(ULONG kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
         kind == BS_AUTO3STATE;
}


// The windows of hwnd's group: its siblings in z-order from the top (the order a dialog
// template lists its controls in, and the tab order), from the nearest one at or before it
// that has WS_GROUP up to the next one that has it.
template <class F>
void ForEachInGroup(HWND hwnd, F f) {
  HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  if (parent == 0) return;
  std::vector<HWND> order;
  for (HWND h = WinQueryWindow(parent, QW_TOP); h != 0; h = WinQueryWindow(h, QW_NEXT))
    order.push_back(h);
  size_t me = order.size();
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == hwnd) me = i;
  if (me == order.size()) return;
  size_t first = me;
  while (first > 0 && !HasStyle(order[first], WS_GROUP)) --first;
  for (size_t i = first; i < order.size(); ++i) {
    if (i > first && HasStyle(order[i], WS_GROUP)) break;
    f(order[i]);
  }
}

// By class name, since a group may hold any control: only buttons are asked about their check
// state.
bool IsButton(HWND h) {
  char cls[8] = {0};
  return WinQueryClassName(h, sizeof cls, cls) > 0 && std::string_view(cls) == "#3";
}

// A push button's command is posted, not sent: the owner may destroy the dialog in answer, and the
// button must not be inside its own procedure when that happens. The automatic kinds change their
// state first and notify after, so the owner reads the new state.
void Click(HWND hwnd, Button* b, bool pointer) {
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  ULONG kind = style & BS_PRIMARYSTYLES;
  if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON) {
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0) return;
    ULONG msg = (style & BS_HELP) ? WM_HELP : (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
    WinPostMsg(owner, msg, MPFROMSHORT(IdOf(hwnd)),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer ? TRUE : FALSE));
    return;
  }
  if (kind == BS_AUTOCHECKBOX) b->check = b->check ? 0 : 1;
  else if (kind == BS_AUTO3STATE) b->check = static_cast<USHORT>((b->check + 1) % 3);
  else if (kind == BS_AUTORADIOBUTTON) {
    ForEachInGroup(hwnd, [hwnd](HWND h) {
      if (h != hwnd && IsButton(h) &&
          (WinQueryWindowULong(h, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
        WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), MPVOID);
    });
    b->check = 1;
  }
  Redraw(hwnd);
  Notify(hwnd, BN_CLICKED);
}

void PaintButton(HWND hwnd, Button* b) {
  Paint p(hwnd);
  if (!p.ok()) return;
  RECTL rc = p.rc;
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  ULONG kind = style & BS_PRIMARYSTYLES;
  bool enabled = WinIsWindowEnabled(hwnd);
  LONG fg = enabled ? Foreground(hwnd, kText) : kGrayText;
  std::string text = TextOf(hwnd);
  Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, Background(hwnd, kFace));

  if (IsCheck(kind) || IsRadio(kind)) {
    // The box, its mark and the gap to the label grow with the display's scale, as the label's
    // font does.
    auto S = [](LONG pels) { return ScaledPels(pels); };
    LONG side = S(13);
    LONG y0 = rc.yBottom + ((rc.yTop - rc.yBottom) - side) / 2;
    RECTL box{rc.xLeft + 1, y0, rc.xLeft + 1 + side, y0 + side};
    if (IsRadio(kind)) {
      // A disc drawn row by row, so it is the same on every machine.
      LONG r = side / 2, cx = box.xLeft + r, cy = box.yBottom + r;
      for (LONG dy = -r; dy <= r; ++dy) {
        LONG w = 0;
        while ((w + 1) * (w + 1) + dy * dy <= r * r + r) ++w;
        Fill(p.hps, cx - w, cy + dy, cx + w + 1, cy + dy + 1, kShadow);
        LONG wi = w - 1;
        if (wi >= 0 && dy > -r && dy < r)
          Fill(p.hps, cx - wi, cy + dy, cx + wi + 1, cy + dy + 1, kWindow);
      }
      if (b->check) {
        LONG d = r / 2;
        for (LONG dy = -d; dy <= d; ++dy) {
          LONG w = 0;
          while ((w + 1) * (w + 1) + dy * dy <= d * d + d) ++w;
          Fill(p.hps, cx - w, cy + dy, cx + w + 1, cy + dy + 1, fg);
        }
      }
    } else {
      Fill(p.hps, box.xLeft, box.yBottom, box.xRight, box.yTop, b->check == 2 ? kFace : kWindow);
      Frame(p.hps, box, kShadow);
      if (b->check == 1) {
        // A tick: a short stroke down to the right, then a long one up.
        for (LONG i = 0; i < S(3); ++i) Fill(p.hps, box.xLeft + S(3) + i, box.yBottom + S(6) - i,
                                             box.xLeft + S(3) + i + 1, box.yBottom + S(8) - i, fg);
        for (LONG i = 0; i < S(6); ++i) Fill(p.hps, box.xLeft + S(6) + i, box.yBottom + S(4) + i,
                                             box.xLeft + S(6) + i + 1, box.yBottom + S(6) + i, fg);
      } else if (b->check == 2) {
        Fill(p.hps, box.xLeft + S(3), box.yBottom + S(3), box.xRight - S(3), box.yTop - S(3),
             kShadow);
      }
    }
    RECTL label{box.xRight + S(4), rc.yBottom, rc.xRight, rc.yTop};
    Text(p.hps, text, label, fg, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
    if (b->focus) Frame(p.hps, RECTL{label.xLeft - 2, rc.yBottom, rc.xRight, rc.yTop}, kShadow);
    return;
  }

  // Push buttons.
  RECTL face = rc;
  if (style & BS_DEFAULT) {
    Frame(p.hps, rc, kText);
    face = RECTL{rc.xLeft + 1, rc.yBottom + 1, rc.xRight - 1, rc.yTop - 1};
  }
  bool in = b->hilite != 0;
  if (!(style & BS_NOBORDER)) {
    if (in) {
      Frame(p.hps, face, kDarkShadow);
      Frame(p.hps, RECTL{face.xLeft + 1, face.yBottom + 1, face.xRight - 1, face.yTop - 1}, kShadow);
    } else {
      Raised(p.hps, face);
    }
  }
  LONG shift = in ? 1 : 0;
  RECTL inner{face.xLeft + 2 + shift, face.yBottom + 2 - shift, face.xRight - 2 + shift,
              face.yTop - 2 - shift};
  if ((style & BS_ICON) && b->image != 0) {
    SIZEL sz{32, 32};
    pmgpi::QueryPointerSize(b->image, &sz);
    LONG w = inner.xRight - inner.xLeft, h = inner.yTop - inner.yBottom;
    LONG side = sz.cx;
    if (side > w) side = w;
    if (side > h) side = h;
    RECTL icon{inner.xLeft + (w - side) / 2, inner.yBottom + (h - side) / 2, 0, 0};
    icon.xRight = icon.xLeft + side;
    icon.yTop = icon.yBottom + side;
    pmgpi::DrawPointerInRect(p.hps, b->image, &icon, enabled ? DP_NORMAL : DP_HALFTONED);
  } else if ((style & BS_BITMAP) && b->image != 0) {
    pmgpi::DrawBitmapInRect(p.hps, b->image, &inner);
  } else {
    Text(p.hps, text, inner, fg, DT_CENTER | DT_VCENTER | DT_MNEMONIC);
  }
  if (b->focus)
    Frame(p.hps, RECTL{inner.xLeft + 1, inner.yBottom + 1, inner.xRight - 1, inner.yTop - 1},
          kShadow);
}

}  // namespace

static void StartButton(HWND, Button* b, MPARAM mp1, MPARAM mp2) {
  // A program may hand the starting state (an icon, say) as the control data.
  const BTNCDATA* cd = static_cast<const BTNCDATA*>(PVOIDFROMMP(mp1));
  if (cd != nullptr && cd->cb >= sizeof(BTNCDATA)) {
    b->check = cd->fsCheckState;
    b->hilite = cd->fsHiliteState;
    b->image = cd->hImage;
  }
  // An icon button made with the text "#id" shows that icon of the program's resources.
  const CREATESTRUCT* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
  ULONG id = cs ? ResourceId(cs->pszText) : 0;
  if (b->image == 0 && id != 0 && cs && (cs->flStyle & BS_ICON))
    b->image = pmgpi::LoadPointer(0, RT_POINTER, id);
}

static MRESULT ButtonMessage(HWND hwnd, Button* b, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case BM_CLICK:
      Click(hwnd, b, false);
      return MRFROMLONG(TRUE);
    case BM_QUERYCHECK:
      return MRFROMSHORT(b->check);
    // A state above 2 is taken as checked rather than refused; the old one is the answer.
    case BM_SETCHECK: {
      USHORT old = b->check;
      USHORT v = SHORT1FROMMP(mp1);
      b->check = v > 2 ? 1 : v;
      if (b->check != old) Redraw(hwnd);
      return MRFROMSHORT(old);
    }
    case BM_QUERYCHECKINDEX: {
      LONG index = -1, i = 0;
      if (!IsRadio(Kind(hwnd))) return MRFROMLONG(-1);
      ForEachInGroup(hwnd, [&](HWND h) {
        if (!IsButton(h) || !IsRadio(WinQueryWindowULong(h, QWL_STYLE) & BS_PRIMARYSTYLES)) return;
        if (index < 0 && SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, MPVOID, MPVOID)) != 0)
          index = i;
        ++i;
      });
      return MRFROMLONG(index);
    }
    case BM_QUERYHILITE:
      return MRFROMLONG(b->hilite ? TRUE : FALSE);
    case BM_SETHILITE: {
      USHORT old = b->hilite;
      b->hilite = SHORT1FROMMP(mp1) ? 1 : 0;
      if (b->hilite != old) Redraw(hwnd);
      return MRFROMLONG(old ? TRUE : FALSE);
    }
    case BM_SETDEFAULT:
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? BS_DEFAULT : 0, BS_DEFAULT);
      Redraw(hwnd);
      return MRFROMLONG(TRUE);

    case WM_QUERYWINDOWPARAMS: {
      WNDPARAMS* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp == nullptr) return MRFROMLONG(FALSE);
      if (wp->fsStatus & WPM_CBCTLDATA) {
        wp->cbCtlData = sizeof(BTNCDATA);
        wp->fsStatus &= ~(ULONG)WPM_CBCTLDATA;
      }
      if (wp->fsStatus & WPM_CTLDATA) {
        if (wp->pCtlData == nullptr || wp->cbCtlData < sizeof(BTNCDATA)) return MRFROMLONG(FALSE);
        BTNCDATA cd;
        cd.cb = sizeof(BTNCDATA);
        cd.fsCheckState = b->check;
        cd.fsHiliteState = b->hilite;
        cd.hImage = b->image;
        std::memcpy(wp->pCtlData, &cd, sizeof cd);
        wp->fsStatus &= ~(ULONG)WPM_CTLDATA;
      }
      if (wp->fsStatus == 0) return MRFROMLONG(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_SETWINDOWPARAMS: {
      WNDPARAMS* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp == nullptr) return MRFROMLONG(FALSE);
      if (wp->fsStatus & WPM_CTLDATA) {
        if (wp->pCtlData == nullptr || wp->cbCtlData < sizeof(BTNCDATA)) return MRFROMLONG(FALSE);
        BTNCDATA cd;
        std::memcpy(&cd, wp->pCtlData, sizeof cd);
        b->check = cd.fsCheckState > 2 ? 1 : cd.fsCheckState;
        b->hilite = cd.fsHiliteState ? 1 : 0;
        b->image = cd.hImage;
        Redraw(hwnd);
        if ((wp->fsStatus & ~(ULONG)WPM_CTLDATA) == 0) return MRFROMLONG(TRUE);
      }
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      Redraw(hwnd);
      return r;
    }

    case WM_PAINT:
      PaintButton(hwnd, b);
      return 0;
    case WM_SETFOCUS:
      b->focus = ULONGFROMMP(mp2) != 0;
      Redraw(hwnd);
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);

    case WM_BUTTON1DOWN:
      if (!WinIsWindowEnabled(hwnd)) return MRFROMLONG(TRUE);
      if (!HasStyle(hwnd, BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
      b->pressed = true;
      b->hilite = 1;
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    // A press counts as a click only if the pointer is still over the button when it is let go:
    // moving off the button first is how a user takes a press back.
    case WM_BUTTON1UP: {
      if (!b->pressed) return MRFROMLONG(TRUE);
      b->pressed = false;
      b->hilite = 0;
      Redraw(hwnd);
      RECTL rc;
      WinQueryWindowRect(hwnd, &rc);
      POINTL pt = PointOf(mp1);
      if (pt.x >= rc.xLeft && pt.x < rc.xRight && pt.y >= rc.yBottom && pt.y < rc.yTop)
        Click(hwnd, b, true);
      return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DBLCLK:
      if (WinIsWindowEnabled(hwnd)) Notify(hwnd, BN_DBLCLICKED);
      return MRFROMLONG(TRUE);
    case WM_CHAR: {
      Key k = KeyOf(mp1, mp2);
      bool space = k.virt(VK_SPACE) || ((k.fs & KC_CHAR) && k.ch == ' ');
      if (space && WinIsWindowEnabled(hwnd)) {
        // Space presses the button while held, and clicks it on release.
        if (!k.up()) {
          b->hilite = 1;
        } else if (b->hilite) {
          b->hilite = 0;
          Click(hwnd, b, false);
        }
        Redraw(hwnd);
        return MRFROMLONG(TRUE);
      }
      if (k.virt(VK_ENTER) && !k.up() && Kind(hwnd) == BS_PUSHBUTTON &&
          WinIsWindowEnabled(hwnd)) {
        Click(hwnd, b, false);
        return MRFROMLONG(TRUE);
      }
      return PassToOwner(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<Button>(hwnd, msg, mp1, mp2, StartButton, ButtonMessage);
}

}  // namespace pmwin
