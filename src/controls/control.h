// What every list box and spin button function shares: finding the control from the window
// and control-id arguments, and sending it messages with texts of any length.
#pragma once

#include <cstdint>
#include <string>

#include "frame.h"
#include "os2ctl.h"
#include "os2win.h"

namespace tv::controls {

// The control named by argument 0 (a window) and argument 1 (a control id, decimal; empty or
// omitted: the window itself), of the window class `cls` (WC_LISTBOX, WC_SPINBUTTON). False
// when the handle names no window, or a window of another class (a frame, the desktop,
// another program's window), which would answer the control's messages as if it had carried
// them out: the caller then answers as for a missing control.
bool ControlFromArgs(const Call& call, const char* cls, HWND* control);

// Sends a message and reads the answer as the 32-bit signed value the control gives.
inline int32_t Send(HWND hwnd, ULONG msg, MPARAM mp1 = MPVOID, MPARAM mp2 = MPVOID) {
  return int32_t(LONGFROMMR(WinSendMsg(hwnd, msg, mp1, mp2)));
}
inline MPARAM Index(int32_t i) { return MPFROMLONG(uint32_t(i)); }

// The whole text of item `index` into *text (zero bytes kept). False when there is no such
// item (the list box answered LIT_ERROR for its length).
bool ItemText(HWND listbox, int32_t index, std::string* text);

// The insertion order of an optional argument: A... ascending, D... descending, else the end.
int32_t InsertOrder(const Call& call, ULONG i);

// Inserts a text (cut at its first zero byte, as the list box reads it) with `order`.
int32_t InsertItem(HWND listbox, int32_t order, std::string_view text);

}  // namespace tv::controls
