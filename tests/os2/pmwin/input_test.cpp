// The rules of input without a display: raw events as a driver hands them up (desktop points,
// key symbols, the display's clock) go to the layer, and the messages the windows get are
// checked in order. A frame at (100, 50) of 300 by 200 holds a and c (tab stops), b (none),
// d (a disabled tab stop) and a list box, in that order.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <map>
#include <string>
#include <vector>

#include "os2ctl.h"
#include "os2gpi.h"
#include "os2win.h"
#include "pmwin/display.h"

namespace {

using display::KeyEvent;
using display::PointerEvent;

std::vector<std::string> g_log;
std::map<HWND, std::string> g_names;
PFNWP g_listBoxProc = nullptr;

std::string Point(MPARAM mp1) {
  return std::to_string(SHORT(SHORT1FROMMP(mp1))) + "," + std::to_string(SHORT(SHORT2FROMMP(mp1)));
}

void Note(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::string who = g_names.count(hwnd) ? g_names[hwnd] : "?";
  switch (msg) {
    case WM_BUTTON1DOWN: g_log.push_back(who + " down " + Point(mp1)); break;
    case WM_BUTTON1UP: g_log.push_back(who + " up " + Point(mp1)); break;
    case WM_BUTTON1DBLCLK: g_log.push_back(who + " dbl " + Point(mp1)); break;
    case WM_MOUSEMOVE:
      g_log.push_back(who + " move " + Point(mp1) +
                      ((SHORT2FROMMP(mp2) & pmwin::kMoveDragging) ? " drag" : ""));
      break;
    case WM_CHAR: g_log.push_back(who + " char"); break;
    case WM_CLOSE: g_log.push_back(who + " close"); break;
    case pmwin::WM_TV_WHEEL: g_log.push_back(who + " wheel " + std::to_string(LONGFROMMP(mp1))); break;
    case LM_SETTOPINDEX: g_log.push_back(who + " settop " + std::to_string(LONGFROMMP(mp1))); break;
    default: break;
  }
}

MRESULT EXPENTRY RecordProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Note(hwnd, msg, mp1, mp2);
  if (msg == WM_CLOSE) return 0;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT EXPENTRY RecordListBox(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Note(hwnd, msg, mp1, mp2);
  return g_listBoxProc(hwnd, msg, mp1, mp2);
}

constexpr LONG kFrameX = 100, kFrameY = 50;

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    WinThreadQueueSetup();
    hab_ = WinInitialize(0);
    WinRegisterClass(hab_, "TvInputRecord", RecordProc, 0, 0);
    frame_ = WinCreateWindow(HWND_DESKTOP, "TvInputRecord", "frame", WS_VISIBLE, kFrameX, kFrameY,
                             300, 200, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(frame_, 0u);
    a_ = Child("a", "TvInputRecord", WS_TABSTOP, 10, 10, 80, 60);
    b_ = Child("b", "TvInputRecord", 0, 100, 10, 80, 60);
    c_ = Child("c", "TvInputRecord", WS_TABSTOP, 10, 100, 80, 60);
    d_ = Child("d", "TvInputRecord", WS_TABSTOP | WS_DISABLED, 100, 100, 40, 40);
    lb_ = Child("lb", WC_LISTBOX, WS_TABSTOP, 190, 10, 100, 120);
    g_names[frame_] = "frame";
    g_listBoxProc = WinSubclassWindow(lb_, RecordListBox);
    Pump();
    g_log.clear();
  }
  void TearDown() override {
    WinDestroyWindow(frame_);
    Pump();
    g_names.clear();
  }
  HWND Child(const char* name, PCSZ cls, ULONG style, LONG x, LONG y, LONG cx, LONG cy) {
    HWND h = WinCreateWindow(frame_, cls, "", WS_VISIBLE | style, x, y, cx, cy, frame_,
                             HWND_BOTTOM, 10 + ULONG(g_names.size()), nullptr, nullptr);
    g_names[h] = name;
    return h;
  }
  void Pump() {
    QMSG q;
    while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
  }
  // A pointer event at (x, y) of the frame, as a driver would hand it up.
  void Pointer(PointerEvent::Kind kind, int button, LONG x, LONG y, uint32_t time,
               uint32_t modifiers = 0) {
    PointerEvent ev;
    ev.kind = kind;
    ev.frame = frame_;
    ev.button = button;
    ev.x = kFrameX + x;
    ev.y = kFrameY + y;
    ev.time = time;
    ev.modifiers = modifiers;
    pmwin::LayerEvents().Pointer(ev);
    Pump();
  }
  void Key(uint32_t keysym, uint32_t text = 0, uint32_t modifiers = 0, bool press = true) {
    KeyEvent ev;
    ev.frame = frame_;
    ev.press = press;
    ev.keysym = keysym;
    ev.text = text;
    ev.scancode = 38;
    ev.modifiers = modifiers;
    pmwin::LayerEvents().Key(ev);
    Pump();
  }
  // The middle of the list box's row i, in frame coordinates (rows run down from its top).
  POINTL Row(int i) {
    FONTMETRICS fm{};
    HPS hps = WinGetPS(lb_);
    pmgpi::SetFont(hps, "9.DejaVu Sans");
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    LONG row = fm.lMaxBaselineExt + 2;
    return POINTL{190 + 20, 10 + 120 - 3 - row * i - row / 2};
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i)
      WinSendMsg(lb_, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(("item " + std::to_string(i)).c_str()));
  }
  LONG Top() { return LONGFROMMR(WinSendMsg(lb_, LM_QUERYTOPINDEX, 0, 0)); }
  LONG Selected(LONG after = LIT_FIRST) {
    return LONGFROMMR(WinSendMsg(lb_, LM_QUERYSELECTION, MPFROMLONG(after), 0));
  }
  HAB hab_ = 0;
  HWND frame_ = 0, a_ = 0, b_ = 0, c_ = 0, d_ = 0, lb_ = 0;
};

