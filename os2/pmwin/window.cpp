// The window tree: handles, classes, creation and destruction, relations, texts, window
// words, positions and frame states, focus and invalid areas.
//
// Every window record lives in a slot of one table. A handle carries the slot and the
// slot's generation; the generation moves on when the window goes, and freed slots wait in
// a long line before they are used again, so a handle kept by a script after its window was
// destroyed stays invalid for a long time instead of naming a newer window.
#include <algorithm>
#include <cstring>
#include <map>

#include "os2ctl.h"
#include "os2gpi.h"
#include "pmwin/classes.h"
#include "pmwin/driver.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenMask = 0x7FF;
// Freed slots are used again only once this many others are waiting.
constexpr size_t kReuseDelay = 4096;

struct ClassRec {
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cbData = 0;
  bool predefined = false;
};

struct Slot {
  uint32_t gen = 1;
  std::shared_ptr<Window> w;
};

struct Tree {
  std::mutex m;
  std::vector<Slot> slots;
  std::deque<uint32_t> freeSlots;
  std::shared_ptr<Window> desktop;
  std::shared_ptr<Window> object;
  std::map<std::string, ClassRec> classes;
  HWND focus = 0;
  HWND active = 0;
  std::once_flag classesOnce;
};

Tree& T() {
  // Never destroyed: threads may still use windows while the process ends.
  static Tree* t = [] {
    // Graphics calls record their errors where WinGetLastError reads them.
    gpi::SetErrorHook(&SetError);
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

bool IsOurs(HWND hwnd) { return (hwnd & 0x80000000u) != 0; }

Window* Find(Tree& t, HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return t.desktop.get();
  if (hwnd == HWND_OBJECT) return t.object.get();
  if (!IsOurs(hwnd)) return nullptr;
  uint32_t slot = hwnd & kSlotMask;
  uint32_t gen = (hwnd >> kSlotBits) & kGenMask;
  if (slot >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot];
  if (s.gen != gen || !s.w || s.w->destroyed) return nullptr;
  return s.w.get();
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

std::shared_ptr<Window> FindShared(Tree& t, HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return t.desktop;
  if (hwnd == HWND_OBJECT) return t.object;
  if (!Find(t, hwnd)) return nullptr;
  return t.slots[hwnd & kSlotMask].w;
}

HWND NewSlot(Tree& t, std::shared_ptr<Window> w) {
  uint32_t slot;
  if (t.freeSlots.size() > kReuseDelay || (t.slots.size() > kSlotMask && !t.freeSlots.empty())) {
    slot = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else if (t.slots.size() <= kSlotMask) {
    slot = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  } else {
    return 0;
  }
  Slot& s = t.slots[slot];
  HWND hwnd = 0x80000000u | ((s.gen & kGenMask) << kSlotBits) | slot;
  w->hwnd = hwnd;
  s.w = std::move(w);
  return hwnd;
}

void FreeSlot(Tree& t, HWND hwnd) {
  uint32_t slot = hwnd & kSlotMask;
  Slot& s = t.slots[slot];
  s.w.reset();
  s.gen = (s.gen + 1) & kGenMask;
  if (s.gen == 0) s.gen = 1;
  t.freeSlots.push_back(slot);
}

void Unlink(Tree& t, Window* w) {
  if (Window* p = Find(t, w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  }
}

// Puts w among its parent's children: behind a sibling, at the top or at the bottom.
void Link(Tree& t, Window* w, HWND behind) {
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

bool IsAncestor(Tree& t, HWND ancestor, HWND hwnd) {
  for (Window* w = Find(t, hwnd); w; w = Find(t, w->parent)) {
    if (w->hwnd == ancestor) return true;
    if (w->parent == 0) break;
  }
  return false;
}

// The window's place among its siblings, or -1.
long SiblingIndex(Tree& t, Window* w) {
  Window* p = Find(t, w->parent);
  if (!p) return -1;
  auto it = std::find(p->children.begin(), p->children.end(), w->hwnd);
  return it == p->children.end() ? -1 : static_cast<long>(it - p->children.begin());
}

bool VisibleChain(Tree& t, Window* w) {
  for (; w; w = Find(t, w->parent)) {
    if (w->hwnd == HWND_DESKTOP) return true;
    if (w->hwnd == HWND_OBJECT) return false;
    if (!(w->style & WS_VISIBLE)) return false;
  }
  return false;
}

bool EnabledChain(Tree& t, Window* w) {
  for (; w && w->hwnd != HWND_DESKTOP && w->hwnd != HWND_OBJECT; w = Find(t, w->parent))
    if (w->style & WS_DISABLED) return false;
  return true;
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom),
          std::min(a.xRight, b.xRight), std::min(a.yTop, b.yTop)};
  if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) r = RECTL{0, 0, 0, 0};
  return r;
}

bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

// Marks the part r (window coordinates) of w and of its children invalid; collects the queues
// to wake once the tree lock is released.
void InvalidateLocked(Tree& t, Window* w, RECTL r, std::vector<std::shared_ptr<Queue>>* wake) {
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

void WakeAll(std::vector<std::shared_ptr<Queue>>& wake) {
  std::sort(wake.begin(), wake.end());
  wake.erase(std::unique(wake.begin(), wake.end()), wake.end());
  for (auto& q : wake) Wake(q);
}

// Tells the display which part of a top-level window is about to change (window
// coordinates of hwnd, taken to the top-level window's).
void TellDriver(HWND hwnd, RECTL r) {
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

void InvalidateWhole(HWND hwnd) {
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

void NotifyTopLevel(HWND hwnd) {
  Tree& t = T();
  RECTL r{};
  bool visible = false;
  FrameState state = FrameState::Restored;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w || w->parent != HWND_DESKTOP) return;
    r = RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy};
    visible = (w->style & WS_VISIBLE) != 0;
    if (w->style & WS_MINIMIZED) state = FrameState::Minimized;
    if (w->style & WS_MAXIMIZED) state = FrameState::Maximized;
  }
  Driver().SetRect(hwnd, r);
  Driver().SetState(hwnd, state);
  Driver().SetVisible(hwnd, visible);
}

bool ValidWindow(HWND hwnd) { return LockedWindow(T(), hwnd) != nullptr; }

}  // namespace

std::mutex& TreeLock() { return T().m; }

std::shared_ptr<Window> Lookup(HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  return FindShared(t, hwnd);
}

Window* LookupLocked(HWND hwnd) { return Find(T(), hwnd); }

bool IsFrameLocked(const Window& w) {
  return IsOurs(w.hwnd) && (w.classStyle & CS_FRAME) != 0;
}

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

// --- Classes ---

void EnsureClasses() {
  Tree& t = T();
  std::call_once(t.classesOnce, [&t] {
    struct {
      const char* name;
      PFNWP proc;
      ULONG style;
    } const table[] = {
        {WC_FRAME, FrameWndProc, CS_FRAME | CS_SIZEREDRAW},
        {WC_BUTTON, ButtonWndProc, CS_SIZEREDRAW},
        {WC_STATIC, StaticWndProc, CS_SIZEREDRAW},
        {WC_ENTRYFIELD, EntryFieldWndProc, CS_SIZEREDRAW},
        {WC_LISTBOX, ListBoxWndProc, CS_SIZEREDRAW},
        {WC_TITLEBAR, TitleBarWndProc, CS_SIZEREDRAW},
        {WC_SPINBUTTON, SpinButtonWndProc, CS_SIZEREDRAW},
    };
    std::lock_guard<std::mutex> lock(t.m);
    for (const auto& c : table) {
      ClassRec rec;
      rec.proc = c.proc;
      rec.style = c.style;
      rec.predefined = true;
      t.classes[c.name] = rec;
    }
  });
}

}  // namespace pmwin

using namespace pmwin;

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData) {
  EnsureClasses();
  if (!pszClassName || !*pszClassName || !pfnWndProc || cbWindowData > 65536) {
    SetError(PMERR_INVALID_PARAMETERS);
    return FALSE;
  }
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  auto it = t.classes.find(pszClassName);
  if (it != t.classes.end() && it->second.predefined) {
    SetError(PMERR_INVALID_PARAMETERS);
    return FALSE;
  }
  ClassRec& rec = t.classes[pszClassName];
  rec.proc = pfnWndProc;
  rec.style = flStyle;
  rec.cbData = cbWindowData;
  return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  LockedWindow w(T(), hwnd, kOwnOnly);
  if (!w) return nullptr;
  if (!pfnwp) {
    SetError(PMERR_INVALID_PARAMETERS);
    return nullptr;
  }
  PFNWP old = w->proc;
  w->proc = pfnwp;
  return old;
}

