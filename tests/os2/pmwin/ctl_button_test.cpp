// Buttons: the BTNCDATA window params, check and radio states, clicks and their messages,
// and the painting of text and icons. Statics, entry fields and frames are here too.
#include <cstring>

#include "ctl_fixture.h"
#include "os2desk.h"

using namespace ctltest;

namespace {

// A BMP of side by side pels, all of one colour (0xRRGGBB), opaque.
std::vector<unsigned char> SolidBmp(int side, ULONG rgb) {
  std::vector<unsigned char> b(54 + 4 * side * side, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, side);
  put32(22, side);
  b[26] = 1;
  b[28] = 32;
  for (int i = 0; i < side * side; ++i) {
    b[54 + 4 * i] = rgb & 0xFF;
    b[55 + 4 * i] = (rgb >> 8) & 0xFF;
    b[56 + 4 * i] = (rgb >> 16) & 0xFF;
    b[57 + 4 * i] = 0xFF;
  }
  return b;
}

BTNCDATA QueryParams(HWND b, BOOL* ok = nullptr) {
  BTNCDATA cd;
  std::memset(&cd, 0xAB, sizeof cd);
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CTLDATA;
  wp.cbCtlData = 10;
  wp.pCtlData = &cd;
  BOOL r = LONGFROMMR(WinSendMsg(b, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0));
  if (ok) *ok = r;
  return cd;
}

// BTNCDATA is packed, so its image field is read by value, never bound to a reference.
ULONG ImageOf(const BTNCDATA& cd) { return cd.hImage; }

class Buttons : public Controls {};

TEST_F(Buttons, WindowParamsCarryBtncdata) {
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON, "OK", 80, 30);
  BOOL ok = FALSE;
  BTNCDATA cd = QueryParams(b, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(cd.cb, 10);
  EXPECT_EQ(cd.fsCheckState, 0);
  EXPECT_EQ(cd.fsHiliteState, 0);
  EXPECT_EQ(ImageOf(cd), 0u);

  // The morphing sequence: query, set the image, set BS_ICON.
  HPOINTER icon = pmgpi::CreatePointerFromBytes(SolidBmp(32, 0xFF0000).data(), 54 + 4 * 32 * 32);
  ASSERT_NE(icon, 0u);
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CTLDATA;
  wp.cbCtlData = 10;
  wp.pCtlData = &cd;
  cd.hImage = icon;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0)), TRUE);
  EXPECT_EQ(ImageOf(QueryParams(b)), icon);
  EXPECT_TRUE(WinSetWindowBits(b, QWL_STYLE, BS_ICON, BS_ICON));
  WinInvalidateRect(b, nullptr, FALSE);
  // The button (at 10, 10, 80 by 30) shows the red icon in its middle instead of its text.
  EXPECT_EQ(Pel(50, 25), 0xFF0000u);
  EXPECT_EQ(WindowText(b), "OK");

  // A record too small for BTNCDATA is refused, and nothing is written.
  wp.cbCtlData = 9;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0)), FALSE);
  wp.fsStatus = WPM_CTLDATA;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0)), FALSE);
  // Text and control data in one query.
  char text[8] = {0};
  BTNCDATA cd2{};
  WNDPARAMS both{};
  both.fsStatus = WPM_CTLDATA | WPM_TEXT;
  both.cchText = sizeof text;
  both.pszText = text;
  both.cbCtlData = 10;
  both.pCtlData = &cd2;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, WM_QUERYWINDOWPARAMS, MPFROMP(&both), 0)), TRUE);
  EXPECT_STREQ(text, "OK");
  EXPECT_EQ(ImageOf(cd2), icon);
}

