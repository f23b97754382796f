// The frame (class "#1"): the border of a top-level window or dialog, its frame controls
// (title bar FID_TITLEBAR, system menu FID_SYSMENU, min/max buttons FID_MINMAX) and the
// layout of those and of the client FID_CLIENT. The frame's window text is its title, which
// it passes on to its title bar; its icon (WM_SETICON) shows in the system menu.
//
// The system menu and the min/max buttons are statics that the frame subclasses: a double
// click on the system menu closes the frame, the min/max buttons minimize, maximize and
// restore it through WinSetWindowPos.
//
// On a display whose window manager decorates windows, a top-level frame with a title bar
// asks it to draw the title, menu, buttons and border (the driver's Decorate). The frame then
// keeps its whole size, as the program set it, but lays out its inside in the insets the
// window manager's decoration takes, paints no border, and its frame controls lie under the
// decoration, out of the part of the picture the display shows. Without a display nothing
// else would draw a title, so the frame paints its own.
#include <cstddef>
#include <new>
#include <string>

#include "pmwin/controls/common.h"
#include "pmwin/display.h"

namespace pmwin {

namespace {

using namespace controls;

struct FrameData {
  ULONG flags = 0;       // FCF_* the frame was made with, and any added since
  HPOINTER icon = 0;
  bool decorated = false;  // the display's window manager draws the decoration
  display::Insets insets;  // what that decoration takes of the whole frame
};

// The creation flags and the style both say what border a frame has (a dialog template sets the
// style, WinCreateStdWindow the flags); the widest one named wins. The border and the title row
// grow with the display's scale, as the font and the dialog units do, so a frame is its
// controls' layout at any scale.
bool HasSizeBorder(HWND hwnd, const FrameData* f) {
  return (f->flags & FCF_SIZEBORDER) || (WinQueryWindowULong(hwnd, QWL_STYLE) & FS_SIZEBORDER);
}

LONG BorderWidth(HWND hwnd, const FrameData* f) {
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  if (HasSizeBorder(hwnd, f)) return ScaledPels(4);
  if ((f->flags & FCF_DLGBORDER) || (style & FS_DLGBORDER)) return ScaledPels(3);
  if ((f->flags & FCF_BORDER) || (style & FS_BORDER)) return ScaledPels(1);
  return 0;
}

LONG TitleHeight() { return LineHeight() + ScaledPels(6); }

HWND FrameOf(HWND control) { return WinQueryWindow(control, QW_PARENT); }

// The icon is the frame's state, which this window reaches only by asking (WM_QUERYICON); a frame
// whose program answers WM_QUERYICON itself shows the program's icon.
MRESULT SysMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      Paint p(hwnd);
      if (!p.ok()) return 0;
      const RECTL& rc = p.rc;
      RaisedBox(p.hps, rc);
      HPOINTER icon = 0;
      HWND frame = FrameOf(hwnd);
      if (frame != 0) icon = static_cast<HPOINTER>(ULONGFROMMR(WinSendMsg(frame, WM_QUERYICON, 0, 0)));
      RECTL in{rc.xLeft + 2, rc.yBottom + 2, rc.xRight - 2, rc.yTop - 2};
      if (icon != 0) pmgpi::DrawPointerInRect(p.hps, icon, &in, DP_MINI);
      else Fill(p.hps, in.xLeft + 2, (in.yBottom + in.yTop) / 2 - 1, in.xRight - 2,
                (in.yBottom + in.yTop) / 2 + 1, kText);
      return 0;
    }
    case WM_BUTTON1DOWN:
      return MRFROMLONG(TRUE);
    case WM_BUTTON1DBLCLK: {
      HWND frame = FrameOf(hwnd);
      if (frame != 0) WinPostMsg(frame, WM_CLOSE, 0, 0);
      return MRFROMLONG(TRUE);
    }
    default:
      return StaticWndProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT MinMaxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      Paint p(hwnd);
      if (!p.ok()) return 0;
      const RECTL& rc = p.rc;
      LONG mid = rc.xLeft + (rc.xRight - rc.xLeft) / 2;
      RECTL minBox{rc.xLeft, rc.yBottom, mid, rc.yTop};
      RECTL maxBox{mid, rc.yBottom, rc.xRight, rc.yTop};
      for (const RECTL* r : {&minBox, &maxBox}) RaisedBox(p.hps, *r);
      // Minimize: a bar at the bottom. Maximize: a box; restore (when maximized): a smaller one.
      Fill(p.hps, minBox.xLeft + 4, minBox.yBottom + 4, minBox.xRight - 4, minBox.yBottom + 6, kText);
      HWND frame = FrameOf(hwnd);
      bool maxed = frame != 0 && (WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED);
      LONG inset = maxed ? 6 : 4;
      RECTL box{maxBox.xLeft + inset, maxBox.yBottom + inset, maxBox.xRight - inset,
                maxBox.yTop - inset};
      Frame(p.hps, box, kText);
      Fill(p.hps, box.xLeft, box.yTop - 2, box.xRight, box.yTop, kText);
      return 0;
    }
    case WM_BUTTON1DOWN: {
      HWND frame = FrameOf(hwnd);
      if (frame == 0) return MRFROMLONG(TRUE);
      RECTL rc;
      WinQueryWindowRect(hwnd, &rc);
      bool left = PointOf(mp1).x < rc.xLeft + (rc.xRight - rc.xLeft) / 2;
      ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
      ULONG fl = left ? ((style & WS_MINIMIZED) ? SWP_RESTORE : SWP_MINIMIZE)
                      : ((style & WS_MAXIMIZED) ? SWP_RESTORE : SWP_MAXIMIZE);
      WinSetWindowPos(frame, 0, 0, 0, 0, 0, fl);
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    }
    default:
      return StaticWndProc(hwnd, msg, mp1, mp2);
  }
}

