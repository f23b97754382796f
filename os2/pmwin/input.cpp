// The rules of input: what the raw events of a display driver (or a test without one) mean
// to the window tree. A driver hands up pointer events at desktop points and keys by their
// key symbol; here they become the messages windows get:
//
// - A button press goes to the deepest shown window under the pointer, which then holds the
//   pointer (capture) until the next press: its release and the moves with the button down go
//   to it, in its own coordinates, wherever the pointer is.
// - The pointer's button messages carry the Shift, Ctrl and Alt keys held (KC_SHIFT, KC_CTRL,
//   KC_ALT) in the high word of their second parameter (the list box extends or toggles its
//   selection by them).
// - A second press on the same window within 400 ms (the display's own clock, so a backlog
//   of events does not turn two clicks into a double click) and 4 pels is WM_BUTTON1DBLCLK.
// - The wheel (buttons 4 and 5) is WM_TV_WHEEL to the window under the pointer, three rows
//   a notch; a window that does not use it passes it to its parent (the list box scrolls).
// - Tab and back tab move the focus among the frame's tab stops (dialog.cpp); every other key
//   is WM_CHAR to the focus window when it lies in the frame, else to the frame.
// - The frame getting the keyboard becomes the active window, its first tab stop taking the
//   focus unless a window of it has the focus already.
//
// Everything is posted to the windows' own queues, so window procedures run on their threads
// in the order the display sent the events.
#include <cstdlib>
#include <map>
#include <mutex>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "os2ctl.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

constexpr uint32_t kDoubleClickMs = 400;
constexpr LONG kDoubleClickPels = 4;
constexpr LONG kWheelRows = 3;

// What the pointer did last in one frame.
struct FrameInput {
  HWND capture = 0;  // the window that took the last press
  bool clicked = false;  // a press that a second one may make a double click
  uint32_t clickTime = 0;
  LONG clickX = 0, clickY = 0;
};

std::mutex g_inputLock;
std::map<HWND, FrameInput>& Inputs() {
  static auto* inputs = new std::map<HWND, FrameInput>;  // lives to the end, like the tree
  return *inputs;
}

// The deepest shown child of top at (x, y) in top's coordinates (lower left origin), with the
// point in that child's coordinates; 0 when top is gone.
HWND ChildAt(HWND top, LONG x, LONG y, LONG* cx, LONG* cy) {
  std::lock_guard<std::mutex> lock(TreeLock());
  Window* w = LookupLocked(top);
  if (!w) return 0;
  for (;;) {
    Window* hit = nullptr;
    for (HWND h : w->children) {  // the topmost first
      Window* c = LookupLocked(h);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      if (x >= c->x && x < c->x + c->cx && y >= c->y && y < c->y + c->cy) {
        hit = c;
        break;
      }
    }
    if (!hit) break;
    x -= hit->x;
    y -= hit->y;
    w = hit;
  }
  *cx = x;
  *cy = y;
  return w->hwnd;
}

// Whether hwnd is top or lies below it.
bool Within(HWND top, HWND hwnd) {
  std::lock_guard<std::mutex> lock(TreeLock());
  for (Window* w = LookupLocked(hwnd); w; w = LookupLocked(w->parent)) {
    if (w->hwnd == top) return true;
    if (w->hwnd == HWND_DESKTOP || w->hwnd == HWND_OBJECT) break;
  }
  return false;
}

// Keys the layer names, from X key symbols (the contract's names for keys).
USHORT VirtualKey(uint32_t sym) {
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return USHORT(VK_F1 + (sym - XKB_KEY_F1));
  switch (sym) {
    case XKB_KEY_BackSpace: return VK_BACKSPACE;
    case XKB_KEY_Tab: return VK_TAB;
    case XKB_KEY_ISO_Left_Tab: return VK_BACKTAB;
    case XKB_KEY_Return: return VK_NEWLINE;
    case XKB_KEY_KP_Enter: return VK_ENTER;
    case XKB_KEY_Shift_L: case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L: case XKB_KEY_Control_R: return VK_CTRL;
    case XKB_KEY_Alt_L: case XKB_KEY_Alt_R: case XKB_KEY_Meta_L: case XKB_KEY_Meta_R:
      return VK_ALT;
    case XKB_KEY_ISO_Level3_Shift: return VK_ALTGRAF;
    case XKB_KEY_Pause: return VK_PAUSE;
    case XKB_KEY_Caps_Lock: return VK_CAPSLOCK;
    case XKB_KEY_Escape: return VK_ESC;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_Page_Up: case XKB_KEY_KP_Page_Up: return VK_PAGEUP;
    case XKB_KEY_Page_Down: case XKB_KEY_KP_Page_Down: return VK_PAGEDOWN;
    case XKB_KEY_End: case XKB_KEY_KP_End: return VK_END;
    case XKB_KEY_Home: case XKB_KEY_KP_Home: return VK_HOME;
    case XKB_KEY_Left: case XKB_KEY_KP_Left: return VK_LEFT;
    case XKB_KEY_Up: case XKB_KEY_KP_Up: return VK_UP;
    case XKB_KEY_Right: case XKB_KEY_KP_Right: return VK_RIGHT;
    case XKB_KEY_Down: case XKB_KEY_KP_Down: return VK_DOWN;
    case XKB_KEY_Print: return VK_PRINTSCRN;
    case XKB_KEY_Insert: case XKB_KEY_KP_Insert: return VK_INSERT;
    case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return VK_DELETE;
    case XKB_KEY_Scroll_Lock: return VK_SCRLLOCK;
    case XKB_KEY_Num_Lock: return VK_NUMLOCK;
    case XKB_KEY_Sys_Req: return VK_SYSRQ;
    case XKB_KEY_Break: return VK_BREAK;
    default: return 0;
  }
}