// The class procedure behind a window, whatever subclassing did (the dialog manager calls the
// frame class's own procedure for what a dialog procedure leaves).
namespace pmwin {
PFNWP ClassProcOf(HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  Window* w = Find(t, hwnd);
  if (!w) return nullptr;
  auto it = t.classes.find(w->cls);
  return it == t.classes.end() ? nullptr : it->second.proc;
}
}  // namespace pmwin

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                     LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
  EnsureClasses();
  std::shared_ptr<Queue> q = CurrentQueue();
  if (!q) {
    SetError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  if (!pszClass) {
    SetError(PMERR_INVALID_PARAMETERS);
    return 0;
  }
  if (hwndParent == 0) hwndParent = HWND_OBJECT;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  Tree& t = T();
  HWND hwnd = 0;
  PFNWP proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* parent = Find(t, hwndParent);
    if (!parent || (hwndOwner != 0 && !Find(t, hwndOwner))) {
      SetError(PMERR_INVALID_HWND);
      return 0;
    }
    auto it = t.classes.find(pszClass);
    if (it == t.classes.end()) {
      SetError(PMERR_CLASS_NOT_FOUND);
      return 0;
    }
    auto w = std::make_shared<Window>();
    w->cls = pszClass;
    w->proc = it->second.proc;
    w->classStyle = it->second.style;
    w->words.assign(it->second.cbData, 0);
    w->parent = hwndParent;
    w->owner = hwndOwner;
    w->id = id;
    w->style = flStyle;
    w->text = pszName ? pszName : "";
    w->x = x;
    w->y = y;
    w->cx = cx;
    w->cy = cy;
    w->queue = q;
    Window* raw = w.get();
    hwnd = NewSlot(t, std::move(w));
    if (!hwnd) {
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
    }
    Link(t, raw, hwndInsertBehind);
    if (hwndParent == HWND_DESKTOP) SurfaceCreated(raw);
    proc = raw->proc;
  }
  if (hwndParent == HWND_DESKTOP)
    Driver().CreateNative(hwnd, RECTL{x, y, x + cx, y + cy}, pszName ? pszName : "");
  CREATESTRUCT cs{pPresParams, pCtlData, id,  hwndInsertBehind, hwndOwner, cy, cx, y, x,
                  flStyle,     pszName,  pszClass, hwndParent};
  if (proc(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs)) != 0) {
    DestroyOnThisThread(hwnd);
    SetError(PMERR_INVALID_PARAMETERS);
    return 0;
  }
  if (hwndParent == HWND_DESKTOP) NotifyTopLevel(hwnd);
  InvalidateWhole(hwnd);
  return hwnd;
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                        PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient, HMODULE hmod,
                        ULONG idResources, PHWND phwndClient) {
  if (phwndClient) *phwndClient = 0;
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = pflCreateFlags ? *pflCreateFlags : 0;
  fcd.hmodResources = static_cast<USHORT>(hmod);
  fcd.idResources = static_cast<USHORT>(idResources);
  // The frame is shown once its client is there, so the first paint sees both.
  HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0,
                               0, 0, HWND_TOP, idResources, &fcd, nullptr);
  if (!frame) return 0;
  if (fcd.flCreateFlags & FCF_ACCELTABLE) {
    if (HACCEL h = WinLoadAccelTable(0, hmod, idResources)) WinSetAccelTable(0, h, frame);
  }
  if (pszClientClass && *pszClientClass) {
    HWND client = WinCreateWindow(frame, pszClientClass, nullptr, styleClient | WS_VISIBLE, 0,
                                  0, 0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (!client) {
      WinDestroyWindow(frame);
      return 0;
    }
    if (phwndClient) *phwndClient = client;
  }
  // Lets the frame lay out its controls and the client.
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(0), 0);
  if (flStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
  return frame;
}

