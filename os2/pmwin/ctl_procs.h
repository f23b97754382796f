// The window procedures of the predefined controls, for the class table of the window layer.
// Each control keeps its state in a record of its own behind the window's QWP_CTLDATA slot,
// made at WM_CREATE and freed at WM_DESTROY; the procedures run on the window's own thread,
// so the records need no lock.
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

// The predefined classes, for the class table to register at start-up.
struct ControlClass {
  const char* name;
  PFNWP proc;
  ULONG style;  // CS_* bits; the frame has CS_FRAME
};
extern const ControlClass kControlClasses[];
extern const int kControlClassCount;

// The font every control draws its text in.
constexpr const char* kControlFont = "9.DejaVu Sans";

}  // namespace pmwin
