// The window layer's side of the display: the driver in use, and the layer's answers to what
// a driver hands up (input.cpp). The contract itself is display/driver.h.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "display/driver.h"
#include "os2win.h"

namespace pmwin {

using display::DisplayDriver;
using display::DriverEvents;
using display::ForeignWindows;
using display::FrameState;
using display::KeyEvent;
using display::PointerEvent;
using display::SwitchItem;

// The wheel, to the window under the pointer: mp1 the rows to scroll (negative: up). A window
// that does not use it passes it to its parent (WinDefWindowProc). A message of the layer's
// own, outside the old platform's numbers and outside the private range (which window
// procedures never see).
constexpr ULONG WM_TV_WHEEL = 0x0EF0;
// A frame's decoration on the display has new insets: mp1 the display::Insets (sent); mp1 0
// (posted when the display is lost): the frame is decorated no more. A message of the
// layer's own, as WM_TV_WHEEL.
constexpr ULONG WM_TV_DECORATED = 0x0EF1;
// The list box's row of an item, scrolled into view first as the scroll bar would: mp1 the
// item's index, mp2 a RECTL the row is written to (the list box's coordinates). FALSE for no
// such item. The layer's own too, for clicks a script asks for on an item.
constexpr ULONG LM_TV_SHOWITEM = 0x0EF2;
// WM_MOUSEMOVE's mp2 high word: the move is a drag of the window that took the press.
constexpr USHORT kMoveDragging = 0x8000;

// The driver in use (the X11 one when a display answers at first use, else the headless one).
DisplayDriver& Driver();
// Replaces the driver; windows made before keep no native window on the new one.
void SelectDriver(std::unique_ptr<DisplayDriver> driver);

// The display's scale, from the driver's resolution: its pels an inch over 96, to the nearest
// quarter, from 1 to 8 (a display of fewer pels an inch is not made smaller, and one that
// claims thousands gets no pictures beyond reason). Counted in quarters: 4 is 1, without a
// display always. Quarters keep a display that is nearly 96 (the 100 that X servers often
// report) at exactly the look it has without one.
int ScaleQuarters();
// The pels an inch windows paint at, 24 a quarter (96, 120, 144, ..., 192): fonts are sized
// by it, so a 9-point font is 12 pels high at a scale of 1 and 24 at 2.
LONG PaintResolution();
// A distance of the look at scale 1, in pels at the display's scale (to the nearest pel).
LONG ScaledPels(LONG pels);

// Where every driver hands its events: the layer's rules of input (hit-testing, capture,
// double clicks, tab order, the wheel) turn them into messages. Tests without a display hand
// it the raw events a display would.
DriverEvents& LayerEvents();
// The display time of the frame's last press (0 before any), so that input the layer makes
// up itself can place its presses on the same clock.
uint32_t LastPressTime(HWND frame);
// The window a press at the desktop point (x, y) over the frame would go to, or 0.
HWND PressTarget(HWND frame, LONG x, LONG y);
// A frame went: its pointer state (capture, the last click) goes with it.
void ForgetInput(HWND frame);

// The frame learned whether the display's window manager decorates it (frame.cpp asks the
// driver as it is made). A decorated frame is kept inside the desktop's work area.
void MarkDecorated(HWND frame, bool decorated);
// Moves a decorated top-level frame that is shown and neither minimized nor maximized into
// the work area, as little as needed: the top left corner stays in view when it is larger.
// Called for the program's own placements; the user's moves on the display are the user's.
void KeepInWorkArea(HWND frame);
// True while the layer follows a move or size the display reported (the user's or the
// window manager's), which is never pushed back into the work area.
bool FollowingDisplay();
struct FollowDisplay {
  FollowDisplay();
  ~FollowDisplay();
};

// Tab and back tab: the focus to the next (previous) shown, enabled control with WS_TABSTOP
// under the frame, in the order the dialog made them (dialog.cpp).
void MoveTabFocus(HWND frame, bool backwards);

// The display was lost: the headless driver takes over, the frames the lost driver showed
// are marked (their frame actions fail), and the listeners hear of it.
void GoHeadless(const std::function<std::vector<HWND>()>& shown);
// Called once the frames of a lost display are marked; at most a few, registered once.
void AddDisplayLostListener(void (*listener)());

// The foreign-window side of the driver for a handle of another program, or null: for our own
// windows, the desktop and object window, 0 and the insert-behind values, or without a display.
inline ForeignWindows* ForeignFor(HWND hwnd) {
  if ((hwnd & 0x80000000u) || hwnd <= 4) return nullptr;
  return Driver().Foreign();
}

}  // namespace pmwin