namespace pmwin {

bool DestroyOnThisThread(HWND hwnd) {
  Tree& t = T();
  std::vector<HWND> children;
  bool lostFocus = false;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w || !IsOurs(hwnd)) return false;
    if (t.focus && IsAncestor(t, hwnd, t.focus)) {
      t.focus = 0;
      lostFocus = true;
    }
    if (t.active == hwnd) t.active = 0;
  }
  (void)lostFocus;
  CallProc(hwnd, WM_DESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (w) children = w->children;
  }
  for (HWND c : children) {
    auto cw = Lookup(c);
    if (!cw) continue;
    if (cw->queue == CurrentQueue())
      DestroyOnThisThread(c);
    else
      WinDestroyWindow(c);
  }
  bool top = false, dialog = false;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w) return true;
    top = w->parent == HWND_DESKTOP;
    dialog = w->dialog;
    // Children of another thread that did not go stay behind as object windows.
    for (HWND c : w->children) {
      if (Window* cw = Find(t, c)) {
        cw->parent = HWND_OBJECT;
        t.object->children.push_back(c);
      }
    }
    w->children.clear();
    Unlink(t, w);
    for (auto& s : t.slots)
      if (s.w && s.w->owner == hwnd) s.w->owner = 0;
    if (top) SurfaceDestroyed(w);
    w->destroyed = true;
    FreeSlot(t, hwnd);
  }
  if (top) {
    Driver().DestroyNative(hwnd);
    MaybeGiveBackMemory();
  }
  // A modal loop of this dialog waiting for messages must see that the dialog went.
  if (dialog) WinPostMsg(0, WM_NULL, 0, 0);
  return true;
}

}  // namespace pmwin

