// Positions, sizes, z-order and frame states (WinSetWindowPos and what follows from it: a
// frame's layout, the display told of a top-level window), visibility, enabling, and
// mapping points between windows.
#include <algorithm>
#include <cstring>
#include <map>

#include "base/errors.h"
#include "pmwin/tree/tree.h"

using namespace pmwin;
using namespace pmwin::tree;

// --- Positions and frame states ---

namespace {

thread_local int t_following = 0;

// The work area when hwnd is a top-level frame the window manager decorates and this is a
// placement of the program's own; else false.
bool WorkAreaFor(HWND hwnd, RECTL* wa) {
  if (t_following) return false;
  {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w || w->parent != HWND_DESKTOP || !w->decorated || w->displayLost) return false;
  }
  // Asked without the tree's lock: the driver may ask the display.
  *wa = Driver().WorkArea();
  return wa->xRight > wa->xLeft && wa->yTop > wa->yBottom;
}

// Moves (x, y) as little as needed for the frame to lie in the work area; a frame larger
// than the area keeps its top left corner in it, where its title is.
void Clamp(const RECTL& wa, LONG* x, LONG* y, LONG cx, LONG cy) {
  if (*x + cx > wa.xRight) *x = wa.xRight - cx;
  if (*x < wa.xLeft) *x = wa.xLeft;
  if (*y < wa.yBottom) *y = wa.yBottom;
  if (*y + cy > wa.yTop) *y = wa.yTop - cy;
}

}  // namespace

namespace pmwin {

bool FollowingDisplay() { return t_following > 0; }
FollowDisplay::FollowDisplay() { ++t_following; }
FollowDisplay::~FollowDisplay() { --t_following; }

void MarkDecorated(HWND frame, bool decorated) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  if (Window* w = Find(t, frame)) w->decorated = decorated;
}

void KeepInWorkArea(HWND frame) {
  RECTL wa;
  if (!WorkAreaFor(frame, &wa)) return;
  LONG x, y, nx, ny;
  {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, frame);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & (WS_MINIMIZED | WS_MAXIMIZED))) return;
    x = nx = w->x;
    y = ny = w->y;
    Clamp(wa, &nx, &ny, w->cx, w->cy);
  }
  if (nx != x || ny != y) WinSetWindowPos(frame, 0, nx, ny, 0, 0, SWP_MOVE);
}

}  // namespace pmwin

// The record changes under the tree's lock, all at once; the messages that tell the window
// (WM_MINMAXFRAME, WM_SIZE, WM_MOVE, WM_SHOW) are sent after it is released, because the
// window's procedure answers them by calling back into the tree (a frame lays out its
// children on WM_SIZE).
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG fl) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (ForeignWindows* f = ForeignFor(hwnd)) return f->SetPos(hwnd, x, y, cx, cy, fl) ? TRUE : FALSE;
    const ULONG states = SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE;
    RECTL wa;
    bool keepIn = WorkAreaFor(hwnd, &wa);
    Tree& t = T();
    LONG oldcx = 0, oldcy = 0, newcx = 0, newcy = 0;
    bool moved = false, sized = false, changed = false, shown = false, hidden = false;
    bool isFrame = false;
    HWND parent = 0;
    {
      LockedWindow w(t, hwnd);
      if (!w) return FALSE;
      if (!IsOurs(hwnd)) {
        SetError(PMERR_CANNOT_MAXIMIZE);
        return FALSE;
      }
      ULONG st = fl & states;
      if (st && (st & (st - 1))) {
        SetError(PMERR_INVALID_FLAG);
        return FALSE;
      }
      isFrame = IsFrameLocked(*w);
      if (st && !isFrame) {
        SetError(PMERR_CANNOT_MAXIMIZE);
        return FALSE;
      }
      if (st && w->displayLost) {
        // Its display has gone: no window manager can carry the state out any more.
        SetError(PMERR_DISPLAY_LOST);
        return FALSE;
      }
      parent = w->parent;
      oldcx = w->cx;
      oldcy = w->cy;
      LONG ox = w->x, oy = w->y;
      if (st == SWP_MINIMIZE || st == SWP_MAXIMIZE) {
        // The place and size from before the first of them, so that a restore brings back
        // what the user had, even after a minimize that followed a maximize.
        if (!(w->style & (WS_MINIMIZED | WS_MAXIMIZED))) {
          w->saved = true;
          w->sx = w->x;
          w->sy = w->y;
          w->scx = w->cx;
          w->scy = w->cy;
        }
        if (st == SWP_MAXIMIZE) {
          Window* p = Find(t, w->parent);
          w->x = 0;
          w->y = 0;
          w->cx = p ? p->cx : w->cx;
          w->cy = p ? p->cy : w->cy;
          w->style = (w->style & ~WS_MINIMIZED) | WS_MAXIMIZED;
        } else {
          // A minimized frame keeps its size here; the display shows it as an icon.
          w->style = (w->style & ~WS_MAXIMIZED) | WS_MINIMIZED;
        }
      } else if (st == SWP_RESTORE) {
        if ((w->style & (WS_MINIMIZED | WS_MAXIMIZED)) && w->saved) {
          w->x = w->sx;
          w->y = w->sy;
          w->cx = w->scx;
          w->cy = w->scy;
        }
        w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
        w->saved = false;
      } else {
        if (fl & SWP_MOVE) {
          w->x = x;
          w->y = y;
        }
        if (fl & SWP_SIZE) {
          w->cx = std::max<LONG>(cx, 0);
          w->cy = std::max<LONG>(cy, 0);
        }
      }
      // Only among siblings: a window to insert behind that has another parent is no place.
      if ((fl & SWP_ZORDER) && hwndInsertBehind != hwnd) {
        Window* b = Find(t, hwndInsertBehind);
        if (hwndInsertBehind == HWND_TOP || hwndInsertBehind == HWND_BOTTOM ||
            (b && b->parent == w->parent)) {
          Unlink(t, w);
          Link(t, w, hwndInsertBehind);
          changed = true;
        }
      }
      if ((fl & SWP_SHOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        shown = true;
      }
      if ((fl & SWP_HIDE) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        hidden = true;
      }
      if (fl & SWP_ACTIVATE) t.active = hwnd;
      // A decorated frame the program places or shows lies wholly in the work area.
      if (keepIn && (w->style & WS_VISIBLE) && !(w->style & (WS_MINIMIZED | WS_MAXIMIZED)))
        Clamp(wa, &w->x, &w->y, w->cx, w->cy);
      moved = w->x != ox || w->y != oy;
      newcx = w->cx;
      newcy = w->cy;
      sized = newcx != oldcx || newcy != oldcy;
      if (sized && w->parent == HWND_DESKTOP) SurfaceResized(w);
    }
    if (fl & states) WinSendMsg(hwnd, WM_MINMAXFRAME, MPFROMLONG(fl & states), 0);
    if (sized)
      WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(oldcx, oldcy), MPFROM2SHORT(newcx, newcy));
    if (moved) WinSendMsg(hwnd, WM_MOVE, 0, 0);
    if (shown || hidden) WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(shown ? TRUE : FALSE), 0);
    if (sized || moved || changed || shown || hidden || (fl & states)) {
      // A top-level window's news go to the display too; a child changes its parent's picture.
      if (parent == HWND_DESKTOP) {
        NotifyTopLevel(hwnd);
        InvalidateWhole(hwnd);
      } else {
        InvalidateWhole(parent);
      }
    }
    return TRUE;
  });
}

