// Clicks and keys a script asks for on one of its dialogs. They are made of the raw events a
// display driver would hand up and given to the layer's rules of input (input.cpp), so the
// dialog gets exactly the messages, and the script exactly the events, that the user's own
// click or key would give; with a display the X window is never involved.
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "os2ctl.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"
#include "tv/uithread.h"

namespace pmwin::ui {
namespace {

// A single click comes this long after the frame's last press on the display's clock, far
// beyond the double-click time, so it never pairs with a press before it; the events of one
// click (and the two of a double click) are a millisecond apart.
constexpr uint32_t kApart = 10000;

std::string ClassOf(HWND hwnd) {
  char cls[16] = "";
  if (WinQueryClassName(hwnd, LONG(sizeof cls), cls) <= 0) return "";
  return cls;
}

// Handles what was posted to the user-interface thread's windows, so the caller's next
// request (and its next event read) comes after them.
void Settle(HWND frame) {
  HAB hab = WinQueryAnchorBlock(frame);
  QMSG q;
  while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
}

// The dialog becomes the active window first, as the window manager makes it when the user
// clicks into it or types at it.
void Activate(HWND frame) {
  if (WinQueryActiveWindow(HWND_DESKTOP) != frame) {
    LayerEvents().FocusIn(frame);
    Settle(frame);
  }
}

bool Within(HWND top, HWND hwnd) {
  for (HWND h = hwnd; h && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT))
    if (h == top) return true;
  return false;
}

std::string Click1(HWND dlg, ULONG id, uint32_t item, Click how) {
  const std::string name = "control " + std::to_string(id);
  HWND control = WinWindowFromID(dlg, id);
  if (!control) return "the dialog has no control " + std::to_string(id);
  if (!WinIsWindowVisible(control)) return name + " is hidden";
  if (!WinIsWindowEnabled(control)) return name + " is disabled";
  std::string cls = ClassOf(control);
  if (cls == WC_STATIC) return name + " is a static text or frame, which takes no click";
  POINTL at;
  if (item != 0) {
    if (cls != WC_LISTBOX) return name + " is no list box: it has no items to click";
    LONG count = LONGFROMMR(WinSendMsg(control, LM_QUERYITEMCOUNT, 0, 0));
    if (count <= 0 || item > uint32_t(count))
      return "item " + std::to_string(item) + " is out of range: list box " + std::to_string(id) +
             " has " + std::to_string(count < 0 ? 0 : count) + " items";
    RECTL row{};
    if (!WinSendMsg(control, LM_TV_SHOWITEM, MPFROMLONG(LONG(item - 1)), MPFROMP(&row)))
      return "item " + std::to_string(item) + " of list box " + std::to_string(id) +
             " cannot be shown";
    at = POINTL{(row.xLeft + row.xRight) / 2, (row.yBottom + row.yTop) / 2};
  } else {
    RECTL rc;
    WinQueryWindowRect(control, &rc);
    at = POINTL{(rc.xLeft + rc.xRight) / 2, (rc.yBottom + rc.yTop) / 2};
  }
  WinMapWindowPoints(control, HWND_DESKTOP, &at, 1);
  if (!Within(control, PressTarget(dlg, at.x, at.y)))
    return name + " is covered there by another window";
  Activate(dlg);

  uint32_t held = how == Click::Ctrl    ? uint32_t(display::kModCtrl)
                  : how == Click::Shift ? uint32_t(display::kModShift)
                                        : 0u;
  uint32_t t = LastPressTime(dlg) + kApart;
  PointerEvent ev;
  ev.frame = dlg;
  ev.x = at.x;
  ev.y = at.y;
  ev.kind = PointerEvent::Motion;
  ev.modifiers = held;
  ev.time = t++;
  LayerEvents().Pointer(ev);
  ev.button = 1;
  for (int n = how == Click::Double ? 2 : 1; n > 0; --n) {
    ev.kind = PointerEvent::Press;
    ev.modifiers = held;
    ev.time = t++;
    LayerEvents().Pointer(ev);
    Settle(dlg);
    // Settling serves other threads' requests too, and one of them may have closed the
    // dialog: its input record must not be made again by a release for a frame gone.
    if (!IsDialog(dlg)) break;
    ev.kind = PointerEvent::Release;
    ev.modifiers = held | display::kModButton1;  // a release comes with its button still held
    ev.time = t++;
    LayerEvents().Pointer(ev);
    Settle(dlg);
    if (!IsDialog(dlg)) break;
  }
  return "";
}

// The X key symbol of a virtual key, as a keyboard would send it; 0 for one it has not.
uint32_t KeySymOf(uint16_t vk, uint16_t* held) {
  if (vk >= VK_F1 && vk <= VK_F24) return XKB_KEY_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACKSPACE: return XKB_KEY_BackSpace;
    case VK_TAB: return XKB_KEY_Tab;
    case VK_BACKTAB: *held |= KC_SHIFT; return XKB_KEY_ISO_Left_Tab;  // Shift and Tab
    case VK_NEWLINE: return XKB_KEY_Return;
    case VK_ENTER: return XKB_KEY_KP_Enter;
    case VK_ESC: return XKB_KEY_Escape;
    case VK_SPACE: return XKB_KEY_space;
    case VK_PAGEUP: return XKB_KEY_Page_Up;
    case VK_PAGEDOWN: return XKB_KEY_Page_Down;
    case VK_END: return XKB_KEY_End;
    case VK_HOME: return XKB_KEY_Home;
    case VK_LEFT: return XKB_KEY_Left;
    case VK_UP: return XKB_KEY_Up;
    case VK_RIGHT: return XKB_KEY_Right;
    case VK_DOWN: return XKB_KEY_Down;
    case VK_INSERT: return XKB_KEY_Insert;
    case VK_DELETE: return XKB_KEY_Delete;
    case VK_BREAK: return XKB_KEY_Break;
    case VK_PAUSE: return XKB_KEY_Pause;
    case VK_PRINTSCRN: return XKB_KEY_Print;
    default: return 0;
  }
}

