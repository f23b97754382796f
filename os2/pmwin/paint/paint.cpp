// Painting: the memory device context of each top-level window, presentation spaces for a
// window and its descendants, WinBeginPaint/WinEndPaint, and saving a window as PNG.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <vector>

#include "base/errors.h"
#include "os2gpi.h"
#include "pmgpi/surface.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

struct PsInfo {
  HWND hwnd;
  bool ownedByPaint;  // made by WinBeginPaint, released by WinEndPaint
  bool printed = false;  // on another device for WinTvPaintInto: no screen to update
};

// Where WinBeginPaint of one window on this thread draws instead of the screen, while
// WinTvPaintInto has that window paint onto a page.
struct Redirect {
  HWND hwnd = 0;
  HDC hdc = 0;
  double scale = 1;   // device units a window pel
  LONG x = 0, y = 0;  // device place of the window's lower left corner
  LONG cx = 0, cy = 0;
  RECTL clip{0, 0, 0, 0};  // device units
  double screen_res = 96;  // the window's own device's pels an inch
};
// Thread-local, because a window paints on its own thread and only that thread's WM_PAINT is being
// printed: a paint of the same window's tree from anywhere else still goes to the screen.
thread_local const Redirect* t_redirect = nullptr;

// The spaces made here, with the window each draws for: WinEndPaint and WinReleasePS need to know
// which picture to show again, and whether the space is theirs to destroy. A lock of its own, never
// held with the tree's, since painting goes on while the tree changes.
std::mutex g_psLock;
std::map<HPS, PsInfo>& Spaces() {
  static auto* m = new std::map<HPS, PsInfo>;
  return *m;
}

// The window's rectangle in its top-level window's device, and the part of it that the
// window's parents leave visible. False when the window has no device to paint into.
bool DeviceRects(HWND hwnd, HDC* hdc, RECTL* rect, RECTL* clip) {
  // Asked before the lock: the first question may open the display.
  const LONG resolution = PaintResolution();
  std::lock_guard<std::mutex> lock(TreeLock());
  Window* w = LookupLocked(hwnd);
  if (!w) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  LONG dx = 0, dy = 0;
  Window* top = TopLevelLocked(w, &dx, &dy);
  // The picture is made when it is first drawn into or read, at the display's scale, so
  // its fonts are as many pels high as the scale makes them.
  if (top && top->parent == HWND_DESKTOP && !top->hdc && top->cx > 0 && top->cy > 0)
    top->hdc = pmgpi::CreateScreenDC(top->cx, top->cy, resolution);
  if (!top || top->parent != HWND_DESKTOP || !top->hdc) {
    SetError(PMERR_INVALID_PARAMETERS);
    return false;
  }
  *hdc = top->hdc;
  *rect = RECTL{dx, dy, dx + w->cx, dy + w->cy};
  RECTL c = *rect;
  // Each parent cuts the visible part down to its own rectangle.
  LONG px = dx - w->x, py = dy - w->y;  // the parent's origin in the device
  Window* p = w == top ? nullptr : LookupLocked(w->parent);
  while (p) {
    RECTL pr{px, py, px + p->cx, py + p->cy};
    c.xLeft = std::max(c.xLeft, pr.xLeft);
    c.yBottom = std::max(c.yBottom, pr.yBottom);
    c.xRight = std::min(c.xRight, pr.xRight);
    c.yTop = std::min(c.yTop, pr.yTop);
    if (p == top) break;
    px -= p->x;
    py -= p->y;
    p = LookupLocked(p->parent);
  }
  if (c.xRight < c.xLeft) c.xRight = c.xLeft;
  if (c.yTop < c.yBottom) c.yTop = c.yBottom;
  *clip = c;
  return true;
}

