// The predefined window classes and the procedures behind them.
//
// The window layer registers these classes itself, once, before the first window of the
// process is made; the procedures are the controls' own (os2/pmwin/controls/). A control
// keeps its state behind the pointer word QWP_CTLDATA (WinQueryWindowPtr /
// WinSetWindowPtr) and frees it on WM_DESTROY.
#pragma once

#include "os2win.h"

namespace pmwin {

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);       // "#1"
MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);      // "#3"
MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);      // "#5"
MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // "#6"
MRESULT ListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);     // "#7"
MRESULT TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);    // "#9"
MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // "#32"

}  // namespace pmwin
