// A window's text and its window words. Texts go through the window's procedure
// (WM_QUERYWINDOWPARAMS, WM_SETWINDOWPARAMS), so a control can answer its own; window words
// are the class's bytes (cbWindowData) plus the reserved indexes (QWL_STYLE, QWS_ID, ...).
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "base/errors.h"
#include "pmwin/tree/tree.h"

using namespace pmwin;
using namespace pmwin::tree;

// --- Texts: through the window's procedure, so a control can answer its own ---

// Another program's window answers through the driver (its title), capped one short of LONG's range
// so the length plus its zero still fits a count a caller passes back.
LONG WinQueryWindowTextLength(HWND hwnd) {
  return base::GuardedOr<LONG>(0, [&]() -> LONG {
    if (ForeignWindows* f = ForeignFor(hwnd)) {
      std::string text;
      return f->Text(hwnd, &text) ? static_cast<LONG>(std::min<size_t>(text.size(), 0x7FFFFFFE)) : 0;
    }
    if (!ValidWindow(hwnd)) return 0;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0);
    return static_cast<LONG>(wp.cchText);
  });
}

// The buffer is closed with a zero whatever the procedure did with it, and the answer is measured
// from the buffer, not taken from the procedure: a control that miscounts can never make the caller
// read past its text.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
  return base::GuardedOr<LONG>(0, [&]() -> LONG {
    if (!pchBuffer || cchBufferMax <= 0) return 0;
    pchBuffer[0] = 0;
    if (ForeignWindows* f = ForeignFor(hwnd)) {
      std::string text;
      if (!f->Text(hwnd, &text)) return 0;
      size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
      std::memcpy(pchBuffer, text.data(), n);
      pchBuffer[n] = 0;
      return static_cast<LONG>(strlen(pchBuffer));  // a text ends at its first zero, as ours do
    }
    if (!ValidWindow(hwnd)) return 0;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = static_cast<ULONG>(cchBufferMax);
    wp.pszText = pchBuffer;
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0);
    pchBuffer[cchBufferMax - 1] = 0;
    return static_cast<LONG>(strlen(pchBuffer));
  });
}

// The text goes in a copy of our own: WNDPARAMS holds a writable pointer and the caller's text is
// const, so a procedure that writes into it changes only the copy.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!ValidWindow(hwnd)) return FALSE;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    std::string copy = pszText ? pszText : "";
    wp.cchText = static_cast<ULONG>(copy.size());
    wp.pszText = copy.data();
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0) ? TRUE : FALSE;
  });
}

namespace pmwin {
// The default handling of the window-parameter messages: the text the record keeps.
// The driver is told of a new title, and the window invalidated, only after the tree's lock is let
// go: both take locks of their own and may call back into the tree.
MRESULT DefWindowParams(HWND hwnd, ULONG msg, PWNDPARAMS wp) {
  if (!wp) return 0;
  Tree& t = T();
  bool titleChanged = false;
  std::string title;
  {
    std::lock_guard<std::mutex> lock(t.m);
    Window* w = Find(t, hwnd);
    if (!w) return 0;
    if (msg == WM_QUERYWINDOWPARAMS) {
      if (wp->fsStatus & WPM_TEXT) {
        if (wp->pszText && wp->cchText > 0) {
          size_t n = std::min(w->text.size(), static_cast<size_t>(wp->cchText - 1));
          std::memcpy(wp->pszText, w->text.data(), n);
          wp->pszText[n] = 0;
          wp->cchText = static_cast<ULONG>(n);
        }
        wp->fsStatus &= ~WPM_TEXT;
      }
      if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = static_cast<ULONG>(w->text.size());
        wp->fsStatus &= ~WPM_CCHTEXT;
      }
      if (wp->fsStatus & WPM_CBCTLDATA) {
        wp->cbCtlData = 0;
        wp->fsStatus &= ~WPM_CBCTLDATA;
      }
      if (wp->fsStatus & (WPM_CBPRESPARAMS | WPM_PRESPARAMS)) {
        // The window's own presentation parameters, as a PRESPARAMS block.
        std::vector<uint8_t> block = PresParamsBlockLocked(*w);
        if (wp->fsStatus & WPM_PRESPARAMS) {
          size_t n = std::min(block.size(), static_cast<size_t>(wp->cbPresParams));
          if (wp->pPresParams && n > 0) std::memcpy(wp->pPresParams, block.data(), n);
          wp->fsStatus &= ~WPM_PRESPARAMS;
        }
        if (wp->fsStatus & WPM_CBPRESPARAMS) {
          wp->cbPresParams = static_cast<ULONG>(block.size());
          wp->fsStatus &= ~WPM_CBPRESPARAMS;
        }
      }
      return MRFROMLONG(TRUE);
    }
    if (wp->fsStatus & WPM_TEXT) {
      w->text.assign(wp->pszText ? wp->pszText : "",
                     wp->pszText ? std::min<size_t>(wp->cchText, strlen(wp->pszText)) : 0);
      titleChanged = w->parent == HWND_DESKTOP;
      title = w->text;
    }
  }
  if (titleChanged) Driver().SetTitle(hwnd, title);
  if (wp->fsStatus & WPM_TEXT) InvalidateWhole(hwnd);
  return MRFROMLONG(TRUE);
}
}  // namespace pmwin