// Only the space of WinBeginPaint is redirected to a page: a WinGetPS during a printed paint still
// draws on the screen, as the program asked.
HPS MakePS(HWND hwnd, bool ownedByPaint) {
  if (ownedByPaint && t_redirect && t_redirect->hwnd == hwnd) {
    const Redirect& r = *t_redirect;
    HPS hps = pmgpi::CreateScaledWindowPS(r.hdc, r.x, r.y, r.cx, r.cy, r.scale, &r.clip,
                                        r.screen_res);
    if (!hps) return 0;
    std::lock_guard<std::mutex> lock(g_psLock);
    Spaces()[hps] = PsInfo{hwnd, true, true};
    return hps;
  }
  HDC hdc;
  RECTL rect, clip;
  if (!DeviceRects(hwnd, &hdc, &rect, &clip)) return 0;
  HPS hps = pmgpi::CreateWindowPS(hdc, &rect, &clip);
  if (!hps) return 0;
  std::lock_guard<std::mutex> lock(g_psLock);
  Spaces()[hps] = PsInfo{hwnd, ownedByPaint};
  return hps;
}

// Called once a paint ends, for the part of the window its parents leave visible: the driver copies
// that part of the frame's picture to the screen, so a window's paint shows at once and whole.
void Present(HWND hwnd) {
  HDC hdc;
  RECTL rect, clip;
  HWND top = 0;
  {
    std::lock_guard<std::mutex> lock(TreeLock());
    Window* w = LookupLocked(hwnd);
    Window* t = w ? TopLevelLocked(w, nullptr, nullptr) : nullptr;
    if (t) top = t->hwnd;
  }
  if (!top || !DeviceRects(hwnd, &hdc, &rect, &clip)) return;
  // The picture is the frame's memory surface: the driver shows it, it does not draw.
  if (cairo_surface_t* picture = pmgpi::DCSurface(hdc)) {
    Driver().Present(top, picture, clip);
    cairo_surface_destroy(picture);
  }
}

// The first invalid window of hwnd's tree in painting order, shown or not.
HWND NextInvalidUnder(HWND hwnd) {
  std::lock_guard<std::mutex> lock(TreeLock());
  std::vector<HWND> stack{hwnd};
  while (!stack.empty()) {
    Window* w = LookupLocked(stack.back());
    stack.pop_back();
    if (!w) continue;
    if (w->invalid) return w->hwnd;
    for (HWND h : w->children) stack.push_back(h);
  }
  return 0;
}

}  // namespace

// A top-level window's picture (its memory device context) is made only when something
// paints into it or reads it (DeviceRects), never at creation: a dialog that is opened and
// closed before it is painted, or one kept hidden, costs no picture, and the white a picture
// starts with is what a window never painted shows anyway.
//
// Top-level windows are counted (under the tree's lock, like the calls here), so that memory
// is handed back to the system once many windows have closed: the allocator keeps what a
// closed dialog freed in its arenas, and after a script has had a thousand dialogs open, the
// process would stay that large. Trimming costs a walk over the heap, so it is done only
// when the windows open have fallen to half of the most there were since the last trim: a
// few times as a thousand dialogs close, never for one dialog opened and closed in a loop.
namespace {
int g_topLevels = 0;
int g_topLevelPeak = 0;
std::atomic<bool> g_trimWanted{false};
constexpr int kTrimAfterPeak = 4;
}  // namespace

void SurfaceCreated(Window*) {
  if (++g_topLevels > g_topLevelPeak) g_topLevelPeak = g_topLevels;
}

void SurfaceResized(Window* w) {
  if (w->cx <= 0 || w->cy <= 0) return;  // the old picture stays until a real size comes
  if (w->hdc) pmgpi::ResizeMemoryDC(w->hdc, w->cx, w->cy);
}

void SurfaceDestroyed(Window* w) {
  if (w->hdc) pmgpi::DestroyDC(w->hdc);
  w->hdc = 0;
  if (g_topLevels > 0) --g_topLevels;
  if (g_topLevelPeak >= kTrimAfterPeak && g_topLevels <= g_topLevelPeak / 2) {
    g_topLevelPeak = g_topLevels;
    g_trimWanted.store(true, std::memory_order_relaxed);
  }
}

