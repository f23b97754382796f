// Windows made and ended: the classes (the predefined controls and those a program
// registers), subclassing, creation, destruction (on the window's own thread, children
// first) and the relations between windows (parent, owner, ids, class names).
#include <algorithm>
#include <cstring>
#include <map>

#include "base/errors.h"
#include "pmwin/tree/tree.h"

using namespace pmwin;
using namespace pmwin::tree;

namespace pmwin {

// --- Classes ---

// The predefined classes are registered once, by the first call that needs a class; call_once makes
// two threads' first windows agree.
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


// Registering a class again replaces its procedure and style for windows made from then on; the
// predefined ones cannot be replaced, since the controls of every dialog depend on them. The bound
// on window words keeps a class from asking every window of it for an unreasonable allocation.
BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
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
  });
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
  return base::GuardedOr<PFNWP>(nullptr, [&]() -> PFNWP {
    LockedWindow w(T(), hwnd, kOwnOnly);
    if (!w) return nullptr;
    if (!pfnwp) {
      SetError(PMERR_INVALID_PARAMETERS);
      return nullptr;
    }
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
  });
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

// The record is made and linked under the tree's lock, and WM_CREATE runs after it is let go (a
// procedure may make children, or ask anything of the tree). A procedure that refuses WM_CREATE
// gets its window destroyed at once, WM_DESTROY included, so what it set up there is freed by the
// same code as always. The display hears of a top-level window before WM_CREATE, so a frame that
// sets its title or icon while it is made finds its native window there.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                     LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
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
      // Before WM_CREATE, so a control sets itself up with its font and colours.
      TakeCreatePresParams(w.get(), pPresParams);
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
    if (hwndParent == HWND_DESKTOP) {
      KeepInWorkArea(hwnd);
      NotifyTopLevel(hwnd);
    }
    InvalidateWhole(hwnd);
    return hwnd;
  });
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                        PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient, HMODULE hmod,
                        ULONG idResources, PHWND phwndClient) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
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
  });
}

namespace pmwin {

// The order matters: the focus and the active window let go of it first (without messages), so
// nothing names the window while it goes; then WM_DESTROY while the window and its children are all
// still whole; then the children, each on its own thread; and only then is the record unlinked and
// its slot freed. The driver and the input rules forget a frame outside the lock, since they take
// locks of their own.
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
    t.windows.ForEachLocked([hwnd](Window& o) {
      if (o.owner == hwnd) o.owner = 0;
    });
    if (top) SurfaceDestroyed(w);
    w->destroyed = true;
    FreeSlot(t, hwnd);
  }
  if (top) {
    Driver().DestroyNative(hwnd);
    ForgetInput(hwnd);
    MaybeGiveBackMemory();
  }
  // A modal loop of this dialog waiting for messages must see that the dialog went.
  if (dialog) WinPostMsg(0, WM_NULL, 0, 0);
  return true;
}

}  // namespace pmwin

// Another thread's window is ended on that thread (RunOnWindowThread waits for it), so its
// procedure never runs on two threads at once, not even for WM_DESTROY.
BOOL WinDestroyWindow(HWND hwnd) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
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
  });
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (ForeignWindows* f = ForeignFor(hwnd)) return f->IsWindow(hwnd) ? TRUE : FALSE;
    Tree& t = T();
    std::lock_guard<std::mutex> lock(t.m);
    return Find(t, hwnd) ? TRUE : FALSE;
  });
}

HWND WinQueryDesktopWindow(HAB, HDC) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
   return HWND_DESKTOP; 
  });
}
HWND WinQueryObjectWindow(HWND) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
   return HWND_OBJECT; 
  });
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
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
  });
}

// A window that moves to or from the desktop gains or loses its own memory device context: only
// top-level windows have a surface, their children paint into it.
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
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
  });
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    Tree& t = T();
    if (ForeignWindows* f = ForeignFor(hwnd)) {
      // Another program's window owned by one of ours: the display knows our frames only, so
      // it is given the owner's frame (0 when there is none, which it refuses).
      HWND owner = hwndNewOwner;
      if (owner & 0x80000000u) {
        std::lock_guard<std::mutex> lock(t.m);
        Window* w = Find(t, owner);
        Window* top = w ? TopLevelLocked(w, nullptr, nullptr) : nullptr;
        owner = top && top->parent == HWND_DESKTOP ? top->hwnd : 0x80000000u;
      }
      return f->SetOwner(hwnd, owner) ? TRUE : FALSE;
    }
    HWND ownerFrame = 0;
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
      ownerFrame = OwnerFrameLocked(w);
    }
    Driver().OwnerChanged(hwnd, ownerFrame);
    return TRUE;
  });
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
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
  });
}

// The predefined classes answer their "#n" names, which is how a program (and the companion) tells
// the controls apart.
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch) {
  return base::GuardedOr<LONG>(0, [&]() -> LONG {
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
  });
}
