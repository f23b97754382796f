// What the controls share: their state records, notifications to the owner, and the look
// (colours, font, borders) so every control draws alike.
//
// Every control paints in RGB colours with the same font, and never asks the graphics layer
// for anything that depends on the machine beyond the font files themselves, so the same
// state paints the same pixels every time (the tests compare pixels).
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "os2ctl.h"
#include "os2gpi.h"
#include "os2win.h"
#include "pmwin/classes.h"

namespace pmwin {
namespace controls {

// The look, as RGB values.
constexpr LONG kFace = 0xD4D4D4;       // dialogs, buttons, statics
constexpr LONG kWindow = 0xFFFFFF;     // list box, entry field, spin button fields
constexpr LONG kText = 0x000000;
constexpr LONG kGrayText = 0x808080;   // disabled controls
constexpr LONG kLight = 0xFFFFFF;      // the lit edge of a raised border
constexpr LONG kShadow = 0x808080;     // the dark edge
constexpr LONG kDarkShadow = 0x404040;
constexpr LONG kHilite = 0x3366CC;     // selected items, the active title bar
constexpr LONG kHiliteText = 0xFFFFFF;
constexpr LONG kInactiveTitle = 0x9A9A9A;
constexpr const char* kFont = "9.DejaVu Sans";

// The look a window's presentation parameters give it, its own or its owners': the
// foreground (text) and background colours as RGB, each `def` when none is set, and the font
// as the graphics layer takes it (the old platform's face names mapped to fontconfig's
// families, see FontFamily), kFont when none is set.
LONG Foreground(HWND hwnd, LONG def);
LONG Background(HWND hwnd, LONG def);
std::string FontOf(HWND hwnd);
// The family fontconfig should look for in place of an old face name: the fixed-pitch faces
// ("System Monospaced", "System VIO", "Courier") "monospace", the proportional ones ("Helv",
// "System Proportional", "WarpSans") "sans-serif", the roman ones ("Tms Rmn", "Times New
// Roman") "serif"; any other name as it is (fontconfig finds its nearest match). Case is
// ignored.
std::string FontFamily(std::string_view face);
// A "points.face[.Bold][.Italic]" text with its face put through FontFamily.
std::string MapFontName(std::string_view font);

// The record behind QWP_CTLDATA, or null (a window that is not this kind of control, or one
// being destroyed).
template <class T>
T* StateOf(HWND hwnd) {
  return static_cast<T*>(WinQueryWindowPtr(hwnd, QWP_CTLDATA));
}

// The life of a control's state record, the same for every control. WM_CREATE makes it (a
// control whose record cannot be made refuses to be created) and keeps it behind QWP_CTLDATA
// before `start` sets it up, so whatever start sends the window already finds it; WM_DESTROY
// lets go of it before deleting it. A message with no record to go with (one that comes before
// WM_CREATE, or after WM_DESTROY) goes to WinDefWindowProc, every other one to `handle`.
template <class T>
MRESULT StateProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2,
                  void (*start)(HWND, T*, MPARAM, MPARAM),
                  MRESULT (*handle)(HWND, T*, ULONG, MPARAM, MPARAM)) {
  T* state = StateOf<T>(hwnd);
  if (msg == WM_CREATE) {
    state = new (std::nothrow) T;
    if (state == nullptr) return MRFROMLONG(TRUE);
    WinSetWindowPtr(hwnd, QWP_CTLDATA, state);
    if (start != nullptr) start(hwnd, state, mp1, mp2);
    return 0;
  }
  if (state == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_DESTROY) {
    WinSetWindowPtr(hwnd, QWP_CTLDATA, nullptr);
    delete state;
    return 0;
  }
  return handle(hwnd, state, msg, mp1, mp2);
}

ULONG IdOf(HWND hwnd);
bool HasStyle(HWND hwnd, ULONG bits);

// "#123" names resource 123 of the program's own resources (the text of an icon static or an
// icon button in a template); any other text names none and gives 0.
ULONG ResourceId(const char* text);

// WM_CONTROL to the owner: (id, code) and the control's handle. Answers the owner's reply.
MRESULT Notify(HWND hwnd, USHORT code);
// A key the control does not use goes to its owner, so a dialog sees tab, enter and escape.
MRESULT PassToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Key presses of WM_CHAR: the flags, the virtual key and the character.
struct Key {
  USHORT fs = 0;
  USHORT vk = 0;
  USHORT ch = 0;
  bool up() const { return (fs & KC_KEYUP) != 0; }
  bool virt(USHORT key) const { return (fs & KC_VIRTUALKEY) && vk == key; }
};
Key KeyOf(MPARAM mp1, MPARAM mp2);

// A point of WM_BUTTON1DOWN and friends: x and y as two signed shorts of the first parameter.
POINTL PointOf(MPARAM mp1);

// The window's text as WinQueryWindowText gives it (a control that keeps no text of its own).
std::string TextOf(HWND hwnd);
// Marks the whole control to be painted again (its children are left as they are).
void Redraw(HWND hwnd);

// Answers the text part of WM_QUERYWINDOWPARAMS for a control that keeps its own text:
// WPM_TEXT copies into pszText (cchText is the buffer's size; cut to size - 1 and ended by a
// zero, cchText then holds the bytes copied), WPM_CCHTEXT alone sets cchText to the length.
// The bits answered are cleared; any others are left for WinDefWindowProc.
void AnswerText(WNDPARAMS* wp, std::string_view text);

// WM_PAINT: a PS in RGB mode with the window's font (FontOf), and the window's rectangle.
struct Paint {
  explicit Paint(HWND hwnd);
  ~Paint();
  Paint(const Paint&) = delete;
  Paint& operator=(const Paint&) = delete;
  bool ok() const { return hps != NULLHANDLE; }
  HPS hps = NULLHANDLE;
  RECTL rc{0, 0, 0, 0};   // the whole window (0, 0, cx, cy)
};

void Fill(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG color);  // right, top outside
void Frame(HPS hps, const RECTL& r, LONG color);                     // a 1-pel outline
void Sunken(HPS hps, const RECTL& r);  // two pels: the field look of lists and entries
void Raised(HPS hps, const RECTL& r);  // two pels: the button look
// A box of the face colour with the button look: the frame's boxes, scroll and spin arrows.
void RaisedBox(HPS hps, const RECTL& r);
// Text in the box, clipped to it, by DT_* flags; embedded zero bytes are drawn as they come.
void Text(HPS hps, std::string_view text, RECTL box, LONG color, ULONG flags);
// A filled triangle pointing up or down, centred in the box, for arrows.
void Arrow(HPS hps, const RECTL& box, bool up, LONG color);

// Measurements of the control font (the same for every control and thread).
LONG LineHeight();                        // the height of one line of text
LONG TextWidth(std::string_view text);    // in pels
// The same in the window's own font (FontOf).
LONG LineHeight(HWND hwnd);
LONG TextWidth(HWND hwnd, std::string_view text);

}  // namespace controls
}  // namespace pmwin