void MaybeGiveBackMemory() {
  if (g_trimWanted.exchange(false, std::memory_order_relaxed)) malloc_trim(0);
}

}  // namespace pmwin

using namespace pmwin;

HPS WinGetPS(HWND hwnd) {
  return base::GuardedOr<HPS>(0, [&]() -> HPS {
   return MakePS(hwnd, false); 
  });
}

BOOL WinReleasePS(HPS hps) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    HWND hwnd = 0;
    {
      std::lock_guard<std::mutex> lock(g_psLock);
      auto it = Spaces().find(hps);
      if (it == Spaces().end()) return FALSE;
      hwnd = it->second.hwnd;
      Spaces().erase(it);
    }
    GpiDestroyPS(hps);
    Present(hwnd);
    return TRUE;
  });
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
  return base::GuardedOr<HPS>(0, [&]() -> HPS {
    if (t_redirect && t_redirect->hwnd == hwnd) {
      // Painting onto a page: the whole window, and the screen's update region stays as it is.
      if (prclPaint) *prclPaint = RECTL{0, 0, t_redirect->cx, t_redirect->cy};
      return hps ? hps : MakePS(hwnd, true);
    }
    RECTL update{0, 0, 0, 0};
    if (!WinQueryUpdateRect(hwnd, &update)) {
      if (!WinIsWindow(0, hwnd)) return 0;
    }
    if (prclPaint) *prclPaint = update;
    WinValidateRect(hwnd, nullptr, FALSE);
    if (hps) return hps;
    return MakePS(hwnd, true);
  });
}

// A space the caller brought to WinBeginPaint is left to the caller; the picture is shown all the
// same. A printed paint shows nothing: the screen was never drawn on.
BOOL WinEndPaint(HPS hps) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    HWND hwnd = 0;
    bool owned = false, printed = false;
    {
      std::lock_guard<std::mutex> lock(g_psLock);
      auto it = Spaces().find(hps);
      if (it == Spaces().end()) return TRUE;  // a PS of the caller's own: nothing to release
      hwnd = it->second.hwnd;
      owned = it->second.ownedByPaint;
      printed = it->second.printed;
      if (owned) Spaces().erase(it);
    }
    if (owned) GpiDestroyPS(hps);
    if (!printed) Present(hwnd);
    return TRUE;
  });
}

HDC WinOpenWindowDC(HWND hwnd) {
  return base::GuardedOr<HDC>(0, [&]() -> HDC {
   return WinQueryWindowDC(hwnd); 
  });
}

HDC WinQueryWindowDC(HWND hwnd) {
  return base::GuardedOr<HDC>(0, [&]() -> HDC {
    HDC hdc;
    RECTL rect, clip;
    return DeviceRects(hwnd, &hdc, &rect, &clip) ? hdc : 0;
  });
}

// The picture saved is what the screen would show, so whatever waits to be painted is painted
// first.
BOOL WinTvSaveWindowPNG(HWND hwnd, PCSZ pszPath) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!pszPath || !WinIsWindow(0, hwnd)) {
      SetError(pszPath ? PMERR_INVALID_HWND : PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    // Paint what waits, each window on its own thread; a procedure that leaves its window
    // invalid does not hold the save up.
    for (;;) {
      HWND h = NextInvalidUnder(hwnd);
      if (!h) break;
      WinSendMsg(h, WM_PAINT, 0, 0);
      if (NextInvalidUnder(hwnd) == h) WinValidateRect(h, nullptr, FALSE);
    }
    HDC hdc;
    RECTL rect, clip;
    if (!DeviceRects(hwnd, &hdc, &rect, &clip)) return FALSE;
    return pmgpi::SavePNG(hdc, &clip, pszPath) ? TRUE : FALSE;
  });
}

