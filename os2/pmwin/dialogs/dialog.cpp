// The dialog manager: dialogs from templates, the modal loop, dismissal and the default
// dialog procedure.
#include "pmwin/dialogs/dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "doscalls/interrupt.h"
#include "os2ctl.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin {
PFNWP ClassProcOf(HWND hwnd);
}  // namespace pmwin

namespace pmwin::dialogs {
namespace {
// A template's PRESPARAMS as the block WinCreateWindow takes; empty when there are none.
std::vector<uint8_t> PresParamsBlock(const std::vector<dlgtemplate::DlgPresParam>& pp) {
  std::vector<uint8_t> b;
  if (pp.empty()) return b;
  auto put = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(0);
  for (const dlgtemplate::DlgPresParam& p : pp) {
    put(p.id);
    put(uint32_t(p.value.size()));
    b.insert(b.end(), p.value.begin(), p.value.end());
  }
  uint32_t cb = uint32_t(b.size() - 4);
  std::memcpy(b.data(), &cb, sizeof cb);
  return b;
}

PVOID OrNull(std::vector<uint8_t>& v) { return v.empty() ? nullptr : v.data(); }

void SetDialogFlag(HWND hwnd) {
  std::lock_guard<std::mutex> lock(TreeLock());
  if (Window* w = LookupLocked(hwnd)) {
    w->dialog = true;
    w->dismissed = false;
  }
}
}  // namespace

LONG DialogUnitsToPels(int64_t units) {
  // kDialogUnit * quarters / 4 pels a unit: the pel is floor(v * unit + 1/2), in whole
  // numbers floor((v * kDialogUnit * quarters + 2) / 4), rounding down below zero too.
  int64_t n = units * kDialogUnit * ScaleQuarters() + 2;
  return LONG(n >= 0 ? n / 4 : -((-n + 3) / 4));
}

// The frame is made hidden and shown only at the end, so the first paint sees every control and the
// focus already placed. Controls go in at the bottom one after another, which leaves the first
// written on top: the order the tab keys walk. The dialog procedure is a subclass of the frame, so
// whatever it leaves the frame's own procedure answers (WinDefDlgProc passes it on).
HWND CreateDialogFromTemplate(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc,
                              const dlgtemplate::DlgTemplate& t, PVOID pCreateParams,
                              std::string* error) {
  if (hwndParent == 0) hwndParent = HWND_DESKTOP;
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = t.frameFlags ? t.frameFlags : FCF_DLGBORDER;
  // Edges map to pels, sizes are what lies between them (DialogUnitsToPels).
  auto at = [](int32_t v) { return DialogUnitsToPels(v); };
  auto span = [](int32_t v, int32_t size) {
    return DialogUnitsToPels(int64_t(v) + size) - DialogUnitsToPels(v);
  };
  std::vector<uint8_t> framePP = PresParamsBlock(t.presParams);
  HWND frame = WinCreateWindow(hwndParent, WC_FRAME, t.title.c_str(),
                               (t.style & ~WS_VISIBLE) | FS_DLGBORDER, at(t.x), at(t.y),
                               span(t.x, t.cx), span(t.y, t.cy), hwndOwner, HWND_TOP, t.id,
                               &fcd, OrNull(framePP));
  if (!frame) {
    if (error) *error = "line " + std::to_string(t.line) + ": the dialog window cannot be made";
    return 0;
  }
  SetDialogFlag(frame);
  WinSubclassWindow(frame, pfnDlgProc ? pfnDlgProc : WinDefDlgProc);
  HWND focus = 0;
  for (const dlgtemplate::DlgControl& c : t.controls) {
    std::vector<uint8_t> pp = PresParamsBlock(c.presParams);
    std::vector<uint8_t> data = c.ctlData;
    HWND h = WinCreateWindow(frame, c.cls.c_str(), c.text.c_str(), c.style, at(c.x), at(c.y),
                             span(c.x, c.cx), span(c.y, c.cy), frame, HWND_BOTTOM, c.id,
                             OrNull(data), OrNull(pp));
    if (!h) {
      if (error)
        *error = "line " + std::to_string(c.line) + ": a control of class " + c.cls +
                 " cannot be made";
      WinDestroyWindow(frame);
      return 0;
    }
    if (!focus && (c.style & WS_TABSTOP) && !(c.style & WS_DISABLED)) focus = h;
  }
  MRESULT took = WinSendMsg(frame, WM_INITDLG, MPFROMHWND(focus), MPFROMP(pCreateParams));
  if (!WinIsWindow(0, frame)) {
    if (error) *error = "line " + std::to_string(t.line) + ": the dialog closed itself at start";
    return 0;
  }
  if (t.style & WS_VISIBLE) WinShowWindow(frame, TRUE);
  if (!took && focus) WinSetFocus(HWND_DESKTOP, focus);
  return frame;
}

}  // namespace pmwin::dialogs

