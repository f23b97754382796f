// Invalid areas: what must be painted again, kept per window and woken on its queue, and
// what a display is told to show again.
#include <algorithm>
#include <cstring>
#include <map>

#include "base/errors.h"
#include "pmwin/tree/tree.h"

using namespace pmwin;
using namespace pmwin::tree;

// --- Invalid areas ---

// The queues to wake are gathered under the tree's lock and woken after it, since a queue's lock is
// never taken inside the tree's. The desktop is no window to paint: invalidating it invalidates
// every top-level window whole.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    std::vector<std::shared_ptr<Queue>> wake;
    RECTL r{};
    {
      LockedWindow w(t, hwnd);
      if (!w) return FALSE;
      if (hwnd == HWND_DESKTOP) {
        for (HWND h : w->children)
          if (Window* c = Find(t, h)) InvalidateLocked(t, c, RECTL{0, 0, c->cx, c->cy}, &wake);
      } else {
        r = prcl ? *prcl : RECTL{0, 0, w->cx, w->cy};
        InvalidateLocked(t, w, r, &wake);
      }
    }
    WakeAll(wake);
    if (hwnd != HWND_DESKTOP) TellDriver(hwnd, r);
    return TRUE;
  });
}

BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    LockedWindow w(t, hwnd);
    if (!w) return FALSE;
    std::vector<Window*> todo{w};
    while (!todo.empty()) {
      Window* v = todo.back();
      todo.pop_back();
      // The invalid area is one rectangle: validating a part that covers it clears it.
      if (!prcl || v != w) {
        v->invalid = false;
      } else if (v->invalid) {
        RECTL r = *prcl;
        if (r.xLeft <= v->update.xLeft && r.yBottom <= v->update.yBottom &&
            r.xRight >= v->update.xRight && r.yTop >= v->update.yTop)
          v->invalid = false;
      }
      if (fIncludeChildren)
        for (HWND h : v->children)
          if (Window* c = Find(t, h)) todo.push_back(c);
    }
    return TRUE;
  });
}

// The rectangle is emptied first, so a caller that ignores the answer never reads what it left
// there.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    LockedWindow w(T(), hwnd);
    if (prcl) *prcl = RECTL{0, 0, 0, 0};
    if (!w) return FALSE;
    if (!w->invalid) return FALSE;
    if (prcl) *prcl = w->update;
    return TRUE;
  });
}