TEST_F(Buttons, PushButtonPostsCommand) {
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON, "Go", 80, 30, 7);
  WinSendMsg(b, BM_CLICK, MPL(TRUE), 0);
  // The pointer: down and up inside the button is a click; up outside is not.
  WinSendMsg(b, WM_BUTTON1DOWN, MPFROM2SHORT(5, 5), 0);
  WinSendMsg(b, WM_BUTTON1UP, MPFROM2SHORT(5, 5), 0);
  WinSendMsg(b, WM_BUTTON1DOWN, MPFROM2SHORT(5, 5), 0);
  WinSendMsg(b, WM_BUTTON1UP, MPFROM2SHORT(200, 5), 0);
  Pump();
  int commands = 0;
  for (const Event& e : Events())
    if (e.msg == WM_COMMAND && e.id == 7) ++commands;
  EXPECT_EQ(commands, 2);
}

struct CheckCase {
  const char* name;
  ULONG style;
  int clicks;
  USHORT expect;
  bool notified;
};

TEST_F(Buttons, CheckBoxes) {
  const CheckCase cases[] = {
      {"auto check box, one click", BS_AUTOCHECKBOX, 1, 1, true},
      {"auto check box, two clicks", BS_AUTOCHECKBOX, 2, 0, true},
      {"auto three-state, two clicks", BS_AUTO3STATE, 2, 2, true},
      {"plain check box is left to its owner", BS_CHECKBOX, 1, 0, true},
  };
  for (const CheckCase& c : cases) {
    HWND b = Make(WC_BUTTON, c.style, "Check", 100, 20);
    Events().clear();
    for (int i = 0; i < c.clicks; ++i) WinSendMsg(b, BM_CLICK, MPL(TRUE), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)), c.expect) << c.name;
    EXPECT_EQ(QueryParams(b).fsCheckState, c.expect) << c.name;
    bool clicked = false;
    for (const Event& e : Events()) clicked |= e.msg == WM_CONTROL && e.code == BN_CLICKED;
    EXPECT_EQ(clicked, c.notified) << c.name;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_SETCHECK, MPL(1), 0)), c.expect) << c.name;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)), 1) << c.name;
    WinDestroyWindow(b);
  }
}

TEST_F(Buttons, RadioButtonsOfAGroup) {
  // Two groups of auto radio buttons: a, b, c and then d, e (d starts the second group).
  HWND r[5];
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) {
    ULONG style = BS_AUTORADIOBUTTON | ((i == 0 || i == 3) ? WS_GROUP : 0);
    // Each new window goes to the bottom, so the z-order from the top is the order made.
    r[i] = WinCreateWindow(owner_, WC_BUTTON, names[i], WS_VISIBLE | style, 10, 10 + 20 * i, 80,
                           18, owner_, HWND_BOTTOM, 200 + i, nullptr, nullptr);
    ASSERT_NE(r[i], 0u);
  }
  WinSendMsg(r[3], BM_CLICK, MPL(TRUE), 0);
  WinSendMsg(r[0], BM_CLICK, MPL(TRUE), 0);
  WinSendMsg(r[2], BM_CLICK, MPL(TRUE), 0);
  std::vector<USHORT> got;
  for (HWND h : r) got.push_back(SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, 0, 0)));
  EXPECT_EQ(got, (std::vector<USHORT>{0, 0, 1, 1, 0}));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(r[1], BM_QUERYCHECKINDEX, 0, 0)), 2);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(r[4], BM_QUERYCHECKINDEX, 0, 0)), 0);
}

TEST_F(Buttons, SpaceClicksOnRelease) {
  HWND b = Make(WC_BUTTON, BS_AUTOCHECKBOX, "Check", 100, 20);
  WinSendMsg(b, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_SPACE));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, BM_QUERYHILITE, 0, 0)), TRUE);
  WinSendMsg(b, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | KC_KEYUP, 0), MPFROM2SHORT(0, VK_SPACE));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)), 1);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(b, BM_QUERYHILITE, 0, 0)), FALSE);
}