// Only controls not there yet are made, so WM_UPDATEFRAME can be sent again with more flags and
// never doubles a title bar.
void MakeControls(HWND hwnd, FrameData* f, ULONG flags, PCSZ title) {
  f->flags |= flags;
  if ((flags & FCF_TITLEBAR) && WinWindowFromID(hwnd, FID_TITLEBAR) == 0)
    WinCreateWindow(hwnd, WC_TITLEBAR, title ? title : "", WS_VISIBLE, 0, 0, 0, 0, hwnd,
                    HWND_TOP, FID_TITLEBAR, nullptr, nullptr);
  if ((flags & FCF_SYSMENU) && WinWindowFromID(hwnd, FID_SYSMENU) == 0) {
    HWND h = WinCreateWindow(hwnd, WC_STATIC, "", WS_VISIBLE | SS_BKGNDRECT, 0, 0, 0, 0, hwnd,
                             HWND_TOP, FID_SYSMENU, nullptr, nullptr);
    if (h != 0) WinSubclassWindow(h, SysMenuProc);
  }
  if ((flags & (FCF_MINBUTTON | FCF_MAXBUTTON)) && WinWindowFromID(hwnd, FID_MINMAX) == 0) {
    HWND h = WinCreateWindow(hwnd, WC_STATIC, "", WS_VISIBLE | SS_BKGNDRECT, 0, 0, 0, 0, hwnd,
                             HWND_TOP, FID_MINMAX, nullptr, nullptr);
    if (h != 0) WinSubclassWindow(h, MinMaxProc);
  }
}