// A window printed on a page: every window of it paints once more, through its own procedure, into
// its place on the page, so the page shows the same controls as the screen (not a copy of the
// screen's pixels, which would print blurred). It is scaled from the screen's resolution to the
// page's, shrunk to fit inside half-inch margins, and placed at the top left.
BOOL WinTvPaintInto(HWND hwnd, HPS hps) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    HDC page = GpiQueryDevice(hps);
    SIZEL pageSize{0, 0};
    LONG pageRes = page ? pmgpi::QueryDCResolution(page) : 0;
    if (!page || !pmgpi::QueryDCSize(page, &pageSize) || pageRes < 1) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    // The windows to paint, parents before children and, among siblings, the bottom one first
    // (children are listed topmost first), so each covers what it covers on screen. Hidden
    // windows and what they hold are left out.
    struct Item {
      HWND hwnd;
      RECTL rect, clip;  // in the top-level window's device pels
    };
    std::vector<Item> items;
    RECTL root{0, 0, 0, 0};
    LONG screenRes = 96;
    {
      std::lock_guard<std::mutex> lock(TreeLock());
      if (!LookupLocked(hwnd)) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
      }
    }
    std::vector<HWND> stack{hwnd};
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      std::vector<HWND> children;
      {
        std::lock_guard<std::mutex> lock(TreeLock());
        Window* w = LookupLocked(h);
        if (!w || (h != hwnd && !(w->style & WS_VISIBLE))) continue;
        children = w->children;  // topmost first: pushed so, the bottom one pops first
      }
      HDC hdc;
      Item it{h, {}, {}};
      if (!DeviceRects(h, &hdc, &it.rect, &it.clip)) continue;
      if (h == hwnd) {
        root = it.rect;
        if (LONG r = pmgpi::QueryDCResolution(hdc); r > 0) screenRes = r;
      }
      items.push_back(it);
      for (HWND c : children) stack.push_back(c);
    }
    if (items.empty()) {
      SetError(PMERR_INVALID_HWND);
      return FALSE;
    }
    LONG cx = root.xRight - root.xLeft, cy = root.yTop - root.yBottom;
    LONG margin = pageRes / 2;
    double roomX = double(pageSize.cx - 2 * margin), roomY = double(pageSize.cy - 2 * margin);
    double scale = double(pageRes) / screenRes;
    if (cx > 0 && cx * scale > roomX) scale = roomX / cx;
    if (cy > 0 && cy * scale > roomY) scale = roomY / cy;
    if (!(scale > 0)) scale = double(pageRes) / screenRes;  // a page smaller than its margins
    double left = margin, bottom = double(pageSize.cy - margin) - cy * scale;
    auto at = [&](double v) { return LONG(std::lround(v)); };
    for (const Item& it : items) {
      Redirect r;
      r.hwnd = it.hwnd;
      r.hdc = page;
      r.scale = scale;
      r.screen_res = screenRes;
      r.cx = it.rect.xRight - it.rect.xLeft;
      r.cy = it.rect.yTop - it.rect.yBottom;
      r.x = at(left + (it.rect.xLeft - root.xLeft) * scale);
      r.y = at(bottom + (it.rect.yBottom - root.yBottom) * scale);
      // What the window shows of itself within the printed window, on the page.
      RECTL c = it.clip;
      c.xLeft = std::max(c.xLeft, root.xLeft);
      c.yBottom = std::max(c.yBottom, root.yBottom);
      c.xRight = std::min(c.xRight, root.xRight);
      c.yTop = std::min(c.yTop, root.yTop);
      if (c.xRight <= c.xLeft || c.yTop <= c.yBottom) continue;
      r.clip = RECTL{at(left + (c.xLeft - root.xLeft) * scale),
                     at(bottom + (c.yBottom - root.yBottom) * scale),
                     at(left + (c.xRight - root.xLeft) * scale),
                     at(bottom + (c.yTop - root.yBottom) * scale)};
      // On the window's own thread, so its procedure runs where it always runs; the
      // redirection is that thread's alone, for this one message.
      RunOnWindowThread(it.hwnd, [&r] {
        const Redirect* saved = t_redirect;
        t_redirect = &r;
        WinSendMsg(r.hwnd, WM_PAINT, 0, 0);
        t_redirect = saved;
      });
    }
    return TRUE;
  });
}