// The answer is cleared before anything can fail, so a caller that reads it after a FALSE finds
// zeros, never what its stack held. hwndInsertBehind is the sibling just above, as a later
// WinSetWindowPos would need it to put the window back.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!pswp) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    *pswp = SWP{};
    if (ForeignWindows* f = ForeignFor(hwnd)) return f->QueryPos(hwnd, pswp) ? TRUE : FALSE;
    Tree& t = T();
    LockedWindow w(t, hwnd);
    if (!w) return FALSE;
    pswp->fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    if (w->style & WS_MINIMIZED) pswp->fl |= SWP_MINIMIZE;
    if (w->style & WS_MAXIMIZED) pswp->fl |= SWP_MAXIMIZE;
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->hwnd = hwnd;
    long i = SiblingIndex(t, w);
    Window* p = Find(t, w->parent);
    pswp->hwndInsertBehind = (i <= 0 || !p) ? HWND_TOP : p->children[i - 1];
    return TRUE;
  });
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!prcl) return FALSE;
    *prcl = RECTL{0, 0, 0, 0};
    LockedWindow w(T(), hwnd);
    if (!w) return FALSE;
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
  });
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
  });
}

// Visible means the window and every parent up to the desktop have WS_VISIBLE: a shown control of a
// hidden frame is not visible.
BOOL WinIsWindowVisible(HWND hwnd) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    return w && VisibleChain(t, w) ? TRUE : FALSE;
  });
}

// The style bit first, then WM_ENABLE, so the procedure that hears of it already reads its new
// state.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!WinSetWindowBits(hwnd, QWL_STYLE, fEnable ? 0 : WS_DISABLED, WS_DISABLED)) return FALSE;
    WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? TRUE : FALSE), 0);
    InvalidateWhole(hwnd);
    return TRUE;
  });
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    return w && EnabledChain(t, w) ? TRUE : FALSE;
  });
}

// A window's origin is the sum of its offsets up to the desktop or the object window; both ends are
// taken the same way, so points map between any two windows of the process, under one lock so
// neither moves half way.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    auto origin = [&t](HWND h, LONG* ox, LONG* oy) {
      LONG x = 0, y = 0;
      Window* w = Find(t, h);
      if (!w) return false;
      for (; w && w->hwnd != HWND_DESKTOP && w->hwnd != HWND_OBJECT; w = Find(t, w->parent)) {
        x += w->x;
        y += w->y;
      }
      *ox = x;
      *oy = y;
      return true;
    };
    LONG fx, fy, tx, ty;
    if (!origin(hwndFrom, &fx, &fy) || !origin(hwndTo, &tx, &ty)) {
      SetError(PMERR_INVALID_HWND);
      return FALSE;
    }
    for (LONG i = 0; prgptl && i < cwpt; ++i) {
      prgptl[i].x += fx - tx;
      prgptl[i].y += fy - ty;
    }
    return TRUE;
  });
}