// A child already in place is not moved again: every move repaints, and the frame lays out on every
// paint and every size.
void Place(HWND child, LONG x, LONG y, LONG cx, LONG cy) {
  if (child == 0) return;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  SWP swp{};
  if (WinQueryWindowPos(child, &swp) && swp.x == x && swp.y == y && swp.cx == cx && swp.cy == cy)
    return;
  WinSetWindowPos(child, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

// How much of the frame's top its title row takes (0 without frame controls there).
LONG TopRow(HWND hwnd) {
  bool row = WinWindowFromID(hwnd, FID_TITLEBAR) || WinWindowFromID(hwnd, FID_SYSMENU) ||
             WinWindowFromID(hwnd, FID_MINMAX);
  return row ? TitleHeight() : 0;
}

// Asks the display to decorate a top-level frame as its controls and border say.
void Decorate(HWND hwnd, FrameData* f) {
  if (WinQueryWindow(hwnd, QW_PARENT) != HWND_DESKTOP) return;
  display::Decoration d;
  d.titleBar = WinWindowFromID(hwnd, FID_TITLEBAR) != 0;
  d.sysMenu = WinWindowFromID(hwnd, FID_SYSMENU) != 0;
  d.minimize = (f->flags & FCF_MINBUTTON) != 0;
  d.maximize = (f->flags & FCF_MAXBUTTON) != 0;
  // By the flags, not the border's width, which grows with the display's scale.
  d.sizeBorder = HasSizeBorder(hwnd, f);
  display::Insets in;
  f->decorated = Driver().Decorate(hwnd, d, &in);
  f->insets = f->decorated ? in : display::Insets{};
  MarkDecorated(hwnd, f->decorated);
}

void Layout(HWND hwnd, FrameData* f) {
  RECTL rc;
  if (!WinQueryWindowRect(hwnd, &rc)) return;
  LONG b = BorderWidth(hwnd, f);
  LONG cx = rc.xRight - rc.xLeft, cy = rc.yTop - rc.yBottom;
  LONG top = cy - b;
  HWND title = WinWindowFromID(hwnd, FID_TITLEBAR);
  HWND sys = WinWindowFromID(hwnd, FID_SYSMENU);
  HWND minmax = WinWindowFromID(hwnd, FID_MINMAX);
  // The title row between left and right, th pels high under rowTop: the system menu at its
  // left, the minimize and maximize buttons at its right, the title between them.
  auto titleRow = [&](LONG left, LONG right, LONG rowTop, LONG th) {
    if (sys != 0) {
      Place(sys, left, rowTop - th, th, th);
      left += th;
    }
    if (minmax != 0) {
      Place(minmax, right - 2 * th, rowTop - th, 2 * th, th);
      right -= 2 * th;
    }
    Place(title, left, rowTop - th, right - left, th);
  };
  if (f->decorated) {
    // The title row's controls under the window manager's title, the client inside.
    const display::Insets& in = f->insets;
    titleRow(in.left, cx - in.right, cy, in.top);
    Place(WinWindowFromID(hwnd, FID_CLIENT), in.left, in.bottom, cx - in.left - in.right,
          cy - in.top - in.bottom);
    return;
  }
  if (title != 0 || sys != 0 || minmax != 0) {
    LONG th = TitleHeight();
    titleRow(b, cx - b, top, th);
    top -= th;
  }
  Place(WinWindowFromID(hwnd, FID_CLIENT), b, b, cx - 2 * b, top - b);
}

int CountControls(HWND hwnd) {
  int n = 0;
  for (ULONG id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU, FID_VERTSCROLL, FID_HORZSCROLL})
    if (WinWindowFromID(hwnd, id) != 0) ++n;
  return n;
}

}  // namespace

// The flags are read only when the caller's FRAMECDATA is long enough to hold them, since a program
// passes the record with its own idea of its length.
static void StartFrame(HWND hwnd, FrameData* f, MPARAM mp1, MPARAM mp2) {
  const FRAMECDATA* fcd = static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1));
  const CREATESTRUCT* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
  ULONG flags = (fcd != nullptr && fcd->cb >= offsetof(FRAMECDATA, flCreateFlags) + sizeof fcd->flCreateFlags)
                    ? fcd->flCreateFlags
                    : 0;
  MakeControls(hwnd, f, flags, cs ? cs->pszText : nullptr);
  Decorate(hwnd, f);
  Layout(hwnd, f);
}