BOOL WinDestroyWindow(HWND hwnd) {
  auto w = Lookup(hwnd);
  if (!w || !IsOurs(hwnd)) {
    SetError(PMERR_INVALID_HWND);
    return FALSE;
  }
  bool ok = false;
  if (!RunOnWindowThread(hwnd, [&ok, hwnd] { ok = DestroyOnThisThread(hwnd); })) {
    SetError(PMERR_INVALID_HWND);
    return FALSE;
  }
  return ok ? TRUE : FALSE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  if (ForeignWindows* f = ForeignFor(hwnd)) return f->IsWindow(hwnd) ? TRUE : FALSE;
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  return Find(t, hwnd) ? TRUE : FALSE;
}

HWND WinQueryDesktopWindow(HAB, HDC) { return HWND_DESKTOP; }
HWND WinQueryObjectWindow(HWND) { return HWND_OBJECT; }

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  if (ForeignWindows* f = ForeignFor(hwnd)) return f->QueryWindow(hwnd, cmd);
  Tree& t = T();
  LockedWindow w(t, hwnd);
  if (!w) return 0;
  Window* p = Find(t, w->parent);
  switch (cmd) {
    case QW_NEXT:
    case QW_PREV: {
      if (!p) return 0;
      long i = SiblingIndex(t, w);
      long j = cmd == QW_NEXT ? i + 1 : i - 1;
      if (i < 0 || j < 0 || j >= static_cast<long>(p->children.size())) return 0;
      return p->children[j];
    }
    case QW_TOP:
      return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM:
      return w->children.empty() ? 0 : w->children.back();
    case QW_OWNER:
      return Find(t, w->owner) ? w->owner : 0;
    case QW_PARENT:
      return p ? w->parent : 0;
    case QW_NEXTTOP:
    case QW_PREVTOP: {
      // Main windows: the children of the desktop, taken round the list from the main
      // window that holds hwnd.
      Window* main = w;
      while (main && main->parent != HWND_DESKTOP) main = Find(t, main->parent);
      if (!main) return 0;
      auto& c = t.desktop->children;
      long n = static_cast<long>(c.size());
      long i = static_cast<long>(std::find(c.begin(), c.end(), main->hwnd) - c.begin());
      if (n < 2 || i >= n) return 0;
      long j = cmd == QW_NEXTTOP ? (i + 1) % n : (i + n - 1) % n;
      return c[j];
    }
    case QW_FRAMEOWNER: {
      // The owner, taken up its parents until it is a sibling of hwnd.
      for (Window* o = Find(t, w->owner); o; o = Find(t, o->parent)) {
        if (o->parent == w->parent) return o->hwnd;
        if (o->hwnd == HWND_DESKTOP || o->hwnd == HWND_OBJECT) break;
      }
      return 0;
    }
    default:
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
  }
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL) {
  if (hwndNewParent == 0) hwndNewParent = HWND_OBJECT;
  Tree& t = T();
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    Window* np = Find(t, hwndNewParent);
    if (!w || !np || !IsOurs(hwnd)) {
      SetError(PMERR_INVALID_HWND);
      return FALSE;
    }
    // A window cannot go under itself or its own descendants.
    if (IsAncestor(t, hwnd, hwndNewParent)) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    if (w->parent == hwndNewParent) return TRUE;
    bool wasTop = w->parent == HWND_DESKTOP;
    Unlink(t, w);
    w->parent = hwndNewParent;
    Link(t, w, HWND_TOP);
    if (wasTop && hwndNewParent != HWND_DESKTOP) SurfaceDestroyed(w);
    if (!wasTop && hwndNewParent == HWND_DESKTOP) SurfaceCreated(w);
  }
  InvalidateWhole(hwnd);
  return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  if (ForeignWindows* f = ForeignFor(hwnd)) return f->SetOwner(hwnd, hwndNewOwner) ? TRUE : FALSE;
  Tree& t = T();
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w || !IsOurs(hwnd) || (hwndNewOwner != 0 && !Find(t, hwndNewOwner))) {
      SetError(PMERR_INVALID_HWND);
      return FALSE;
    }
    if (hwndNewOwner == hwnd) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    w->owner = hwndNewOwner;
  }
  Driver().OwnerChanged(hwnd);
  return TRUE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  // Other programs' windows carry no ids: no child answers one.
  if (ForeignWindows* f = ForeignFor(hwndParent)) {
    if (!f->IsWindow(hwndParent)) SetError(PMERR_INVALID_HWND);
    return 0;
  }
  Tree& t = T();
  LockedWindow p(t, hwndParent);
  if (!p) return 0;
  for (HWND h : p->children)
    if (Window* c = Find(t, h); c && c->id == id) return h;
  return 0;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
  if (ForeignWindows* f = ForeignFor(hwnd)) {
    std::string name;
    if (!pch || cchMax <= 0 || !f->ClassName(hwnd, &name)) return 0;
    size_t n = std::min(name.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(pch, name.data(), n);
    pch[n] = 0;
    return static_cast<LONG>(n);
  }
  LockedWindow w(T(), hwnd);
  if (!w) return 0;
  if (!pch || cchMax <= 0) {
    SetError(PMERR_INVALID_PARAMETERS);
    return 0;
  }
  size_t n = std::min(w->cls.size(), static_cast<size_t>(cchMax - 1));
  std::memcpy(pch, w->cls.data(), n);
  pch[n] = 0;
  return static_cast<LONG>(n);
}