std::string Type1(HWND dlg, const std::vector<Keystroke>& keys) {
  // Every key is checked before any is typed: a list with a bad key types nothing.
  for (const Keystroke& k : keys) {
    uint16_t held = k.held;
    if (!k.ch && !KeySymOf(k.vk, &held))
      return "virtual key " + std::to_string(k.vk) + " is on no keyboard";
  }
  Activate(dlg);
  for (const Keystroke& k : keys) {
    if (!IsDialog(dlg)) break;  // a key before closed it
    KeyEvent ev;
    ev.frame = dlg;
    uint16_t held = k.held;
    if (k.ch) {
      // Latin-1 characters are their own key symbols; the others are marked as Unicode.
      ev.keysym = (k.ch >= 0x20 && k.ch <= 0x7E) || (k.ch >= 0xA0 && k.ch <= 0xFF)
                      ? k.ch
                      : 0x01000000u | k.ch;
      ev.text = k.ch;
    } else {
      ev.keysym = KeySymOf(k.vk, &held);
      ev.text = k.vk == VK_SPACE ? ' ' : 0;
    }
    ev.modifiers = 0;
    if (held & KC_SHIFT) ev.modifiers |= display::kModShift;
    if (held & KC_CTRL) ev.modifiers |= display::kModCtrl;
    if (held & KC_ALT) ev.modifiers |= display::kModAlt;
    for (bool press : {true, false}) {
      ev.press = press;
      LayerEvents().Key(ev);
      Settle(dlg);
    }
  }
  return "";
}

}  // namespace

std::string ClickControl(HWND hwndDlg, ULONG id, uint32_t item, Click how) {
  if (!IsDialog(hwndDlg)) return "no dialog " + std::to_string(hwndDlg) + " is open";
  std::string answer;
  Run([&] { answer = IsDialog(hwndDlg) ? Click1(hwndDlg, id, item, how) : "the dialog is gone"; });
  return answer;
}

std::string TypeKeys(HWND hwndDlg, const std::vector<Keystroke>& keys) {
  if (!IsDialog(hwndDlg)) return "no dialog " + std::to_string(hwndDlg) + " is open";
  std::string answer;
  Run([&] { answer = IsDialog(hwndDlg) ? Type1(hwndDlg, keys) : "the dialog is gone"; });
  return answer;
}

}  // namespace pmwin::ui