// The KC_* flags of the modifier keys held, for the button messages.
USHORT HeldKeys(uint32_t modifiers) {
  USHORT fs = 0;
  if (modifiers & display::kModShift) fs |= KC_SHIFT;
  if (modifiers & display::kModCtrl) fs |= KC_CTRL;
  if (modifiers & display::kModAlt) fs |= KC_ALT;
  return fs;
}

// Everything here is posted, never sent: the events come on the driver's thread, which must not
// wait for a window procedure (a procedure that asks the display something would wait for that same
// thread).
class Layer final : public DriverEvents {
 public:
  void Pointer(const PointerEvent& ev) override {
    // The point in the frame's coordinates, as the layer placed the frame.
    POINTL at{ev.x, ev.y};
    if (!WinMapWindowPoints(HWND_DESKTOP, ev.frame, &at, 1)) return;
    LONG cx = 0, cy = 0;
    if (ev.kind == PointerEvent::Press && (ev.button == 4 || ev.button == 5)) {
      HWND target = ChildAt(ev.frame, at.x, at.y, &cx, &cy);
      if (target)
        WinPostMsg(target, WM_TV_WHEEL, MPFROMLONG(ev.button == 4 ? -kWheelRows : kWheelRows), 0);
      return;
    }
    if (ev.kind == PointerEvent::Motion) {
      Move(ev, at);
      return;
    }
    if (ev.button != 1) return;
    if (ev.kind == PointerEvent::Press) {
      HWND target = ChildAt(ev.frame, at.x, at.y, &cx, &cy);
      if (!target) return;
      bool dbl;
      {
        std::lock_guard<std::mutex> lock(g_inputLock);
        FrameInput& in = Inputs()[ev.frame];
        dbl = in.clicked && ev.time - in.clickTime < kDoubleClickMs &&
              std::abs(at.x - in.clickX) < kDoubleClickPels &&
              std::abs(at.y - in.clickY) < kDoubleClickPels && target == in.capture;
        // A double click ends the pair: a third press starts afresh.
        in.clicked = !dbl;
        in.clickTime = ev.time;
        in.clickX = at.x;
        in.clickY = at.y;
        in.capture = target;
      }
      WinPostMsg(target, dbl ? WM_BUTTON1DBLCLK : WM_BUTTON1DOWN, MPFROM2SHORT(cx, cy),
                 MPFROM2SHORT(0, HeldKeys(ev.modifiers)));
      return;
    }
    HWND target = CaptureOf(ev.frame);
    if (!target) return;
    // The release goes to the window that took the press, in its own coordinates.
    WinMapWindowPoints(ev.frame, target, &at, 1);
    WinPostMsg(target, WM_BUTTON1UP, MPFROM2SHORT(at.x, at.y),
               MPFROM2SHORT(0, HeldKeys(ev.modifiers)));
  }

  // A character is what the key typed, when it is one a USHORT holds and no control character
  // (those keys come as virtual keys). Each event is one key stroke: the repeat count is 1, and a
  // held key arrives as many presses. Tab with Ctrl or Alt is left to the program.
  void Key(const KeyEvent& ev) override {
    USHORT fs = 0, ch = 0, vk = VirtualKey(ev.keysym);
    if (vk) fs |= KC_VIRTUALKEY;
    if (ev.text >= 0x20 && ev.text != 0x7F && ev.text <= 0xFFFF) {
      fs |= KC_CHAR;
      ch = USHORT(ev.text);
    }
    if (ev.modifiers & display::kModShift) fs |= KC_SHIFT;
    if (ev.modifiers & display::kModCtrl) fs |= KC_CTRL;
    if (ev.modifiers & display::kModAlt) fs |= KC_ALT;
    if (!ev.press) fs |= KC_KEYUP;
    fs |= KC_SCANCODE;
    if (ev.press && (vk == VK_TAB || vk == VK_BACKTAB) && !(fs & (KC_CTRL | KC_ALT))) {
      MoveTabFocus(ev.frame, vk == VK_BACKTAB || (fs & KC_SHIFT));
      return;
    }
    HWND target = WinQueryFocus(HWND_DESKTOP);
    if (!target || !Within(ev.frame, target)) target = ev.frame;
    uint32_t mp1 = uint32_t(fs) | (1u << 16) | (uint32_t(ev.scancode) << 24);
    WinPostMsg(target, WM_CHAR, MPFROMLONG(mp1), MPFROM2SHORT(ch, vk));
  }