// --- Texts: through the window's procedure, so a control can answer its own ---

LONG WinQueryWindowTextLength(HWND hwnd) {
  if (ForeignWindows* f = ForeignFor(hwnd)) {
    std::string text;
    return f->Text(hwnd, &text) ? static_cast<LONG>(std::min<size_t>(text.size(), 0x7FFFFFFE)) : 0;
  }
  if (!ValidWindow(hwnd)) return 0;
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CCHTEXT;
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0);
  return static_cast<LONG>(wp.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
  if (!pchBuffer || cchBufferMax <= 0) return 0;
  pchBuffer[0] = 0;
  if (ForeignWindows* f = ForeignFor(hwnd)) {
    std::string text;
    if (!f->Text(hwnd, &text)) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    std::memcpy(pchBuffer, text.data(), n);
    pchBuffer[n] = 0;
    return static_cast<LONG>(strlen(pchBuffer));  // a text ends at its first zero, as ours do
  }
  if (!ValidWindow(hwnd)) return 0;
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.cchText = static_cast<ULONG>(cchBufferMax);
  wp.pszText = pchBuffer;
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0);
  pchBuffer[cchBufferMax - 1] = 0;
  return static_cast<LONG>(strlen(pchBuffer));
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  if (!ValidWindow(hwnd)) return FALSE;
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  std::string copy = pszText ? pszText : "";
  wp.cchText = static_cast<ULONG>(copy.size());
  wp.pszText = copy.data();
  return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0) ? TRUE : FALSE;
}