constexpr auto P = PointerEvent::Press;
constexpr auto R = PointerEvent::Release;
constexpr auto M = PointerEvent::Motion;
constexpr uint32_t kHeld = display::kModButton1;

struct Step {
  PointerEvent::Kind kind;
  int button;
  LONG x, y;  // frame coordinates
  uint32_t time;
  uint32_t modifiers;
};

TEST_F(Input, PointerMessageSequences) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> want;
  };
  // a lies at (10, 10) of the frame, b at (100, 10).
  const Case cases[] = {
      {"a click", {{P, 1, 15, 17, 0, 0}, {R, 1, 15, 17, 50, kHeld}}, {"a down 5,7", "a up 5,7"}},
      {"a double click",
       {{P, 1, 15, 17, 0, 0}, {R, 1, 15, 17, 50, kHeld}, {P, 1, 16, 18, 300, 0}, {R, 1, 16, 18, 350, kHeld}},
       {"a down 5,7", "a up 5,7", "a dbl 6,8", "a up 6,8"}},
      {"a second click too late",
       {{P, 1, 15, 17, 0, 0}, {R, 1, 15, 17, 50, kHeld}, {P, 1, 15, 17, 400, 0}},
       {"a down 5,7", "a up 5,7", "a down 5,7"}},
      {"a second click too far",
       {{P, 1, 15, 17, 0, 0}, {R, 1, 15, 17, 50, kHeld}, {P, 1, 19, 17, 100, 0}},
       {"a down 5,7", "a up 5,7", "a down 9,7"}},
      {"a third click starts a new pair",
       {{P, 1, 15, 17, 0, 0}, {P, 1, 15, 17, 100, 0}, {P, 1, 15, 17, 200, 0}, {P, 1, 15, 17, 300, 0}},
       {"a down 5,7", "a dbl 5,7", "a down 5,7", "a dbl 5,7"}},
      {"a second click on another window",
       {{P, 1, 15, 17, 0, 0}, {P, 1, 105, 17, 100, 0}}, {"a down 5,7", "b down 5,7"}},
      {"the window that took the press keeps the pointer",
       {{P, 1, 15, 17, 0, 0}, {M, 0, 105, 17, 20, kHeld}, {R, 1, 105, 17, 40, kHeld}},
       {"a down 5,7", "a move 95,7 drag", "a up 95,7"}},
      {"moves without a button go to the window under the pointer",
       {{P, 1, 15, 17, 0, 0}, {R, 1, 15, 17, 10, kHeld}, {M, 0, 105, 17, 20, 0}},
       {"a down 5,7", "a up 5,7", "b move 5,7"}},
      {"a press on no child goes to the frame", {{P, 1, 150, 190, 0, 0}}, {"frame down 150,190"}},
      {"other buttons are not clicks", {{P, 3, 15, 17, 0, 0}, {R, 3, 15, 17, 10, 0}}, {}},
      {"a wheel no window uses stops at the frame", {{P, 5, 15, 17, 0, 0}, {R, 5, 15, 17, 0, 0}},
       {"a wheel 3", "frame wheel 3"}},
  };
  uint32_t base = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base += 10000;  // far from the case before: no pair across cases
    g_log.clear();
    for (const Step& s : c.steps) Pointer(s.kind, s.button, s.x, s.y, base + s.time, s.modifiers);
    EXPECT_EQ(g_log, c.want);
  }
}