using namespace pmwin;
using namespace pmwin::dialogs;

// A template that is there but cannot be read is PMERR_INVALID_TEMPLATE, one that is not there
// PMERR_RESOURCE_NOT_FOUND: a program tells a damaged resource file from a wrong id.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  return base::GuardedOr<HWND>(0, [&]() -> HWND {
    dlgtemplate::DlgTemplate t;
    std::string error;
    APIRET rc = pmwin::dialogs::LoadDlgTemplate(hmod, idDlg, &t, &error);
    if (rc != 0) {
      SetError(rc == 13 /* ERROR_INVALID_DATA */ ? PMERR_INVALID_TEMPLATE
                                                  : PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
    HWND h = CreateDialogFromTemplate(hwndParent, hwndOwner, pfnDlgProc, t, pCreateParams, &error);
    if (!h) SetError(PMERR_INVALID_TEMPLATE);
    return h;
  });
}

// The modal loop runs on the dialog's own thread only (its messages arrive on that queue). Between
// messages it looks at the thread's interrupt and at the dialog's display, since a dialog nobody
// can answer any more must not hold its thread for ever: it is dismissed with DID_CANCEL, which is
// what a program already handles for a dialog closed by the user.
ULONG WinProcessDlg(HWND hwndDlg) {
  return base::GuardedOr<ULONG>(DID_ERROR, [&]() -> ULONG {
    auto w = Lookup(hwndDlg);
    if (!w || !w->dialog) {
      SetError(PMERR_INVALID_HWND);
      return DID_ERROR;
    }
    if (w->queue != CurrentQueue()) {
      SetError(PMERR_WRONG_THREAD);
      return DID_ERROR;
    }
    {
      // A dialog may be run again after it was dismissed.
      std::lock_guard<std::mutex> lock(TreeLock());
      w->dismissed = false;
    }
    if (!WinIsWindowVisible(hwndDlg)) WinShowWindow(hwndDlg, TRUE);
    HAB hab = WinInitialize(0);
    QMSG m;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(TreeLock());
        if (w->destroyed || w->dismissed) break;
      }
      Got got = GetMsgUnless(hab, &m, [hwndDlg] {
        os2::WatchHalts();
        return doscalls::InterruptPending() || DisplayLostFor(hwndDlg);
      });
      if (got == Got::Stopped) {
        // The thread is being ended or its program halted, or the dialog's display has gone:
        // nobody can answer the dialog now.
        WinDismissDlg(hwndDlg, DID_CANCEL);
        break;
      }
      if (got == Got::Quit) {
        // The program is ending: leave the quit for the loop outside.
        WinPostMsg(0, WM_QUIT, m.mp1, m.mp2);
        break;
      }
      WinDispatchMsg(hab, &m);
    }
    std::lock_guard<std::mutex> lock(TreeLock());
    return w->dismissed ? w->dlgResult : DID_ERROR;
  });
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
  return base::GuardedOr<ULONG>(DID_ERROR, [&]() -> ULONG {
    HWND h = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!h) return DID_ERROR;
    ULONG result = WinProcessDlg(h);
    WinDestroyWindow(h);
    return result;
  });
}

// Dismissing hides the dialog and leaves it to whoever made it to destroy it (WinDlgBox does): a
// program may read the dialog's controls after WinProcessDlg returns.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    {
      std::lock_guard<std::mutex> lock(TreeLock());
      Window* w = LookupLocked(hwndDlg);
      if (!w || !w->dialog) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
      }
      w->dismissed = true;
      w->dlgResult = usResult;
    }
    WinShowWindow(hwndDlg, FALSE);
    // Wakes a modal loop that waits for messages.
    WinPostMsg(hwndDlg, WM_NULL, 0, 0);
    return TRUE;
  });
}

