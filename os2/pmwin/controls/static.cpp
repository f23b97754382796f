// Static controls (class "#5"): text placed by DT_* bits, a group box, an icon, a bitmap,
// or a plain rectangle or frame. An icon or bitmap comes from SM_SETHANDLE, or, when the
// window is made with a text "#id", from resource id of the program's own resources (a
// dialog made from a module's template hands the module's image over with SM_SETHANDLE).
#include <new>
#include <string>

#include "os2res.h"
#include "pmwin/controls/common.h"

namespace pmwin {

namespace {

using namespace controls;

struct Static {
  ULONG handle = 0;   // icon (SS_ICON, SS_SYSICON) or bitmap (SS_BITMAP)
};

// The kind is the style's low seven bits; the DT_* bits above them place a text.
ULONG Kind(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE) & 0x7F; }

void PaintStatic(HWND hwnd, Static* st) {
  Paint p(hwnd);
  if (!p.ok()) return;
  const RECTL& rc = p.rc;
  ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  bool enabled = WinIsWindowEnabled(hwnd);
  const LONG fore = Foreground(hwnd, kText), face = Background(hwnd, kFace);
  LONG fg = enabled ? fore : kGrayText;
  switch (Kind(hwnd)) {
    case SS_TEXT: {
      Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, face);
      ULONG flags = style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_MNEMONIC |
                             DT_UNDERSCORE | DT_STRIKEOUT);
      Text(p.hps, TextOf(hwnd), rc, fg, flags);
      break;
    }
    case SS_GROUPBOX: {
      Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, face);
      std::string text = TextOf(hwnd);
      LONG lh = LineHeight(hwnd);
      LONG top = rc.yTop - lh / 2;  // the frame's top line runs through the middle of the text
      RECTL outer{rc.xLeft, rc.yBottom, rc.xRight, top};
      Frame(p.hps, outer, kShadow);
      Frame(p.hps, RECTL{rc.xLeft + 1, rc.yBottom, rc.xRight, top - 1}, kLight);
      Frame(p.hps, RECTL{rc.xLeft, rc.yBottom + 1, rc.xRight - 1, top}, kShadow);
      if (!text.empty()) {
        // A label of more characters than the box has pels is wider than the box, and
        // measuring megabytes of it would cost time and memory for nothing.
        LONG room = rc.xRight - rc.xLeft;
        LONG w = text.size() / 4 > static_cast<size_t>(room) + 64 ? room : TextWidth(hwnd, text) + 4;
        RECTL label{rc.xLeft + 6, rc.yTop - lh, rc.xLeft + 6 + w, rc.yTop};
        if (label.xRight > rc.xRight - 2) label.xRight = rc.xRight - 2;
        Fill(p.hps, label.xLeft, label.yBottom, label.xRight, label.yTop, face);
        Text(p.hps, text, RECTL{label.xLeft + 2, label.yBottom, label.xRight, label.yTop}, fg,
             DT_LEFT | DT_VCENTER | DT_MNEMONIC);
      }
      break;
    }
    case SS_ICON:
    case SS_SYSICON:
      Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, face);
      if (st->handle != 0) {
        LONG side = 32;
        if (side > rc.xRight - rc.xLeft) side = rc.xRight - rc.xLeft;
        if (side > rc.yTop - rc.yBottom) side = rc.yTop - rc.yBottom;
        RECTL icon{rc.xLeft, rc.yTop - side, rc.xLeft + side, rc.yTop};
        pmgpi::DrawPointerInRect(p.hps, st->handle, &icon, DP_NORMAL);
      }
      break;
    case SS_BITMAP:
      Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, face);
      if (st->handle != 0) {
        BITMAPINFOHEADER2 bi{};
        bi.cbFix = sizeof bi;
        if (GpiQueryBitmapInfoHeader(st->handle, &bi)) {
          // At its own size, from the top left corner.
          RECTL at{rc.xLeft, rc.yTop - static_cast<LONG>(bi.cy),
                   rc.xLeft + static_cast<LONG>(bi.cx), rc.yTop};
          pmgpi::DrawBitmapInRect(p.hps, st->handle, &at);
        }
      }
      break;
    case SS_FGNDRECT: Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, fore); break;
    case SS_HALFTONERECT: Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, kShadow); break;
    case SS_BKGNDRECT: Fill(p.hps, rc.xLeft, rc.yBottom, rc.xRight, rc.yTop, face); break;
    case SS_FGNDFRAME: Frame(p.hps, rc, fore); break;
    case SS_HALFTONEFRAME: Frame(p.hps, rc, kShadow); break;
    case SS_BKGNDFRAME: Frame(p.hps, rc, face); break;
    default: break;
  }
}

}  // namespace

// A resource that is not there leaves the handle 0, and the static paints as an empty one: a
// missing image is no reason for the dialog around it to fail.
static void StartStatic(HWND, Static* st, MPARAM, MPARAM mp2) {
  const CREATESTRUCT* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
  ULONG kind = (cs ? cs->flStyle : 0) & 0x7F;
  ULONG id = cs ? ResourceId(cs->pszText) : 0;
  if (id != 0 && (kind == SS_ICON || kind == SS_SYSICON))
    st->handle = pmgpi::LoadPointer(0, RT_POINTER, id);
  else if (id != 0 && kind == SS_BITMAP)
    st->handle = GpiLoadBitmap(NULLHANDLE, 0, id, 0, 0);
}

static MRESULT StaticMessage(HWND hwnd, Static* st, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    // The handle is the caller's: the static shows it but never frees it.
    case SM_SETHANDLE:
      st->handle = ULONGFROMMP(mp1);
      Redraw(hwnd);
      return MRFROMLONG(TRUE);
    case SM_QUERYHANDLE:
      return MRFROMLONG(st->handle);
    case WM_SETWINDOWPARAMS: {
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      Redraw(hwnd);
      return r;
    }
    case WM_PAINT:
      PaintStatic(hwnd, st);
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return StateProc<Static>(hwnd, msg, mp1, mp2, StartStatic, StaticMessage);
}

}  // namespace pmwin