// A spin button's arrows take every press: the second press of a double click spins again.
TEST_F(Input, EveryPressOnASpinArrowSpins) {
  // At (150, 160) of the frame, 100 by 20: the arrows are its right 20 pels, up above down.
  HWND spin = Child("spin", WC_SPINBUTTON, 0, 150, 160, 100, 20);
  WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(0));
  struct Case {
    const char* name;
    std::vector<Step> steps;
    LONG want;
  };
  const LONG up = 175, down = 165, arrow = 240;
  const Case cases[] = {
      {"a double click up", {{P, 1, arrow, up, 0, 0}, {R, 1, arrow, up, 40, kHeld},
                             {P, 1, arrow, up, 150, 0}, {R, 1, arrow, up, 190, kHeld}}, 52},
      {"a double click down", {{P, 1, arrow, down, 0, 0}, {R, 1, arrow, down, 40, kHeld},
                               {P, 1, arrow, down, 150, 0}, {R, 1, arrow, down, 190, kHeld}}, 48},
      {"two slow clicks", {{P, 1, arrow, up, 0, 0}, {R, 1, arrow, up, 40, kHeld},
                           {P, 1, arrow, up, 1000, 0}, {R, 1, arrow, up, 1040, kHeld}}, 52},
      {"a double click in the field", {{P, 1, 170, up, 0, 0}, {R, 1, 170, up, 40, kHeld},
                                       {P, 1, 170, up, 150, 0}, {R, 1, 170, up, 190, kHeld}}, 50},
  };
  uint32_t base = 500000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base += 10000;
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(50), 0);
    for (const Step& s : c.steps) Pointer(s.kind, s.button, s.x, s.y, base + s.time, s.modifiers);
    LONG value = -1;
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&value), 0)));
    EXPECT_EQ(c.want, value);
  }
}

TEST_F(Input, ADisplayClockThatWrapsStillPairsClicks) {
  Pointer(P, 1, 15, 17, 0xFFFFFF00u);
  Pointer(P, 1, 15, 17, 0x00000010u);  // 272 ms later, across the wrap
  EXPECT_EQ(g_log, (std::vector<std::string>{"a down 5,7", "a dbl 5,7"}));
}

TEST_F(Input, TabMovesAmongTheShownEnabledTabStops) {
  struct Case {
    uint32_t keysym;
    uint32_t modifiers;
    HWND* want;
  };
  const Case cases[] = {
      {XKB_KEY_Tab, 0, &a_},  // from nowhere in the frame: the first
      {XKB_KEY_Tab, 0, &c_},  // b has no tab stop
      {XKB_KEY_Tab, 0, &lb_},  // d is disabled
      {XKB_KEY_Tab, 0, &a_},  // round again
      {XKB_KEY_Tab, display::kModShift, &lb_},
      {XKB_KEY_ISO_Left_Tab, 0, &c_},
      {XKB_KEY_Tab, display::kModCtrl, &c_},  // Ctrl+Tab is a key for the window
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(i);
    Key(cases[i].keysym, 0, cases[i].modifiers);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), *cases[i].want);
  }
  // The key went to c, which passes what it does not use to its owner.
  EXPECT_EQ(g_log, (std::vector<std::string>{"c char", "frame char"}));
  WinShowWindow(c_, FALSE);  // a hidden window is no stop
  WinSetFocus(HWND_DESKTOP, a_);
  Key(XKB_KEY_Tab);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), lb_);
}