namespace {

bool IsPushButton(HWND h) {
  char cls[16];
  if (WinQueryClassName(h, LONG(sizeof cls), cls) <= 0 || std::strcmp(cls, WC_BUTTON) != 0)
    return false;
  return (WinQueryWindowULong(h, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

bool Pressable(HWND h) { return WinIsWindowVisible(h) && WinIsWindowEnabled(h); }

// The dialog's windows below it, topmost (first in the template) first.
std::vector<HWND> Descendants(HWND dlg) {
  std::vector<HWND> all;
  std::lock_guard<std::mutex> lock(TreeLock());
  Window* d = LookupLocked(dlg);
  if (!d) return all;
  std::vector<Window*> todo{d};
  while (!todo.empty()) {
    Window* w = todo.back();
    todo.pop_back();
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
      if (Window* c = LookupLocked(*it)) todo.push_back(c);
    if (w != d) all.push_back(w->hwnd);
  }
  return all;
}

// The button Enter presses: the push button that has the focus, else the dialog's default
// one (BS_DEFAULT), else none.
HWND EnterButton(HWND dlg) {
  std::vector<HWND> inside = Descendants(dlg);
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (std::find(inside.begin(), inside.end(), focus) != inside.end() && IsPushButton(focus) &&
      Pressable(focus))
    return focus;
  for (HWND h : inside)
    if (IsPushButton(h) && (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT) && Pressable(h))
      return h;
  return 0;
}

}  // namespace

// A command dismisses with its id, so OK and Cancel work without a dialog procedure; a close
// becomes the Cancel command, posted so the dialog procedure sees it like a press of the button.
// The keys a control leaves to its dialog: Enter (Return or the keypad's) presses the focused
// push button or the default one, and Escape is the Cancel command.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return base::GuardedOr<MRESULT>(nullptr, [&]() -> MRESULT {
    switch (msg) {
      case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || (fs & (KC_CTRL | KC_ALT))) break;
        if (vk == VK_NEWLINE || vk == VK_ENTER) {
          if (HWND b = EnterButton(hwndDlg)) {
            WinSendMsg(b, BM_CLICK, MPFROMSHORT(TRUE), 0);
            return MRFROMLONG(TRUE);
          }
        } else if (vk == VK_ESC) {
          WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                     MPFROM2SHORT(CMDSRC_OTHER, TRUE));
          return MRFROMLONG(TRUE);
        }
        break;
      }
      case WM_INITDLG:
        return MRFROMLONG(FALSE);
      case WM_COMMAND:
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
      case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                   MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
      default:
        break;
    }
    PFNWP cls = ClassProcOf(hwndDlg);
    if (cls && cls != WinDefDlgProc) return cls(hwndDlg, msg, mp1, mp2);
    return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
  });
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return base::GuardedOr<MRESULT>(nullptr, [&]() -> MRESULT {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSendMsg(h, msg, mp1, mp2) : nullptr;
  });
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  return base::GuardedOr<ULONG>(0, [&]() -> ULONG {
    if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = 0;
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? static_cast<ULONG>(WinQueryWindowText(h, cchBufferMax, pchBuffer)) : 0;
  });
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSetWindowText(h, pszText) : FALSE;
  });
}

namespace pmwin {

// The tab stops are gathered under the tree's lock, and the focus set after it, since WinSetFocus
// sends messages. A focus outside the frame's stops starts the walk at the first (or, backwards,
// the last) stop.
void MoveTabFocus(HWND frame, bool backwards) {
  std::vector<HWND> stops;
  {
    std::lock_guard<std::mutex> lock(TreeLock());
    Window* f = LookupLocked(frame);
    if (!f) return;
    // Children are kept topmost first; a dialog's first control is the topmost. A hidden or
    // disabled window takes its children out of the order with it.
    std::vector<Window*> todo{f};
    while (!todo.empty()) {
      Window* w = todo.back();
      todo.pop_back();
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* c = LookupLocked(*it); c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED))
          todo.push_back(c);
      if (w != f && (w->style & WS_TABSTOP)) stops.push_back(w->hwnd);
    }
  }
  if (stops.empty()) return;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  auto it = std::find(stops.begin(), stops.end(), focus);
  size_t i;
  if (it == stops.end()) i = backwards ? stops.size() - 1 : 0;
  else if (backwards) i = (size_t(it - stops.begin()) + stops.size() - 1) % stops.size();
  else i = (size_t(it - stops.begin()) + 1) % stops.size();
  WinSetFocus(HWND_DESKTOP, stops[i]);
}

}  // namespace pmwin