// --- Window words ---

namespace {
// Reads or writes `size` bytes at a non-negative offset of the window's words.
// Words are bytes copied in and out, never cast in place: an index need not be aligned, and a
// program may read a LONG where it wrote two USHORTs.
bool WordAccess(HWND hwnd, LONG index, void* data, size_t size, bool write) {
  LockedWindow w(T(), hwnd);
  if (!w) return false;
  if (index < 0 || static_cast<size_t>(index) + size > w->words.size()) {
    SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    return false;
  }
  if (write)
    std::memcpy(w->words.data() + index, data, size);
  else
    std::memcpy(data, w->words.data() + index, size);
  return true;
}

// The reserved words (negative indexes) as 32-bit values; false when index names none.
bool ReservedGet(Window* w, LONG index, ULONG* v) {
  switch (index) {
    case QWS_ID: *v = w->id; return true;
    case QWL_STYLE: *v = w->style; return true;
    case QWL_HMQ: *v = w->queue ? w->queue->hmq : 0; return true;
    default: return false;
  }
}
}  // namespace

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  return base::GuardedOr<ULONG>(0, [&]() -> ULONG {
    if (index < 0) {
      LockedWindow w(T(), hwnd);
      ULONG v = 0;
      if (w && !ReservedGet(w, index, &v)) SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return v;
    }
    uint32_t v = 0;
    WordAccess(hwnd, index, &v, sizeof v, false);
    return v;
  });
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (index < 0) return WinSetWindowBits(hwnd, index, ul, 0xFFFFFFFFu);
    uint32_t v = static_cast<uint32_t>(ul);
    return WordAccess(hwnd, index, &v, sizeof v, true) ? TRUE : FALSE;
  });
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  return base::GuardedOr<USHORT>(0, [&]() -> USHORT {
    if (index < 0) return static_cast<USHORT>(WinQueryWindowULong(hwnd, index));
    uint16_t v = 0;
    WordAccess(hwnd, index, &v, sizeof v, false);
    return v;
  });
}

// QWS_ID is not a style bit, so it is set here and not through WinSetWindowBits; the desktop and
// the object window keep their ids.
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (index == QWS_ID) {
      LockedWindow w(T(), hwnd, kOwnOnly);
      if (!w) return FALSE;
      w->id = us;
      return TRUE;
    }
    if (index < 0) return WinSetWindowBits(hwnd, index, us, 0xFFFFu);
    uint16_t v = us;
    return WordAccess(hwnd, index, &v, sizeof v, true) ? TRUE : FALSE;
  });
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  return base::GuardedOr<PVOID>(nullptr, [&]() -> PVOID {
    if (index < 0) {
      LockedWindow w(T(), hwnd);
      if (!w) return nullptr;
      if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->proc);
      if (index == QWP_CTLDATA) return w->ctlData;
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return nullptr;
    }
    PVOID p = nullptr;
    WordAccess(hwnd, index, &p, sizeof p, false);
    return p;
  });
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (index < 0) {
      LockedWindow w(T(), hwnd, kOwnOnly);
      if (!w) return FALSE;
      if (index == QWP_PFNWP && p) {
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
      }
      if (index == QWP_CTLDATA) {
        w->ctlData = p;
        return TRUE;
      }
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return FALSE;
    }
    return WordAccess(hwnd, index, &p, sizeof p, true) ? TRUE : FALSE;
  });
}

// Changing WS_VISIBLE through the style word shows or hides the window as WinShowWindow would: it
// is painted and the display hears of it, after the lock is let go.
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    bool shownNow = false, hiddenNow = false;
    {
      LockedWindow w(T(), hwnd, kOwnOnly);
      if (!w) return FALSE;
      uint32_t mask = static_cast<uint32_t>(flMask), data = static_cast<uint32_t>(flData);
      if (index == QWL_STYLE) {
        uint32_t before = static_cast<uint32_t>(w->style);
        uint32_t after = (before & ~mask) | (data & mask);
        w->style = after;
        shownNow = !(before & WS_VISIBLE) && (after & WS_VISIBLE);
        hiddenNow = (before & WS_VISIBLE) && !(after & WS_VISIBLE);
      } else if (index >= 0 && static_cast<size_t>(index) + 4 <= w->words.size()) {
        uint32_t v;
        std::memcpy(&v, w->words.data() + index, 4);
        v = (v & ~mask) | (data & mask);
        std::memcpy(w->words.data() + index, &v, 4);
        return TRUE;
      } else {
        SetError(PMERR_PARAMETER_OUT_OF_RANGE);
        return FALSE;
      }
    }
    if (shownNow) InvalidateWhole(hwnd);
    if (shownNow || hiddenNow) NotifyTopLevel(hwnd);
    return TRUE;
  });
}