TEST_F(Input, KeysBecomeCharMessagesForTheFocus) {
  struct Case {
    const char* name;
    uint32_t keysym, text, modifiers;
    bool press;
    USHORT fs, ch, vk;
  };
  const Case cases[] = {
      {"a letter", XKB_KEY_x, 'x', 0, true, KC_CHAR | KC_SCANCODE, 'x', 0},
      {"its release", XKB_KEY_x, 'x', 0, false, KC_CHAR | KC_SCANCODE | KC_KEYUP, 'x', 0},
      {"Greek", XKB_KEY_Greek_alpha, 0x3B1, 0, true, KC_CHAR | KC_SCANCODE, 0x3B1, 0},
      {"Enter types no character", XKB_KEY_Return, 0x0D, 0, true, KC_VIRTUALKEY | KC_SCANCODE, 0,
       VK_NEWLINE},
      {"shifted F1", XKB_KEY_F1, 0, display::kModShift, true,
       KC_VIRTUALKEY | KC_SHIFT | KC_SCANCODE, 0, VK_F1},
      {"Alt with a letter", XKB_KEY_q, 'q', display::kModAlt, true, KC_CHAR | KC_ALT | KC_SCANCODE,
       'q', 0},
      {"beyond 16 bits no character", 0x0101F600, 0x1F600, 0, true, KC_SCANCODE, 0, 0},
  };
  static QMSG got;
  WinSetFocus(HWND_DESKTOP, a_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyEvent ev;
    ev.frame = frame_;
    ev.press = c.press;
    ev.keysym = c.keysym;
    ev.text = c.text;
    ev.scancode = 38;
    ev.modifiers = c.modifiers;
    pmwin::LayerEvents().Key(ev);
    ASSERT_TRUE(WinPeekMsg(hab_, &got, 0, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(got.hwnd, a_);
    EXPECT_EQ(got.msg, ULONG(WM_CHAR));
    EXPECT_EQ(SHORT1FROMMP(got.mp1), c.fs);
    EXPECT_EQ(CHAR4FROMMP(got.mp1), 38);
    EXPECT_EQ(SHORT1FROMMP(got.mp2), c.ch);
    EXPECT_EQ(SHORT2FROMMP(got.mp2), c.vk);
  }
  // With the focus outside the frame, the frame gets the key.
  WinSetFocus(HWND_DESKTOP, 0);
  Key(XKB_KEY_x, 'x');
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame char"}));
}

TEST_F(Input, TheWheelScrollsTheListBoxUnderThePointer) {
  Fill(20);
  POINTL p = Row(0);
  Pointer(P, 5, p.x, p.y, 1000);
  EXPECT_EQ(Top(), 3);
  Pointer(P, 4, p.x, p.y, 1100);
  Pointer(P, 4, p.x, p.y, 1200);  // no further than the first
  EXPECT_EQ(Top(), 0);
  for (int i = 0; i < 10; ++i) Pointer(P, 5, p.x, p.y, 2000 + i);  // no further than the last
  EXPECT_EQ(Top(), 19);
  std::vector<std::string> want = {"lb wheel 3", "lb settop 3", "lb wheel -3", "lb settop 0",
                                   "lb wheel -3", "lb settop 0"};
  for (LONG to : {3, 6, 9, 12, 15, 18, 19, 19, 19, 19}) {
    want.push_back("lb wheel 3");
    want.push_back("lb settop " + std::to_string(to));
  }
  EXPECT_EQ(g_log, want);
  g_log.clear();
  Pointer(R, 5, p.x, p.y, 3000);  // a notch is its press
  EXPECT_EQ(g_log, std::vector<std::string>{});
}

TEST_F(Input, DraggingSelectsInASingleSelectionListBoxOnly) {
  Fill(5);
  POINTL r0 = Row(0), r2 = Row(2);
  Pointer(P, 1, r0.x, r0.y, 1000);
  EXPECT_EQ(Selected(), 0);
  Pointer(M, 0, r2.x, r2.y, 1010, kHeld);
  EXPECT_EQ(Selected(), 2);
  Pointer(M, 0, r2.x, 5, 1020, kHeld);  // below the list box: nothing to select
  EXPECT_EQ(Selected(), 2);
  Pointer(R, 1, r2.x, 5, 1030, kHeld);
  Pointer(M, 0, r0.x, r0.y, 1040);  // the button is up: no drag
  EXPECT_EQ(Selected(), 2);

  // Every press toggles a row of a multiple-selection list box: a drag must not toggle the
  // row at every move.
  HWND multi = WinCreateWindow(frame_, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL, 190, 10, 100,
                               120, frame_, HWND_TOP, 99, nullptr, nullptr);
  for (int i = 0; i < 5; ++i) WinSendMsg(multi, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP("x"));
  Pointer(P, 1, r0.x, r0.y, 5000);
  for (int i = 1; i <= 3; ++i) Pointer(M, 0, r0.x, r0.y - i, 5000 + uint32_t(i), kHeld);
  Pointer(M, 0, r2.x, r2.y, 5010, kHeld);
  Pointer(R, 1, r2.x, r2.y, 5020, kHeld);
  auto sel = [&](LONG after) {
    return LONGFROMMR(WinSendMsg(multi, LM_QUERYSELECTION, MPFROMLONG(after), 0));
  };
  EXPECT_EQ(sel(LIT_FIRST), 0);
  EXPECT_EQ(sel(0), LIT_NONE);
}

TEST_F(Input, WhatTheWindowManagerDid) {
  WinSetFocus(HWND_DESKTOP, 0);
  pmwin::LayerEvents().FocusIn(frame_);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame_);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a_);  // its first tab stop
  WinSetFocus(HWND_DESKTOP, c_);
  pmwin::LayerEvents().FocusIn(frame_);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c_);  // a window of it had the focus: it keeps it

  pmwin::LayerEvents().Configure(frame_, 320, 240);
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(frame_, &swp));
  EXPECT_EQ(swp.cx, 320);
  EXPECT_EQ(swp.cy, 240);
  EXPECT_EQ(swp.x, kFrameX);

  pmwin::LayerEvents().Close(frame_);
  Pump();
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame close"}));

  // A frame that lost the keyboard between two clicks has no pair.
  g_log.clear();
  Pointer(P, 1, 15, 17, 9000);
  pmwin::LayerEvents().FocusOut(frame_);
  Pointer(P, 1, 15, 17, 9100);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a down 5,7", "a down 5,7"}));
}

}  // namespace