namespace pmwin {
// The default handling of the window-parameter messages: the text the record keeps.
MRESULT DefWindowParams(HWND hwnd, ULONG msg, PWNDPARAMS wp) {
  if (!wp) return 0;
  Tree& t = T();
  bool titleChanged = false;
  std::string title;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w) return 0;
    if (msg == WM_QUERYWINDOWPARAMS) {
      if (wp->fsStatus & WPM_TEXT) {
        if (wp->pszText && wp->cchText > 0) {
          size_t n = std::min(w->text.size(), static_cast<size_t>(wp->cchText - 1));
          std::memcpy(wp->pszText, w->text.data(), n);
          wp->pszText[n] = 0;
          wp->cchText = static_cast<ULONG>(n);
        }
        wp->fsStatus &= ~WPM_TEXT;
      }
      if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = static_cast<ULONG>(w->text.size());
        wp->fsStatus &= ~WPM_CCHTEXT;
      }
      if (wp->fsStatus & WPM_CBCTLDATA) {
        wp->cbCtlData = 0;
        wp->fsStatus &= ~WPM_CBCTLDATA;
      }
      if (wp->fsStatus & WPM_CBPRESPARAMS) {
        wp->cbPresParams = 0;
        wp->fsStatus &= ~WPM_CBPRESPARAMS;
      }
      return MRFROMLONG(TRUE);
    }
    if (wp->fsStatus & WPM_TEXT) {
      w->text.assign(wp->pszText ? wp->pszText : "",
                     wp->pszText ? std::min<size_t>(wp->cchText, strlen(wp->pszText)) : 0);
      titleChanged = w->parent == HWND_DESKTOP;
      title = w->text;
    }
  }
  if (titleChanged) Driver().SetTitle(hwnd, title);
  if (wp->fsStatus & WPM_TEXT) InvalidateWhole(hwnd);
  return MRFROMLONG(TRUE);
}
}  // namespace pmwin

// --- Window words ---

