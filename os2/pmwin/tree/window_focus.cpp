// The focus window (one for the process, WM_SETFOCUS to the window losing it and the one
// gaining it) and the active window.
#include <algorithm>
#include <cstring>
#include <map>

#include "base/errors.h"
#include "pmwin/tree/tree.h"

using namespace pmwin;
using namespace pmwin::tree;

// --- Focus and the active window ---

// The focus is the process's, not a thread's: a dialog on the user-interface thread and a frame of
// the program's own thread take it from each other. It is set under the lock, and the two
// WM_SETFOCUS go out after it is let go, the losing window first, so a control that repaints on
// losing the focus already sees the new one.
BOOL WinSetFocus(HWND, HWND hwndNewFocus) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    HWND old = 0;
    if (hwndNewFocus == HWND_DESKTOP) hwndNewFocus = 0;
    if (ForeignWindows* f = ForeignFor(hwndNewFocus)) return f->SetFocus(hwndNewFocus) ? TRUE : FALSE;
    {
      std::lock_guard<std::mutex> lock(t.m);
      Window* w = hwndNewFocus ? Find(t, hwndNewFocus) : nullptr;
      if (hwndNewFocus && !w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
      }
      if (w && (!EnabledChain(t, w) || IsAncestor(t, HWND_OBJECT, hwndNewFocus))) {
        SetError(PMERR_INVALID_PARAMETERS);
        return FALSE;
      }
      old = t.focus;
      if (old == hwndNewFocus) return TRUE;
      t.focus = hwndNewFocus;
      Window* top = w;
      while (top && top->parent != HWND_DESKTOP) top = Find(t, top->parent);
      if (top) t.active = top->hwnd;
    }
    if (old) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwndNewFocus), MPFROMLONG(FALSE));
    if (hwndNewFocus) WinSendMsg(hwndNewFocus, WM_SETFOCUS, MPFROMHWND(old), MPFROMLONG(TRUE));
    return TRUE;
  });
}

HWND WinQueryFocus(HWND) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    return Find(t, t.focus) ? t.focus : 0;
  });
}

// Only the record: which frame the display raises is the window manager's business, and the layer
// learns of it through FocusIn.
BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w || w->parent != HWND_DESKTOP) {
      SetError(PMERR_INVALID_HWND);
      return FALSE;
    }
    t.active = hwnd;
    return TRUE;
  });
}

HWND WinQueryActiveWindow(HWND) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    return Find(t, t.active) ? t.active : 0;
  });
}