TEST_F(Buttons, PaintText) {
  HWND b = Make(WC_BUTTON, BS_PUSHBUTTON, "Press", 80, 30);
  ASSERT_NE(b, 0u);
  EXPECT_GT(DarkPels(30, 15, 70, 35), 20) << "the label";
  WinSetWindowText(b, "");
  EXPECT_EQ(DarkPels(20, 16, 80, 34), 0) << "no label";
}

// Statics, the entry field and the frame share the same checks: a text shows where its
// style puts it.
TEST_F(Buttons, StaticTextPlacement) {
  struct Case {
    const char* name;
    ULONG style;
    LONG x0, x1;   // where the dark pels must be (owner coordinates)
  } cases[] = {
      {"left", SS_TEXT | DT_LEFT | DT_VCENTER, 10, 60},
      {"right", SS_TEXT | DT_RIGHT | DT_VCENTER, 110, 160},
      {"centre", SS_TEXT | DT_CENTER | DT_VCENTER, 60, 110},
  };
  for (const Case& c : cases) {
    HWND s = Make(WC_STATIC, c.style, "Label", 150, 20);
    EXPECT_GT(DarkPels(c.x0, 10, c.x1, 30), 15) << c.name;
    EXPECT_EQ(DarkPels(10, 10, 160, 30) - DarkPels(c.x0, 10, c.x1, 30), 0) << c.name;
    WinDestroyWindow(s);
  }
}

TEST_F(Buttons, StaticIconAndHandle) {
  HWND s = Make(WC_STATIC, SS_ICON, "", 40, 40);
  HPOINTER icon = pmgpi::CreatePointerFromBytes(SolidBmp(32, 0x00FF00).data(), 54 + 4 * 32 * 32);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(s, SM_SETHANDLE, MPL(icon), 0)), TRUE);
  EXPECT_EQ(ULONGFROMMR(WinSendMsg(s, SM_QUERYHANDLE, 0, 0)), icon);
  // Drawn at the top left of the static (10, 10, 40 by 40): pels 10..41 across, 18..49 up.
  EXPECT_EQ(Pel(20, 40), 0x00FF00u);
}

TEST_F(Buttons, EntryFieldEditing) {
  HWND e = Make(WC_ENTRYFIELD, ES_LEFT, "abc", 150, 24);
  EXPECT_EQ(WindowText(e), "abc");
  auto key = [&](USHORT vk) {
    WinSendMsg(e, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, vk));
  };
  auto ch = [&](USHORT c) { WinSendMsg(e, WM_CHAR, MPFROM2SHORT(KC_CHAR, 0), MPFROM2SHORT(c, 0)); };
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_QUERYCHANGED, 0, 0)), FALSE);  // made with it: no change
  key(VK_BACKSPACE);
  ch('x');
  key(VK_HOME);
  ch('>');
  key(VK_RIGHT);
  key(VK_DELETE);
  ch(0xE9);  // e acute, stored as UTF-8
  EXPECT_EQ(WindowText(e), ">a\xC3\xA9x");
  key(VK_LEFT);  // over the two bytes of one character
  key(VK_BACKSPACE);
  EXPECT_EQ(WindowText(e), ">\xC3\xA9x");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_QUERYCHANGED, 0, 0)), TRUE);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_QUERYCHANGED, 0, 0)), FALSE);
  WinSendMsg(e, EM_SETREADONLY, MPL(TRUE), 0);
  ch('z');
  EXPECT_EQ(WindowText(e), ">\xC3\xA9x");
  WinSendMsg(e, EM_SETREADONLY, MPL(FALSE), 0);
  WinSendMsg(e, EM_SETTEXTLIMIT, MPL(4), 0);
  ch('1');
  ch('2');
  EXPECT_EQ(WindowText(e), ">\xC3\xA9x") << "the limit counts bytes: nothing more fits";
  EXPECT_TRUE(WinSetWindowText(e, std::string(5000, 'w').c_str()));
  EXPECT_EQ(WinQueryWindowTextLength(e), 5000);  // a program's text is never cut
  EXPECT_GT(DarkPels(14, 14, 150, 30), 20) << "the text";
}