namespace {
// Reads or writes `size` bytes at a non-negative offset of the window's words.
bool WordAccess(HWND hwnd, LONG index, void* data, size_t size, bool write) {
  LockedWindow w(T(), hwnd);
  if (!w) return false;
  if (index < 0 || static_cast<size_t>(index) + size > w->words.size()) {
    SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  if (write)
    std::memcpy(w->words.data() + index, data, size);
  else
    std::memcpy(data, w->words.data() + index, size);
  return true;
}

// The reserved words (negative indexes) as 32-bit values; false when index names none.
bool ReservedGet(Window* w, LONG index, ULONG* v) {
  switch (index) {
    case QWS_ID: *v = w->id; return true;
    case QWL_STYLE: *v = w->style; return true;
    case QWL_HMQ: *v = w->queue ? w->queue->hmq : 0; return true;
    default: return false;
  }
}
}  // namespace

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  if (index < 0) {
    LockedWindow w(T(), hwnd);
    ULONG v = 0;
    if (w && !ReservedGet(w, index, &v)) SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    return v;
  }
  uint32_t v = 0;
  WordAccess(hwnd, index, &v, sizeof v, false);
  return v;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  if (index < 0) return WinSetWindowBits(hwnd, index, ul, 0xFFFFFFFFu);
  uint32_t v = static_cast<uint32_t>(ul);
  return WordAccess(hwnd, index, &v, sizeof v, true) ? TRUE : FALSE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  if (index < 0) return static_cast<USHORT>(WinQueryWindowULong(hwnd, index));
  uint16_t v = 0;
  WordAccess(hwnd, index, &v, sizeof v, false);
  return v;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
  if (index == QWS_ID) {
    LockedWindow w(T(), hwnd, kOwnOnly);
    if (!w) return FALSE;
    w->id = us;
    return TRUE;
  }
  if (index < 0) return WinSetWindowBits(hwnd, index, us, 0xFFFFu);
  uint16_t v = us;
  return WordAccess(hwnd, index, &v, sizeof v, true) ? TRUE : FALSE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  if (index < 0) {
    LockedWindow w(T(), hwnd);
    if (!w) return nullptr;
    if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->proc);
    if (index == QWP_CTLDATA) return w->ctlData;
    SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    return nullptr;
  }
  PVOID p = nullptr;
  WordAccess(hwnd, index, &p, sizeof p, false);
  return p;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  if (index < 0) {
    LockedWindow w(T(), hwnd, kOwnOnly);
    if (!w) return FALSE;
    if (index == QWP_PFNWP && p) {
      w->proc = reinterpret_cast<PFNWP>(p);
      return TRUE;
    }
    if (index == QWP_CTLDATA) {
      w->ctlData = p;
      return TRUE;
    }
    SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  return WordAccess(hwnd, index, &p, sizeof p, true) ? TRUE : FALSE;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  bool shownNow = false, hiddenNow = false;
  {
    LockedWindow w(T(), hwnd, kOwnOnly);
    if (!w) return FALSE;
    uint32_t mask = static_cast<uint32_t>(flMask), data = static_cast<uint32_t>(flData);
    if (index == QWL_STYLE) {
      uint32_t before = static_cast<uint32_t>(w->style);
      uint32_t after = (before & ~mask) | (data & mask);
      w->style = after;
      shownNow = !(before & WS_VISIBLE) && (after & WS_VISIBLE);
      hiddenNow = (before & WS_VISIBLE) && !(after & WS_VISIBLE);
    } else if (index >= 0 && static_cast<size_t>(index) + 4 <= w->words.size()) {
      uint32_t v;
      std::memcpy(&v, w->words.data() + index, 4);
      v = (v & ~mask) | (data & mask);
      std::memcpy(w->words.data() + index, &v, 4);
      return TRUE;
    } else {
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return FALSE;
    }
  }
  if (shownNow) InvalidateWhole(hwnd);
  if (shownNow || hiddenNow) NotifyTopLevel(hwnd);
  return TRUE;
}

// --- Positions and frame states ---

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG fl) {
  if (ForeignWindows* f = ForeignFor(hwnd)) return f->SetPos(hwnd, x, y, cx, cy, fl) ? TRUE : FALSE;
  const ULONG states = SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE;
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
    if (parent == HWND_DESKTOP) {
      NotifyTopLevel(hwnd);
      InvalidateWhole(hwnd);
    } else {
      InvalidateWhole(parent);
    }
  }
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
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
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
  if (!prcl) return FALSE;
  *prcl = RECTL{0, 0, 0, 0};
  LockedWindow w(T(), hwnd);
  if (!w) return FALSE;
  *prcl = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  Window* w = Find(t, hwnd);
  return w && VisibleChain(t, w) ? TRUE : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
  if (!WinSetWindowBits(hwnd, QWL_STYLE, fEnable ? 0 : WS_DISABLED, WS_DISABLED)) return FALSE;
  WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? TRUE : FALSE), 0);
  InvalidateWhole(hwnd);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  Window* w = Find(t, hwnd);
  return w && EnabledChain(t, w) ? TRUE : FALSE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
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
}

// --- Invalid areas ---

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL) {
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
}

BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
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
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
  LockedWindow w(T(), hwnd);
  if (prcl) *prcl = RECTL{0, 0, 0, 0};
  if (!w) return FALSE;
  if (!w->invalid) return FALSE;
  if (prcl) *prcl = w->update;
  return TRUE;
}

// --- Focus and the active window ---

BOOL WinSetFocus(HWND, HWND hwndNewFocus) {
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
}

HWND WinQueryFocus(HWND) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  return Find(t, t.focus) ? t.focus : 0;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  Window* w = Find(t, hwnd);
  if (!w || w->parent != HWND_DESKTOP) {
    SetError(PMERR_INVALID_HWND);
    return FALSE;
  }
  t.active = hwnd;
  return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
  Tree& t = T();
  std::lock_guard<std::mutex> lock(t.m);
  return Find(t, t.active) ? t.active : 0;
}