static MRESULT FrameMessage(HWND hwnd, FrameData* f, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SIZE:
    case WM_FORMATFRAME:
      Layout(hwnd, f);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_UPDATEFRAME: {
      std::string title = TextOf(hwnd);
      MakeControls(hwnd, f, ULONGFROMMP(mp1), title.c_str());
      Decorate(hwnd, f);
      Layout(hwnd, f);
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return MRFROMLONG(TRUE);
    }
    case WM_CALCFRAMERECT: {
      RECTL* r = static_cast<RECTL*>(PVOIDFROMMP(mp1));
      if (r == nullptr) return MRFROMLONG(FALSE);
      LONG sign = ULONGFROMMP(mp2) ? 1 : -1;
      if (f->decorated) {
        const display::Insets& in = f->insets;
        r->xLeft += sign * in.left;
        r->yBottom += sign * in.bottom;
        r->xRight -= sign * in.right;
        r->yTop -= sign * in.top;
        return MRFROMLONG(TRUE);
      }
      LONG b = BorderWidth(hwnd, f), top = TopRow(hwnd);
      r->xLeft += sign * b;
      r->yBottom += sign * b;
      r->xRight -= sign * b;
      r->yTop -= sign * (b + top);
      return MRFROMLONG(TRUE);
    }
    case WM_TV_DECORATED: {
      // The window manager's decoration took other insets: the whole frame stays, its
      // inside is laid out again.
      const display::Insets* in = static_cast<const display::Insets*>(PVOIDFROMMP(mp1));
      if (!f->decorated) return MRFROMLONG(FALSE);
      if (in == nullptr) {
        // The display has gone: the frame paints its own title row and border again.
        f->decorated = false;
        f->insets = display::Insets{};
        MarkDecorated(hwnd, false);
      } else {
        f->insets = *in;
      }
      Layout(hwnd, f);
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return MRFROMLONG(TRUE);
    }
    case WM_QUERYFRAMECTLCOUNT:
      return MRFROMLONG(CountControls(hwnd));

    case WM_SETICON: {
      HPOINTER icon = static_cast<HPOINTER>(ULONGFROMMP(mp1));
      SIZEL size;
      // Only a pointer the graphics layer knows is taken; a made-up handle is refused.
      if (icon != 0 && !pmgpi::QueryPointerSize(icon, &size)) return MRFROMLONG(FALSE);
      f->icon = icon;
      if (WinQueryWindow(hwnd, QW_PARENT) == HWND_DESKTOP) Driver().SetIcon(hwnd, icon);
      HWND sys = WinWindowFromID(hwnd, FID_SYSMENU);
      if (sys != 0) WinInvalidateRect(sys, nullptr, FALSE);
      return MRFROMLONG(TRUE);
    }
    case WM_QUERYICON:
      return MRFROMLONG(f->icon);

    case WM_SETWINDOWPARAMS: {
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      const WNDPARAMS* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      HWND title = WinWindowFromID(hwnd, FID_TITLEBAR);
      if (wp != nullptr && (wp->fsStatus & WPM_TEXT) && title != 0)
        WinSetWindowText(title, wp->pszText ? wp->pszText : "");
      return r;
    }

    case WM_ACTIVATE: {
      HWND title = WinWindowFromID(hwnd, FID_TITLEBAR);
      if (title != 0) WinSendMsg(title, TBM_SETHILITE, MPFROMLONG(ULONGFROMMP(mp1) ? TRUE : FALSE), 0);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_MINMAXFRAME:
      return MRFROMLONG(FALSE);

    // The client decides whether its frame closes (it may ask the user first); a frame without one
    // closes as any window does.
    case WM_CLOSE: {
      HWND client = WinWindowFromID(hwnd, FID_CLIENT);
      if (client != 0) return WinSendMsg(client, WM_CLOSE, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    case WM_PAINT: {
      // A client added after the frame was made (WinCreateStdWindow makes it second) is
      // put in its place before the first paint.
      Layout(hwnd, f);
      Paint p(hwnd);
      if (!p.ok()) return 0;
      const RECTL& rc = p.rc;
      // A dialog's background colour is its own presentation parameter.
      Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, Background(hwnd, kFace));
      if (f->decorated) return 0;  // the window manager draws the border
      LONG b = BorderWidth(hwnd, f);
      if (b >= 2) Raised(p.hps, rc);
      else if (b == 1) Frame(p.hps, rc, kShadow);
      return 0;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<FrameData>(hwnd, msg, mp1, mp2, StartFrame, FrameMessage);
}

}  // namespace pmwin
