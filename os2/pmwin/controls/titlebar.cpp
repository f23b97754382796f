// The title bar (class "#9"): the frame's title, highlighted while the frame is active.
// A double click maximizes or restores the frame.
#include <new>
#include <string>

#include "pmwin/controls/common.h"

namespace pmwin {

namespace {

using namespace controls;

// The highlight is set by the frame (WM_ACTIVATE), not worked out here from the active window, so a
// title bar always agrees with what its frame was last told. The title is the window text the frame
// hands on; the bar keeps no copy of its own.
struct TitleBar {
  bool hilite = false;
};

}  // namespace

static MRESULT TitleBarMessage(HWND hwnd, TitleBar* tb, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case TBM_SETHILITE: {
      bool on = ULONGFROMMP(mp1) != 0;
      if (on != tb->hilite) {
        tb->hilite = on;
        Redraw(hwnd);
      }
      return MRFROMLONG(TRUE);
    }
    case TBM_QUERYHILITE:
      return MRFROMLONG(tb->hilite ? TRUE : FALSE);
    case WM_SETWINDOWPARAMS: {
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      Redraw(hwnd);
      return r;
    }
    case WM_PAINT: {
      Paint p(hwnd);
      if (!p.ok()) return 0;
      const RECTL& rc = p.rc;
      Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, tb->hilite ? kHilite : kInactiveTitle);
      Text(p.hps, TextOf(hwnd), RECTL{rc.xLeft + 4, rc.yBottom, rc.xRight - 4, rc.yTop},
           kHiliteText, DT_CENTER | DT_VCENTER);
      return 0;
    }
    // A press on the title activates the frame in the layer; moving the frame by its title is the
    // window manager's, on the display.
    case WM_BUTTON1DOWN: {
      HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      if (frame != 0) WinSetActiveWindow(HWND_DESKTOP, frame);
      return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DBLCLK: {
      HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      if (frame == 0) return MRFROMLONG(TRUE);
      bool maxed = (WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED) != 0;
      WinSetWindowPos(frame, 0, 0, 0, 0, 0, maxed ? SWP_RESTORE : SWP_MAXIMIZE);
      return MRFROMLONG(TRUE);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<TitleBar>(hwnd, msg, mp1, mp2, nullptr, TitleBarMessage);
}

}  // namespace pmwin
