// Shared by the control tests: a queue for the test thread, an owner window that records the
// notifications it gets, and a few readers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2ctl.h"
#include "os2gpi.h"
#include "os2win.h"

namespace ctltest {

struct Event {
  ULONG msg;
  USHORT id;
  USHORT code;   // WM_CONTROL: the notification; WM_COMMAND: 0
};

inline std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}

inline MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) {
    Events().push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
    return 0;
  }
  if (msg == WM_COMMAND) {
    Events().push_back({msg, SHORT1FROMMP(mp1), 0});
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A top-level owner of 320 by 240 pels with one control of `cls` at (10, 10) as its child
// (id 101), destroyed at the end of the test.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    WinThreadQueueSetup();
    hab_ = WinInitialize(0);
    WinRegisterClass(hab_, "TvCtlTestOwner", OwnerProc, 0, 0);
    owner_ = WinCreateWindow(HWND_DESKTOP, "TvCtlTestOwner", "owner", WS_VISIBLE, 0, 0, 320,
                             240, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(owner_, 0u);
    Events().clear();
  }
  void TearDown() override {
    if (owner_) WinDestroyWindow(owner_);
    QMSG q;
    while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) {
    }
  }
  HWND Make(PCSZ cls, ULONG style, PCSZ text = "", LONG cx = 150, LONG cy = 120, ULONG id = 101,
            PVOID ctlData = nullptr) {
    return WinCreateWindow(owner_, cls, text, WS_VISIBLE | style, 10, 10, cx, cy, owner_,
                           HWND_TOP, id, ctlData, nullptr);
  }
  // Delivers what was posted to the owner (push buttons post WM_COMMAND).
  void Pump() {
    QMSG q;
    while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
  }
  // Paints what is invalid and answers the owner's pel at (x, y) as 0xRRGGBB.
  ULONG Pel(LONG x, LONG y) {
    std::string path = std::string(TV_BINARY_DIR) + "/ctl-test-paint.png";
    WinTvSaveWindowPNG(owner_, path.c_str());
    ULONG argb = 0;
    pmgpi::QueryPel(WinQueryWindowDC(owner_), x, y, &argb);
    return argb & 0xFFFFFF;
  }
  // How many pels of the rectangle (owner coordinates, right and top outside) are darker than
  // mid grey: where text or arrows were drawn.
  int DarkPels(LONG x0, LONG y0, LONG x1, LONG y1) {
    Pel(0, 0);
    HDC hdc = WinQueryWindowDC(owner_);
    int n = 0;
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) {
        ULONG argb = 0;
        pmgpi::QueryPel(hdc, x, y, &argb);
        ULONG r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        if (r + g + b < 3 * 0x60) ++n;
      }
    return n;
  }
  HAB hab_ = 0;
  HWND owner_ = 0;
};

inline std::string WindowText(HWND hwnd) {
  LONG n = WinQueryWindowTextLength(hwnd);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LONG got = WinQueryWindowText(hwnd, n + 1, &s[0]);
  s.resize(static_cast<size_t>(got));
  return s;
}

inline MRESULT MPL(LONG v) { return MPFROMLONG(v); }

}  // namespace ctltest