  void Configure(HWND frame, LONG cx, LONG cy) override {
    // The window manager or the user gave the frame a new size: it is laid out again (unless
    // it is minimized, when the layer keeps the size it will come back to) and repainted. Its
    // top left corner stays where it is on the screen, as the display keeps it.
    SWP swp;
    FollowDisplay following;
    if (WinQueryWindowPos(frame, &swp) && !(swp.fl & SWP_MINIMIZE) && (swp.cx != cx || swp.cy != cy))
      WinSetWindowPos(frame, 0, swp.x, swp.y + swp.cy - cy, cx, cy, SWP_MOVE | SWP_SIZE);
    WinInvalidateRect(frame, nullptr, TRUE);
  }

  void Moved(HWND frame, LONG x, LONG y) override {
    // Where the user or the window manager put the frame is where it is, even partly off
    // the screen.
    SWP swp;
    FollowDisplay following;
    if (WinQueryWindowPos(frame, &swp) && !(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) &&
        (swp.x != x || swp.y != y))
      WinSetWindowPos(frame, 0, x, y, 0, 0, SWP_MOVE);
  }

  void Decorated(HWND frame, const display::Insets& insets) override {
    display::Insets copy = insets;
    WinSendMsg(frame, WM_TV_DECORATED, MPFROMP(&copy), 0);
  }

  void Expose(HWND frame, const RECTL* rect) override {
    RECTL r{};
    if (rect) r = *rect;
    WinInvalidateRect(frame, rect ? &r : nullptr, TRUE);
  }

  void Close(HWND frame) override { WinPostMsg(frame, WM_CLOSE, 0, 0); }

  // A frame that comes forward with no focus inside it gives it to its first tab stop, so typing
  // goes somewhere at once.
  void FocusIn(HWND frame) override {
    WinSetActiveWindow(HWND_DESKTOP, frame);
    if (!Within(frame, WinQueryFocus(HWND_DESKTOP))) MoveTabFocus(frame, false);
  }

  void FocusOut(HWND frame) override {
    // A click after the frame comes back is a click of its own, never the second of a pair.
    std::lock_guard<std::mutex> lock(g_inputLock);
    auto it = Inputs().find(frame);
    if (it != Inputs().end()) it->second.clicked = false;
  }

  void StateChanged(HWND frame, FrameState state) override {
    // The driver has taken the state as known first, so this does not go back to the window
    // manager as a request.
    ULONG fl = state == FrameState::Minimized   ? SWP_MINIMIZE
               : state == FrameState::Maximized ? SWP_MAXIMIZE
                                                : SWP_RESTORE;
    WinSetWindowPos(frame, 0, 0, 0, 0, 0, fl);
  }

  void Lost(const std::function<std::vector<HWND>()>& shown) override { GoHeadless(shown); }

 private:
  static HWND CaptureOf(HWND frame) {
    std::lock_guard<std::mutex> lock(g_inputLock);
    auto it = Inputs().find(frame);
    return it == Inputs().end() ? 0 : it->second.capture;
  }

  // A move goes to the window under the pointer, or, while the button is down, to the one
  // that took the press, marked as a drag so that it can follow the pointer (the list box
  // selects the row under it).
  static void Move(const PointerEvent& ev, POINTL at) {
    HWND capture = (ev.modifiers & display::kModButton1) ? CaptureOf(ev.frame) : 0;
    HWND target = capture;
    if (!target) {
      LONG cx, cy;
      target = ChildAt(ev.frame, at.x, at.y, &cx, &cy);
      if (!target) return;
    }
    WinMapWindowPoints(ev.frame, target, &at, 1);
    WinPostMsg(target, WM_MOUSEMOVE, MPFROM2SHORT(at.x, at.y),
               MPFROM2SHORT(0, capture ? kMoveDragging : 0));
  }
};

}  // namespace

DriverEvents& LayerEvents() {
  static auto* layer = new Layer;  // drivers keep it to the end of the process
  return *layer;
}

uint32_t LastPressTime(HWND frame) {
  std::lock_guard<std::mutex> lock(g_inputLock);
  auto it = Inputs().find(frame);
  return it == Inputs().end() ? 0 : it->second.clickTime;
}

HWND PressTarget(HWND frame, LONG x, LONG y) {
  POINTL at{x, y};
  if (!WinMapWindowPoints(HWND_DESKTOP, frame, &at, 1)) return 0;
  LONG cx, cy;
  return ChildAt(frame, at.x, at.y, &cx, &cy);
}

void ForgetInput(HWND frame) {
  std::lock_guard<std::mutex> lock(g_inputLock);
  Inputs().erase(frame);
}

}  // namespace pmwin
