// The window tree's own calls: the records behind handles (Lookup and the lock), the
// frames a lost display leaves, the windows of a queue and the next one to paint. The table
// and the tree's shared helpers are in tree.h; the calls on windows are in window_*.cpp, one
// subject a file.
#include <algorithm>
#include <cstring>
#include <map>

#include "pmwin/tree/tree.h"

using namespace pmwin;
using namespace pmwin::tree;

namespace pmwin {

std::mutex& TreeLock() { return T().m; }

// A shared reference, so the record outlives a destruction on another thread for as long as the
// caller reads it; its handle is dead by then (Find no longer answers it), which is what the caller
// checks before it acts.
std::shared_ptr<Window> Lookup(HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  return FindShared(t, hwnd);
}

// For callers outside the tree that hold TreeLock() already (the dialog manager, the input rules).
Window* LookupLocked(HWND hwnd) { return Find(T(), hwnd); }

bool IsFrameLocked(const Window& w) {
  return IsOurs(w.hwnd) && (w.classStyle & CS_FRAME) != 0;
}

// The frames a lost display showed keep working in memory (they paint, answer messages, save
// pictures); only what needs the display refuses, which DisplayLostFor tells the frame actions.
void MarkDisplayLost(const std::vector<HWND>& tops) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  for (HWND h : tops)
    if (Window* w = Find(t, h)) w->displayLost = true;
}

bool DisplayLostFor(HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  Window* w = Find(t, hwnd);
  LONG dx, dy;
  Window* top = w ? TopLevelLocked(w, &dx, &dy) : nullptr;
  return top && top->displayLost;
}

// The window a window lies in at the top (a child of the desktop, or of the object window), with
// the window's offset in it; null for other programs' windows. Only the desktop's children have a
// surface, which the callers check.
Window* TopLevelLocked(Window* w, LONG* dx, LONG* dy) {
  Tree& t = T();
  LONG x = 0, y = 0;
  while (w && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT) {
    if (!IsOurs(w->hwnd)) return nullptr;
    x += w->x;
    y += w->y;
    w = Find(t, w->parent);
  }
  if (!w || !IsOurs(w->hwnd)) return nullptr;
  if (dx) *dx = x;
  if (dy) *dy = y;
  return w;
}

// Every window of a queue, the object windows included, for the queue's end: a thread's windows go
// with its queue.
std::vector<HWND> WindowsOfQueue(const Queue* q) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  std::vector<HWND> out;
  std::vector<HWND> stack{HWND_OBJECT, HWND_DESKTOP};
  while (!stack.empty()) {
    Window* w = Find(t, stack.back());
    stack.pop_back();
    if (!w) continue;
    if (w->queue.get() == q) out.push_back(w->hwnd);
    for (HWND h : w->children) stack.push_back(h);
  }
  return out;
}

HWND NextToPaint(const Queue* q) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  // Parents before children, siblings from the bottom up; hidden windows wait until shown.
  std::vector<HWND> stack{HWND_DESKTOP};
  while (!stack.empty()) {
    Window* w = Find(t, stack.back());
    stack.pop_back();
    if (!w) continue;
    if (w->hwnd != HWND_DESKTOP && !(w->style & WS_VISIBLE)) continue;
    if (w->invalid && w->queue.get() == q) return w->hwnd;
    for (HWND h : w->children) stack.push_back(h);  // the topmost is pushed first, popped last
  }
  return 0;
}

}  // namespace pmwin
