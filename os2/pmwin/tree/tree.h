// The window table and the tree, for the files of the window tree only (window*.cpp): the
// slots the handles name, the classes, the links between windows, and the helpers every
// part of the tree uses under its lock.
//
// Every window record lives in a slot of one table. A handle carries the slot and the
// slot's generation; the generation moves on when the window goes, and freed slots wait in
// a long line before they are used again, so a handle kept by a script after its window was
// destroyed stays invalid for a long time instead of naming a newer window.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/handles.h"
#include "os2ctl.h"
#include "os2gpi.h"
#include "pmwin/classes.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin::tree {

struct ClassRec {
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cbData = 0;
  bool predefined = false;
};

struct Tree {
  std::mutex m;
  // Our windows' handles: the top bit set (the tag 10 in the top two bits), a 10-bit
  // generation and a 20-bit slot. Used only under m.
  base::HandleTable<Window, base::HandleKind::kWindow, base::NoLock> windows;
  std::shared_ptr<Window> desktop;
  std::shared_ptr<Window> object;
  std::map<std::string, ClassRec> classes;
  HWND focus = 0;
  HWND active = 0;
  std::once_flag classesOnce;
};

inline Tree& T() {
  // Never destroyed: threads may still use windows while the process ends.
  static Tree* t = [] {
    auto* tree = new Tree;
    SIZEL size = Driver().DesktopSize();
    tree->desktop = std::make_shared<Window>();
    tree->desktop->hwnd = HWND_DESKTOP;
    tree->desktop->cls = WC_DESKTOP;
    tree->desktop->proc = WinDefWindowProc;
    tree->desktop->style = WS_VISIBLE;
    tree->desktop->cx = size.cx;
    tree->desktop->cy = size.cy;
    tree->object = std::make_shared<Window>();
    tree->object->hwnd = HWND_OBJECT;
    tree->object->cls = WC_DESKTOP;
    tree->object->proc = WinDefWindowProc;
    return tree;
  }();
  return *t;
}

inline bool IsOurs(HWND hwnd) { return (hwnd & 0x80000000u) != 0; }

inline Window* Find(Tree& t, HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return t.desktop.get();
  if (hwnd == HWND_OBJECT) return t.object.get();
  if (!IsOurs(hwnd)) return nullptr;
  Window* w = t.windows.Peek(hwnd);
  return w && !w->destroyed ? w : nullptr;
}

// The tree locked for one call, and the window a handle names in it. A handle that names
// none of them sets PMERR_INVALID_HWND, so each caller only answers its own failure value.
// kOwnOnly refuses the desktop and object windows too, for the calls that may not change them.
enum Which { kAnyWindow, kOwnOnly };
class LockedWindow {
 public:
  LockedWindow(Tree& t, HWND hwnd, Which which = kAnyWindow) : lock_(t.m), w_(Find(t, hwnd)) {
    if (w_ && which == kOwnOnly && !IsOurs(hwnd)) w_ = nullptr;
    if (!w_) SetError(PMERR_INVALID_HWND);
  }
  operator Window*() const { return w_; }
  Window* operator->() const { return w_; }

 private:
  std::lock_guard<std::mutex> lock_;
  Window* w_;
};

inline std::shared_ptr<Window> FindShared(Tree& t, HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return t.desktop;
  if (hwnd == HWND_OBJECT) return t.object;
  if (!Find(t, hwnd)) return nullptr;
  return t.windows.Get(hwnd);
}

// A handle for a new window (0 when a million are alive); its record learns it.
inline HWND NewSlot(Tree& t, std::shared_ptr<Window> w) {
  Window* raw = w.get();
  HWND hwnd = t.windows.Add(std::move(w));
  if (hwnd) raw->hwnd = hwnd;
  return hwnd;
}

// The window's handle ends: its generation moves on, and its slot waits in line.
inline void FreeSlot(Tree& t, HWND hwnd) { t.windows.Remove(hwnd); }

