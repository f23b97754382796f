// A small package for the tests only: it puts the frame's variable helpers and readings in
// reach of a REXX script, so the round trip through Regina's variable pool can be checked.
#include <string>

#include "frame.h"
#include "os2ctl.h"
#include "os2win.h"

// TvProbeSet(name, value): SetVariable.
TV_FUNCTION(TvProbeSet) {
  if (!call.CountIs(2) || !call.Present(0)) return tv::kIncorrectCall;
  call.SetUnsigned(uint32_t(tv::SetVariable(call.Copy(0), call.Bytes(1))));
  return tv::kHandled;
}

// TvProbeFetch(name): FetchVariable; the value whole, zero bytes included.
TV_FUNCTION(TvProbeFetch) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::Value v;
  tv::FetchVariable(call.Copy(0), &v);
  call.Set(v.text());
  return tv::kHandled;
}

// TvProbeItem(stem, index, value): SetVariableF("%s%u") then FetchVariableF back.
TV_FUNCTION(TvProbeItem) {
  if (!call.CountIs(3) || !call.AllPresent(3)) return tv::kIncorrectCall;
  uint32_t i = tv::ReadDecimal(call.Text(1));
  tv::SetVariableF("%s%u", call.View(2), call.Text(0), i);
  tv::Value v;
  tv::FetchVariableF("%s%u", &v, call.Text(0), i);
  call.Set(v.text());
  return tv::kHandled;
}

// TvProbeScan(stem): scans all variables, then writes stem.0 and stem.i as "NAME=VALUE"
// through the batched writer, after the scan as the rule requires.
TV_FUNCTION(TvProbeScan) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::vector<std::string> found;
  tv::VariableScan scan;
  while (scan.Next()) {
    std::string entry(scan.Name());
    entry += '=';
    entry += scan.ValueView();
    found.push_back(std::move(entry));
  }
  std::string stem = call.Copy(0);
  tv::VariableWriter out(3);  // a small batch, so several chains are sent
  for (size_t i = 0; i < found.size(); ++i) out.SetItem(stem, uint32_t(i + 1), found[i]);
  out.Set(stem + "0", std::to_string(found.size()));
  out.Flush();
  return tv::kHandled;
}

// TvProbeFetchItems(stem, n): FetchItems in chains of 2, answered joined by '|'.
TV_FUNCTION(TvProbeFetchItems) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  auto values = tv::FetchItems(call.View(0), 1, tv::ReadDecimal(call.Text(1)), 2);
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) joined += '|';
    joined += values[i].view();
  }
  call.Set(joined);
  return tv::kHandled;
}

// TvProbeResult(n): a result of n bytes, to cross the interpreter buffer's size.
TV_FUNCTION(TvProbeResult) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  call.Set("first, replaced below");
  call.Set(std::string(tv::ReadDecimal(call.Text(0)), 'x'));
  return tv::kHandled;
}

// TvProbeHwnd(text): HwndFromArg, answered as unsigned decimal.
TV_FUNCTION(TvProbeHwnd) {
  if (!call.CountIs(1)) return tv::kIncorrectCall;
  call.SetUnsigned(tv::HwndFromArg(call.Text(0)));
  return tv::kHandled;
}

// TvProbeNothing(...): does nothing; the cost of calling a package function, for benchmarks.
TV_FUNCTION(TvProbeNothing) {
  (void)call;
  return tv::kHandled;
}

// TvProbeSend(hwnd, msg [, mp1 [, mp2]]): WinSendMsg with numeric parameters; the answer as a
// signed 32-bit number. Lets a test look at controls in ways the package's functions do not.
TV_FUNCTION(TvProbeSend) {
  if (!call.CountIn(2, 4) || !call.Present(0) || !call.Present(1)) return tv::kIncorrectCall;
  MPARAM mp1 = MPFROMLONG(tv::ReadDecimal(call.Text(2)));
  MPARAM mp2 = MPFROMLONG(tv::ReadDecimal(call.Text(3)));
  MRESULT r = WinSendMsg(tv::HwndFromArg(call.Text(0)), tv::ReadDecimal(call.Text(1)), mp1, mp2);
  call.SetSigned(LONGFROMMR(r));
  return tv::kHandled;
}

// TvProbeSpinValues(hwnd): every value of a spin button's array, from its first, joined by
// '|'; the current value is left where it was.
TV_FUNCTION(TvProbeSpinValues) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  HWND spin = tv::HwndFromArg(call.Text(0));
  LONG start = 0;
  WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&start), MPFROMLONG(0));
  std::string all;
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(0), MPVOID);
  for (LONG i = 0;; ++i) {
    char text[4096] = "";
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(text), MPFROMLONG(sizeof text));
    LONG index = -1;
    WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&index), MPFROMLONG(0));
    if (index != i) break;  // wrapped round, or no values
    if (i) all += '|';
    all += text;
    if (!WinSendMsg(spin, SPBM_SPINUP, MPFROMLONG(1), MPVOID)) break;
  }
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(uint32_t(start)), MPVOID);
  call.Set(all);
  return tv::kHandled;
}

// TvProbeChild(hwnd, id): WinWindowFromID, the child's handle in unsigned decimal.
TV_FUNCTION(TvProbeChild) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  call.SetUnsigned(WinWindowFromID(tv::HwndFromArg(call.Text(0)), tv::ReadDecimal(call.Text(1))));
  return tv::kHandled;
}

// TvProbeRect(hwnd): the window's rectangle in its top-level window, counted from that
// window's top left corner, as "left top width height". On a display whose window manager
// decorates the frame, its X window starts inside the decoration (_NET_FRAME_EXTENTS'
// left and top): a synthesised pointer event lands there less those.
TV_FUNCTION(TvProbeRect) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  HWND hwnd = tv::HwndFromArg(call.Text(0));
  HWND top = hwnd;
  for (HWND p; (p = WinQueryWindow(top, QW_PARENT)) != HWND_DESKTOP && p != 0;) top = p;
  RECTL r, t;
  if (!WinQueryWindowRect(hwnd, &r) || !WinQueryWindowRect(top, &t)) return tv::kIncorrectCall;
  POINTL p{0, r.yTop};
  WinMapWindowPoints(hwnd, top, &p, 1);
  call.SetF("%ld %ld %ld %ld", long(p.x), long(t.yTop - p.y), long(r.xRight), long(r.yTop));
  return tv::kHandled;
}

// TvProbePos(hwnd): WinQueryWindowPos as "x y cx cy" (the parent's coordinates, lower left
// origin; for a top-level frame the whole frame on the desktop).
TV_FUNCTION(TvProbePos) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  SWP swp;
  if (!WinQueryWindowPos(tv::HwndFromArg(call.Text(0)), &swp)) return tv::kIncorrectCall;
  call.SetF("%ld %ld %ld %ld", long(swp.x), long(swp.y), long(swp.cx), long(swp.cy));
  return tv::kHandled;
}
