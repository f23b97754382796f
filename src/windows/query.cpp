// Window queries and frame actions: texts, class names, related windows, owner, focus, and
// restoring, minimizing and maximizing frames.
#include <string>

#include "frame.h"
#include "os2win.h"

namespace {

// The calling thread's last window error, read the way the failure paths read it.
ERRORID LastError() { return WinGetLastError(WinInitialize(0)); }

// A frame action: TRUE leaves the result empty; an invalid window is an incorrect call; any
// other failure answers the message.
APIRET FrameAction(tv::Call& call, ULONG flag, const char* message) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  if (WinSetWindowPos(tv::HwndFromArg(call.Text(0)), 0, 0, 0, 0, 0, flag)) return tv::kHandled;
  if (LastError() == PMERR_INVALID_HWND) return tv::kIncorrectCall;
  call.Set(message);
  return tv::kHandled;
}

// The relation a keyword selects: upper-cased, leading blanks skipped, tested in this order.
bool Relation(std::string_view keyword, LONG* relation) {
  std::string k = tv::UpperCopy(keyword);
  size_t start = k.find_first_not_of(' ');
  std::string_view word = start == std::string::npos ? std::string_view() : std::string_view(k).substr(start);
  auto contains = [&](std::string_view w) { return word.find(w) != std::string_view::npos; };
  auto begins = [&](std::string_view w) { return word.substr(0, w.size()) == w; };
  if (contains("PARENT")) *relation = QW_PARENT;
  else if (begins("OWNER")) *relation = QW_OWNER;
  else if (contains("NEXTTOP")) *relation = QW_NEXTTOP;
  else if (contains("PREVTOP")) *relation = QW_PREVTOP;
  else if (begins("NEXT")) *relation = QW_NEXT;
  else if (begins("PREV")) *relation = QW_PREV;
  else if (begins("TOP")) *relation = QW_TOP;
  else if (contains("FRAMEOWNER")) *relation = QW_FRAMEOWNER;
  else return false;
  return true;
}

}  // namespace

// RxWindowQueryText(window [, id]) -> the window's text (or its child's with that id); ''
// for a window that is not there.
TV_FUNCTION(RxWindowQueryText) {
  if (!(call.CountIs(1) && call.Present(0)) && !(call.CountIs(2) && call.AllPresent(2)))
    return tv::kIncorrectCall;
  HWND hwnd = tv::HwndFromArg(call.Text(0));
  if (call.CountIs(2)) hwnd = WinWindowFromID(hwnd, tv::ReadDecimal(call.Text(1)));
  // The text can change between the two calls; read until the copy held all of it.
  std::string text;
  for (;;) {
    LONG n = WinQueryWindowTextLength(hwnd);
    if (n <= 0) return tv::kHandled;
    text.assign(size_t(n) + 1, '\0');
    LONG got = WinQueryWindowText(hwnd, n + 1, text.data());
    if (got < n || WinQueryWindowTextLength(hwnd) <= n) {
      text.resize(got > 0 ? size_t(got) : 0);
      break;
    }
  }
  call.Set(std::string_view(text.c_str()));
  return tv::kHandled;
}

// RxWindowSetOwner(window, owner): "Error setting owner" when the owner cannot be set.
TV_FUNCTION(RxWindowSetOwner) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  if (WinSetOwner(tv::HwndFromArg(call.Text(0)), tv::HwndFromArg(call.Text(1))) != TRUE)
    call.Set("Error setting owner");
  return tv::kHandled;
}

// RxWindowSetFocus(window): "Error setting focus" when the window cannot take it.
TV_FUNCTION(RxWindowSetFocus) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  if (WinSetFocus(HWND_DESKTOP, tv::HwndFromArg(call.Text(0))) != TRUE) call.Set("Error setting focus");
  return tv::kHandled;
}

// RxQueryClassName(window) -> the class name (our classes read "#1", "#7" and so on); 40 for
// a handle that names no window.
TV_FUNCTION(RxQueryClassName) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  HWND hwnd = tv::HwndFromArg(call.Text(0));
  // Names of any length: a name that fills the buffer is read again with a larger one.
  std::string name(4096, '\0');
  LONG got;
  while ((got = WinQueryClassName(hwnd, LONG(name.size()), name.data())) >= LONG(name.size()) - 1 &&
         name.size() < (size_t(1) << 24))
    name.assign(name.size() * 4, '\0');
  if (got > 0) {
    call.Set(std::string_view(name.c_str()));
    return tv::kHandled;
  }
  if (LastError() == PMERR_INVALID_HWND) return tv::kIncorrectCall;
  call.Set("Error trying to query class name");
  return tv::kHandled;
}

// RxQueryWindow(window, 'PARENT' | 'OWNER' | 'NEXT' | ...) -> the related window's handle;
// 40 for an unknown keyword or when there is no such window.
TV_FUNCTION(RxQueryWindow) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  HWND hwnd = tv::HwndFromArg(call.Text(0));
  LONG relation;
  if (!Relation(call.View(1), &relation)) return tv::kIncorrectCall;
  HWND related = WinQueryWindow(hwnd, relation);
  if (related == 0) return tv::kIncorrectCall;
  call.SetUnsigned(related);
  return tv::kHandled;
}

// RxRestore(frame), RxMinimize(frame), RxMaximize(frame).
TV_FUNCTION(RxRestore) { return FrameAction(call, SWP_RESTORE, "Error trying to restore"); }
TV_FUNCTION(RxMinimize) { return FrameAction(call, SWP_MINIMIZE, "Error trying to minimize"); }
TV_FUNCTION(RxMaximize) { return FrameAction(call, SWP_MAXIMIZE, "Error trying to maximize"); }