inline void Unlink(Tree& t, Window* w) {
  if (Window* p = Find(t, w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  }
}

// Puts w among its parent's children: behind a sibling, at the top or at the bottom.
inline void Link(Tree& t, Window* w, HWND behind) {
  Window* p = Find(t, w->parent);
  if (!p) return;
  auto& c = p->children;
  if (behind == HWND_BOTTOM) {
    c.push_back(w->hwnd);
    return;
  }
  auto it = std::find(c.begin(), c.end(), behind);
  if (behind != HWND_TOP && behind != 0 && it != c.end()) {
    c.insert(it + 1, w->hwnd);
    return;
  }
  c.insert(c.begin(), w->hwnd);
}

inline bool IsAncestor(Tree& t, HWND ancestor, HWND hwnd) {
  for (Window* w = Find(t, hwnd); w; w = Find(t, w->parent)) {
    if (w->hwnd == ancestor) return true;
    if (w->parent == 0) break;
  }
  return false;
}

// The window's place among its siblings, or -1.
inline long SiblingIndex(Tree& t, Window* w) {
  Window* p = Find(t, w->parent);
  if (!p) return -1;
  auto it = std::find(p->children.begin(), p->children.end(), w->hwnd);
  return it == p->children.end() ? -1 : static_cast<long>(it - p->children.begin());
}

inline bool VisibleChain(Tree& t, Window* w) {
  for (; w; w = Find(t, w->parent)) {
    if (w->hwnd == HWND_DESKTOP) return true;
    if (w->hwnd == HWND_OBJECT) return false;
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return false;
}

inline bool EnabledChain(Tree& t, Window* w) {
  for (; w && w->hwnd != HWND_DESKTOP && w->hwnd != HWND_OBJECT; w = Find(t, w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

inline RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
          std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
  if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) r = RECTL{0, 0, 0, 0};
  return r;
}

inline bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

// Marks the part r (window coordinates) of w and of its children invalid; collects the queues
// to wake once the tree lock is released.
inline void InvalidateLocked(Tree& t, Window* w, RECTL r, std::vector<std::shared_ptr<Queue>>* wake) {
  r = Intersect(r, RECTL{0, 0, w->cx, w->cy});
  if (Empty(r)) return;
  if (w->invalid) {
    w->update.xLeft = std::min(w->update.xLeft, r.xLeft);
    w->update.yBottom = std::min(w->update.yBottom, r.yBottom);
    w->update.xRight = std::max(w->update.xRight, r.xRight);
    w->update.yTop = std::max(w->update.yTop, r.yTop);
  } else {
    w->invalid = true;
    w->update = r;
  }
  if (w->queue) wake->push_back(w->queue);
  // Children are always repainted with their parent: a parent's paint covers them.
  for (HWND h : w->children) {
    Window* c = Find(t, h);
    if (!c) continue;
    RECTL cr{r.xLeft - c->x, r.yBottom - c->y, r.xRight - c->x, r.yTop - c->y};
    InvalidateLocked(t, c, cr, wake);
  }
}

inline void WakeAll(std::vector<std::shared_ptr<Queue>>& wake) {
  std::sort(wake.begin(), wake.end());
  wake.erase(std::unique(wake.begin(), wake.end()), wake.end());
  for (auto& q : wake) Wake(q);
}

// Tells the display which part of a top-level window is about to change (window
// coordinates of hwnd, taken to the top-level window's).
inline void TellDriver(HWND hwnd, RECTL r) {
  HWND top = 0;
  {
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    LONG dx = 0, dy = 0;
    Window* tw = w ? TopLevelLocked(w, &dx, &dy) : nullptr;
    if (!tw || tw->parent != HWND_DESKTOP) return;
    top = tw->hwnd;
    r = RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
  }
  Driver().Invalidate(top, r);
}

inline void InvalidateWhole(HWND hwnd) {
  Tree& t = T();
  std::vector<std::shared_ptr<Queue>> wake;
  RECTL r{};
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w) return;
    r = RECTL{0, 0, w->cx, w->cy};
    InvalidateLocked(t, w, r, &wake);
  }
  WakeAll(wake);
  TellDriver(hwnd, r);
}

// The top-level frame of w's owner, which the display shows the frame above; 0 for none.
inline HWND OwnerFrameLocked(const Window* w) {
  Window* o = LookupLocked(w->owner);
  Window* top = o ? TopLevelLocked(o, nullptr, nullptr) : nullptr;
  return top && top->parent == HWND_DESKTOP && top->hwnd != w->hwnd ? top->hwnd : 0;
}

inline void NotifyTopLevel(HWND hwnd) {
  Tree& t = T();
  RECTL r{};
  bool visible = false;
  HWND ownerFrame = 0;
  FrameState state = FrameState::Restored;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w || w->parent != HWND_DESKTOP) return;
    ownerFrame = OwnerFrameLocked(w);
    r = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
    visible = (w->style & WS_VISIBLE) != 0;
    if (w->style & WS_MINIMIZED) state = FrameState::Minimized;
    if (w->style & WS_MAXIMIZED) state = FrameState::Maximized;
  }
  Driver().SetRect(hwnd, r);
  Driver().SetState(hwnd, state);
  Driver().SetVisible(hwnd, visible, ownerFrame);
}

inline bool ValidWindow(HWND hwnd) { return LockedWindow(T(), hwnd) != nullptr; }

}  // namespace pmwin::tree