TEST_F(Buttons, FrameMakesItsControlsAndTakesAnIcon) {
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_DLGBORDER;
  HWND f = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Title", WS_VISIBLE, 0, 0, 300, 200, 0,
                           HWND_TOP, 50, &fcd, nullptr);
  ASSERT_NE(f, 0u);
  HWND title = WinWindowFromID(f, FID_TITLEBAR);
  ASSERT_NE(title, 0u);
  EXPECT_NE(WinWindowFromID(f, FID_SYSMENU), 0u);
  EXPECT_NE(WinWindowFromID(f, FID_MINMAX), 0u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(f, WM_QUERYFRAMECTLCOUNT, 0, 0)), 3);
  char cls[8] = {0};
  WinQueryClassName(title, sizeof cls, cls);
  EXPECT_STREQ(cls, "#9");
  EXPECT_EQ(WindowText(title), "Title");
  WinSetWindowText(f, "Renamed");
  EXPECT_EQ(WindowText(title), "Renamed");
  SWP swp{};
  WinQueryWindowPos(title, &swp);
  EXPECT_EQ(swp.y + swp.cy, 200 - 3) << "the title bar runs along the top, inside the border";

  HPOINTER icon = pmgpi::CreatePointerFromBytes(SolidBmp(32, 0x0000FF).data(), 54 + 4 * 32 * 32);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(f, WM_SETICON, MPL(icon), 0)), TRUE);
  EXPECT_EQ(ULONGFROMMR(WinSendMsg(f, WM_QUERYICON, 0, 0)), icon);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(f, WM_SETICON, MPL(0x12345), 0)), FALSE) << "not a pointer";
  EXPECT_EQ(ULONGFROMMR(WinSendMsg(f, WM_QUERYICON, 0, 0)), icon);

  // A client added later takes the rest of the frame.
  HWND client = WinCreateWindow(f, WC_STATIC, "", WS_VISIBLE | SS_BKGNDRECT, 0, 0, 0, 0, f,
                                HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
  WinSendMsg(f, WM_UPDATEFRAME, MPL(0), 0);
  WinQueryWindowPos(client, &swp);
  EXPECT_EQ(swp.x, 3);
  EXPECT_EQ(swp.y, 3);
  EXPECT_EQ(swp.cx, 300 - 6);
  SWP tpos{};
  WinQueryWindowPos(title, &tpos);
  EXPECT_EQ(swp.y + swp.cy, tpos.y);
  // The client's rectangle is what WM_CALCFRAMERECT answers, and back again.
  RECTL r{0, 0, 300, 200};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(f, WM_CALCFRAMERECT, MPFROMP(&r), MPL(TRUE))), TRUE);
  EXPECT_EQ(r.xLeft, swp.x);
  EXPECT_EQ(r.yBottom, swp.y);
  EXPECT_EQ(r.xRight, swp.x + swp.cx);
  EXPECT_EQ(r.yTop, swp.y + swp.cy);
  WinSendMsg(f, WM_CALCFRAMERECT, MPFROMP(&r), MPL(FALSE));
  EXPECT_EQ(r.xLeft, 0);
  EXPECT_EQ(r.yTop, 200);
  std::string path = std::string(TV_BINARY_DIR) + "/ctl-test-frame.png";
  EXPECT_TRUE(WinTvSaveWindowPNG(f, path.c_str()));
  WinDestroyWindow(f);
}

}  // namespace

