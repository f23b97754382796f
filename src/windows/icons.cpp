// Icons and bitmaps on windows: a frame's icon, a bitmap stretched over a window, and push
// buttons that show an icon. Images come as handles the caller holds or from a module.
#include <array>
#include <cstring>

#include "frame.h"
#include "os2ctl.h"
#include "os2gpi.h"
#include "os2res.h"
#include "os2win.h"

namespace {

// Loads the module argument i names, as the caller wrote it; 0 when it cannot be loaded. A
// name holding a zero byte names no module: cut there it would name another one.
HMODULE LoadModule(const tv::Call& call, ULONG i) {
  if (call.HasZero(i)) return 0;
  std::array<char, 4096> failed{};
  HMODULE hmod = 0;
  DosLoadModule(failed.data(), ULONG(failed.size()), call.Text(i), &hmod);
  return hmod;
}

ULONG Decimal(const tv::Call& call, ULONG i) { return tv::ReadDecimal(call.Text(i)); }

// A push button of ours: any other window (a frame, the desktop, another program's window)
// would take the button's messages and change nothing.
bool IsPushButton(HWND hwnd) {
  char name[64] = "";
  if (!WinIsWindow(0, hwnd) || WinQueryClassName(hwnd, LONG(sizeof name), name) <= 0 ||
      std::strcmp(name, WC_BUTTON) != 0)
    return false;
  return (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

}  // namespace

// RxSetIcon(frame, icon) or RxSetIcon(frame, module, id): gives the frame a new icon.
TV_FUNCTION(RxSetIcon) {
  if (!(call.CountIs(2) && call.AllPresent(2)) && !(call.CountIs(3) && call.AllPresent(3)))
    return tv::kIncorrectCall;
  HWND frame = tv::HwndFromArg(call.Text(0));
  if (WinQueryWindow(frame, QW_PARENT) == 0) return tv::kIncorrectCall;
  HPOINTER icon;
  if (call.CountIs(2)) {
    icon = Decimal(call, 1);
  } else {
    HMODULE hmod = LoadModule(call, 1);
    icon = hmod ? WinLoadPointer(HWND_DESKTOP, hmod, Decimal(call, 2)) : 0;
    if (icon == 0) {
      call.Set("Error loading icon from DLL");
      return tv::kHandled;
    }
  }
  if (!WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), MPVOID)) call.Set("Error setting icon");
  return tv::kHandled;
}

// RxDrawBitmap(window, id, bitmap) or RxDrawBitmap(window, [id], module, bitmap id): paints
// the bitmap stretched over the whole window.
TV_FUNCTION(RxDrawBitmap) {
  bool handle_form = call.CountIs(3) && call.AllPresent(3);
  bool module_form = call.CountIs(4) && call.Present(0) && call.Present(2) && call.Present(3);
  if (!handle_form && !module_form) return tv::kIncorrectCall;
  HWND target = call.Present(1) ? WinWindowFromID(HWND(Decimal(call, 0)), Decimal(call, 1))
                                : tv::HwndFromArg(call.Text(0));
  // A handle that names no window (made up, or its window gone) is answered as none at all,
  // and so is a window that cannot be painted (another program's).
  if (target == 0 || !WinIsWindow(0, target)) return tv::kIncorrectCall;
  RECTL rect{};
  WinQueryWindowRect(target, &rect);
  HPS hps = WinGetPS(target);
  if (!hps) return tv::kIncorrectCall;
  HBITMAP bitmap;
  if (handle_form) {
    bitmap = Decimal(call, 2);
  } else {
    HMODULE hmod = LoadModule(call, 2);
    bitmap = hmod ? GpiLoadBitmap(hps, hmod, Decimal(call, 3), 0, 0) : 0;
    if (bitmap == 0) {
      WinReleasePS(hps);
      call.Set("Error loading Bitmap from DLL");
      return tv::kHandled;
    }
  }
  WinDrawBitmap(hps, bitmap, nullptr, reinterpret_cast<PPOINTL>(&rect), 0, 0,
                DBM_STRETCH | DBM_IMAGEATTRS);
  // The presentation space was ours for this call only, and so was a bitmap loaded here: its
  // handle never reaches the caller, and the window keeps the pels drawn, not the bitmap.
  // Kept, every call would leave a decoded copy behind for the life of the process.
  if (!handle_form) GpiDeleteBitmap(bitmap);
  WinReleasePS(hps);
  return tv::kHandled;
}

// RxMorphButtonToIcon(window, [id], icon) or (window, [id], module | 'NULL', icon id): the
// push button shows the icon. A module that cannot be loaded answers -3, a missing icon -2.
TV_FUNCTION(RxMorphButtonToIcon) {
  if (!call.CountIn(3, 4) || !call.Present(0) || !call.Present(2) ||
      (call.CountIs(4) && !call.Present(3)))
    return tv::kIncorrectCall;
  HWND button = tv::HwndFromArg(call.Text(0));
  if (call.Present(1)) button = WinWindowFromID(button, Decimal(call, 1));
  if (!IsPushButton(button)) return tv::kIncorrectCall;
  HPOINTER icon;
  if (call.CountIs(3)) {
    icon = Decimal(call, 2);
  } else {
    HMODULE hmod = 0;
    if (!tv::StartsWithNoCase(call.View(2), "NULL")) {
      hmod = LoadModule(call, 2);
      if (hmod == 0) return APIRET(-3);
    }
    icon = WinLoadPointer(HWND_DESKTOP, hmod, Decimal(call, 3));
    if (icon == 0) return APIRET(-2);
  }
  BTNCDATA data{};
  data.cb = sizeof data;
  WNDPARAMS params{};
  params.fsStatus = WPM_CTLDATA;
  params.cbCtlData = sizeof data;
  params.pCtlData = &data;
  WinSendMsg(button, WM_QUERYWINDOWPARAMS, MPFROMP(&params), MPVOID);
  params.fsStatus = WPM_CTLDATA;
  data.hImage = icon;
  WinSendMsg(button, WM_SETWINDOWPARAMS, MPFROMP(&params), MPVOID);
  WinSetWindowBits(button, QWL_STYLE, BS_ICON, BS_ICON);
  WinInvalidateRect(button, nullptr, FALSE);
  return tv::kHandled;
}