namespace {

// The mark in a check box or radio button shows its state: dark pels inside the box only
// when checked (the box's own outline is mid grey).
TEST_F(Buttons, PaintCheckMarks) {
  struct Case {
    const char* name;
    ULONG style;
    USHORT check;
    bool marked;
  } cases[] = {
      {"check box, unchecked", BS_AUTOCHECKBOX, 0, false},
      {"check box, checked", BS_AUTOCHECKBOX, 1, true},
      {"radio button, unchecked", BS_AUTORADIOBUTTON, 0, false},
      {"radio button, checked", BS_AUTORADIOBUTTON, 1, true},
  };
  for (const Case& c : cases) {
    HWND b = Make(WC_BUTTON, c.style, "", 100, 20);
    WinSendMsg(b, BM_SETCHECK, MPL(c.check), 0);
    // The box is 13 pels square at the left, centred: (11, 13) to (24, 26) in the owner.
    EXPECT_EQ(DarkPels(11, 13, 24, 26) > 0, c.marked) << c.name;
    WinDestroyWindow(b);
  }
}

}  // namespace

// Cut, copy and paste, by message and by the keys a user types, through the layer's own
// clipboard (no display here): a private clipboard folder for the test.
TEST_F(Buttons, EntryFieldClipboard) {
  char tmpl[] = "/tmp/tv-entry-clip-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  HWND e = Make(WC_ENTRYFIELD, ES_LEFT, "pear apple", 150, 24);
  HWND secret = Make(WC_ENTRYFIELD, ES_LEFT | ES_UNREADABLE, "hidden", 150, 24, 102);
  auto sel = [&](HWND w, int a, int b) { WinSendMsg(w, EM_SETSEL, MPFROM2SHORT(a, b), 0); };
  auto key = [&](USHORT fs, USHORT ch, USHORT vk) {
    WinSendMsg(e, WM_CHAR, MPFROM2SHORT(fs, 0), MPFROM2SHORT(ch, vk));
  };
  auto clip = [&]() {
    std::string text;
    if (!WinOpenClipbrd(0)) return std::string("(not open)");
    if (ULONG d = WinQueryClipbrdData(0, CF_TEXT)) text = reinterpret_cast<const char*>(d);
    WinCloseClipbrd(0);
    return text;
  };
  auto setClip = [&](const char* text) {
    ASSERT_TRUE(WinOpenClipbrd(0));
    WinEmptyClipbrd(0);
    WinSetClipbrdData(0, reinterpret_cast<ULONG>(text), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(0);
  };
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_COPY, 0, 0)), FALSE) << "nothing selected";
  sel(e, 0, 4);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_COPY, 0, 0)), TRUE);
  EXPECT_EQ(clip(), "pear");
  EXPECT_EQ(WindowText(e), "pear apple");
  sel(e, 4, 10);
  key(KC_CHAR | KC_CTRL, 'x', 0);  // Ctrl+X
  EXPECT_EQ(WindowText(e), "pear");
  EXPECT_EQ(clip(), " apple");
  sel(e, 0, 0);
  key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_INSERT);  // Shift+Insert pastes
  EXPECT_EQ(WindowText(e), " applepear");
  setClip("one\ntwo");
  sel(e, 0, 6);
  key(KC_CHAR | KC_CTRL, 'V', 0);  // with Shift held too
  EXPECT_EQ(WindowText(e), "onepear") << "a field takes the first line";
  sel(e, 3, 7);
  key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_DELETE);  // Shift+Delete cuts
  EXPECT_EQ(WindowText(e), "one");
  EXPECT_EQ(clip(), "pear");
  WinSendMsg(e, EM_SETTEXTLIMIT, MPL(5), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_PASTE, 0, 0)), FALSE) << "past the limit: refused whole";
  EXPECT_EQ(WindowText(e), "one");
  WinSendMsg(e, EM_SETREADONLY, MPL(TRUE), 0);
  sel(e, 0, 3);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_CUT, 0, 0)), FALSE);
  EXPECT_EQ(WindowText(e), "one");
  sel(secret, 0, 6);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(secret, EM_COPY, 0, 0)), FALSE) << "a password never leaves";
  EXPECT_EQ(clip(), "pear");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}
