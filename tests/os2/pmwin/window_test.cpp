// The window tree: handles, relations, texts, class names, words and style bits, positions
// and frame states, focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os2gpi.h"
#include "os2win.h"

namespace {

// Hands every message to the default procedure, so the tests see the layer's default behaviour.
// SubclassingAndRefusedCreation also compares its address with what WinSubclassWindow returns.
MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Gives each test a message queue and the plain window class. There is no TearDown, so a test
// destroys what it makes: the check in SubclassingAndRefusedCreation that the desktop has no child
// would fail on a main window left behind in the same process.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    WinThreadQueueSetup();
    // The 16 is the number of bytes of window words, and WindowWordsAndStyleBits depends on that
    // exact number.
    ASSERT_TRUE(WinRegisterClass(0, "TvWinTestPlain", PlainProc, 0, 16));
  }
  // New windows go on top of their siblings unless the caller names another place, and the
  // relation tests count on that order. The check is an EXPECT because ASSERT macros need a
  // function that returns void, so after a failure the caller goes on with a handle of 0.
  HWND Make(HWND parent, HWND owner = 0, ULONG id = 0, PCSZ cls = "TvWinTestPlain",
            HWND behind = HWND_TOP) {
    HWND h = WinCreateWindow(parent, cls, "", WS_VISIBLE, 0, 0, 50, 40, owner, behind, id,
                             nullptr, nullptr);
    EXPECT_NE(h, 0u);
    return h;
  }
};

TEST_F(Tree, HandlesAreOursAndStaleOnesStayInvalid) {
  HWND a = Make(HWND_DESKTOP);
  HWND child = Make(a);
  EXPECT_GE(a, 0x80000000u);
  EXPECT_TRUE(WinIsWindow(0, a));
  EXPECT_TRUE(WinIsWindow(0, HWND_DESKTOP));
  EXPECT_TRUE(WinIsWindow(0, HWND_OBJECT));
  ASSERT_TRUE(WinDestroyWindow(a));
  HWND b = Make(HWND_DESKTOP);
  // A new window never takes the handle of one just destroyed.
  EXPECT_NE(b, a);
  EXPECT_NE(b, child);
  // Each entry breaks a handle in a different way. The X-like id lacks the top bit that window
  // handles carry, while b with one bit flipped keeps it and differs from a live handle only
  // there.
  struct {
    HWND hwnd;
    const char* what;
  } const invalid[] = {
      {a, "destroyed"},        {child, "child of a destroyed window"},
      {0, "zero"},             {3, "not a window"},
      {0x00400001u, "an X-like id"}, {b ^ 0x00100000u, "wrong generation"},
      {b + 1, "unused slot"},  {0xFFFFFFFFu, "all bits"},
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.what);
    // Reading clears the error, so this drops what the previous round left. The reads after the
    // calls below work the same way: each one shows that the call just before it set the error.
    WinGetLastError(0);
    EXPECT_FALSE(WinIsWindow(0, c.hwnd));
    EXPECT_EQ(WinQueryWindow(c.hwnd, QW_PARENT), 0u);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
    char buf[16] = "untouched";
    EXPECT_EQ(WinQueryClassName(c.hwnd, sizeof buf, buf), 0);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_FALSE(WinSetWindowPos(c.hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE));
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
    EXPECT_EQ(WinSendMsg(c.hwnd, WM_USER, 0, 0), nullptr);
    EXPECT_FALSE(WinDestroyWindow(c.hwnd));
  }
  // Reading the error clears it.
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
  EXPECT_EQ(WinGetLastError(0), 0u);
  WinDestroyWindow(b);
}

TEST_F(Tree, EveryRelationOfWinQueryWindow) {
  // Main windows, made in this order, so m3 is on top: m3, m2, m1.
  HWND m1 = Make(HWND_DESKTOP);
  HWND m2 = Make(HWND_DESKTOP);
  HWND m3 = Make(HWND_DESKTOP);
  // Children of m1 from the top: c, b, a (each new one goes on top) and d at the bottom.
  HWND a = Make(m1);
  HWND b = Make(m1);
  HWND c = Make(m1);
  HWND d = Make(m1, 0, 0, "TvWinTestPlain", HWND_BOTTOM);
  HWND grand = Make(a);
  // Made last and on top, so the children of m1 from the top are now ownedBySibling, c, b, a, d.
  HWND ownedBySibling = Make(m1, grand);  // its owner normalises to a, its sibling
  HWND ownedFar = Make(m2, grand);        // owner in another main window: no sibling
  WinSetOwner(m2, a);                     // a main window owned inside m1: normalises to m1
  HWND lone = Make(HWND_OBJECT);

  // QW_FRAMEOWNER climbs from the owner through its parents to a window with the same parent as
  // the one asked about. For ownedBySibling, grand leads to a, whose parent is m1 too. For
  // ownedFar the climb goes grand, a, m1 and meets no child of m2, so the answer is 0. For m2 it
  // goes from a to m1, which is on the desktop like m2.
  struct {
    HWND hwnd;
    LONG cmd;
    HWND want;
    const char* what;
  } const cases[] = {
      {a, QW_PARENT, m1, "parent"},
      {m1, QW_PARENT, HWND_DESKTOP, "a main window's parent is the desktop"},
      {HWND_DESKTOP, QW_PARENT, 0, "the desktop has no parent"},
      {lone, QW_PARENT, HWND_OBJECT, "object window"},
      {m1, QW_TOP, ownedBySibling, "topmost child"},
      {m1, QW_BOTTOM, d, "bottom child"},
      {grand, QW_TOP, 0, "no children"},
      {c, QW_NEXT, b, "next below"},
      {b, QW_NEXT, a, "next below again"},
      {a, QW_NEXT, d, "next down to the bottom one"},
      {d, QW_NEXT, 0, "nothing below the bottom"},
      {a, QW_PREV, b, "previous above"},
      {ownedBySibling, QW_PREV, 0, "nothing above the top"},
      {ownedBySibling, QW_OWNER, grand, "owner"},
      {a, QW_OWNER, 0, "no owner"},
      {m3, QW_NEXTTOP, m2, "next main window"},
      {a, QW_NEXTTOP, m3, "from inside m1, the bottom main window, round to the top"},
      {m3, QW_PREVTOP, m1, "previous main window, round the list"},
      {ownedBySibling, QW_FRAMEOWNER, a, "owner taken up to a sibling"},
      {ownedFar, QW_FRAMEOWNER, 0, "owner with no sibling on its way up"},
      {m2, QW_FRAMEOWNER, m1, "main window owned from inside another"},
      {a, 99, 0, "unknown relation"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(WinQueryWindow(k.hwnd, k.cmd), k.want);
  }
  // Z-order changes move the relations with them.
  ASSERT_TRUE(WinSetWindowPos(d, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_EQ(WinQueryWindow(m1, QW_TOP), d);
  // Here the second argument is the sibling to go behind, so d lands directly below a and is the
  // bottom child again. With SWP_ZORDER alone the zeros for place and size are not used.
  ASSERT_TRUE(WinSetWindowPos(d, a, 0, 0, 0, 0, SWP_ZORDER));
  EXPECT_EQ(WinQueryWindow(a, QW_NEXT), d);
  EXPECT_EQ(WinQueryWindow(m1, QW_BOTTOM), d);
  // Destroying a window takes it out of every relation.
  WinDestroyWindow(a);
  EXPECT_EQ(WinQueryWindow(b, QW_NEXT), d);
  // grand went with its parent a, so the owner has to read as 0 and not as a stale handle.
  EXPECT_EQ(WinQueryWindow(ownedBySibling, QW_OWNER), 0u);
  for (HWND h : {m1, m2, m3, lone}) WinDestroyWindow(h);
}

TEST_F(Tree, TextsOfAnyLengthAndClassNames) {
  HWND w = Make(HWND_DESKTOP);
  std::string big(100000, 'x');
  // The odd last character shows up a text that lost its end or was cut by one.
  big[99999] = 'y';
  ASSERT_TRUE(WinSetWindowText(w, big.c_str()));
  EXPECT_EQ(WinQueryWindowTextLength(w), 100000);
  // The buffer size counts the ending zero and the returned length does not: 100001 bytes give
  // 100000 characters, and below 4 bytes give 3.
  std::string back(100001, '\0');
  EXPECT_EQ(WinQueryWindowText(w, 100001, back.data()), 100000);
  EXPECT_EQ(back.c_str(), big);
  char small[4] = "zzz";
  EXPECT_EQ(WinQueryWindowText(w, 4, small), 3);
  EXPECT_STREQ(small, "xxx");

  char cls[64];
  EXPECT_EQ(WinQueryClassName(w, sizeof cls, cls), 14);
  EXPECT_STREQ(cls, "TvWinTestPlain");
  EXPECT_EQ(WinQueryClassName(w, 3, cls), 2);  // cut to fit, always ended
  EXPECT_STREQ(cls, "Tv");
  struct {
    PCSZ cls;
  } const predefined[] = {{WC_FRAME}, {WC_BUTTON}, {WC_STATIC}, {WC_ENTRYFIELD},
                          {WC_LISTBOX}, {WC_TITLEBAR}, {WC_SPINBUTTON}};
  for (const auto& p : predefined) {
    SCOPED_TRACE(p.cls);
    HWND h = WinCreateWindow(w, p.cls, "", 0, 0, 0, 40, 40, w, HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_GT(WinQueryClassName(h, sizeof cls, cls), 0);
    EXPECT_STREQ(cls, p.cls);
    WinDestroyWindow(h);
  }
  EXPECT_EQ(WinCreateWindow(w, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr,
                            nullptr),
            0u);
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_CLASS_NOT_FOUND));
  // The predefined classes cannot be replaced by a program.
  EXPECT_FALSE(WinRegisterClass(0, WC_LISTBOX, PlainProc, 0, 0));
  WinDestroyWindow(w);
}

TEST_F(Tree, FrameTitleIsItsText) {
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX;
  HWND client = 0;
  // Naming a class makes a client window of that class, found again under FID_CLIENT. FrameStates
  // passes a null class and asks for no client.
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TvWinTestPlain", "My title", 0, 0,
                                  0, &client);
  ASSERT_NE(frame, 0u);
  ASSERT_NE(client, 0u);
  EXPECT_EQ(WinQueryWindow(frame, QW_PARENT), HWND_DESKTOP);
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
  EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
  char buf[32];
  WinQueryWindowText(frame, sizeof buf, buf);
  EXPECT_STREQ(buf, "My title");
  WinSetWindowText(frame, "Another");
  WinQueryWindowText(frame, sizeof buf, buf);
  EXPECT_STREQ(buf, "Another");
  WinDestroyWindow(frame);
  // The client is a child of the frame and is destroyed with it.
  EXPECT_FALSE(WinIsWindow(0, client));
}

TEST_F(Tree, WindowWordsAndStyleBits) {
  HWND w = Make(HWND_DESKTOP, 0, 42);
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 42);
  EXPECT_TRUE(WinSetWindowULong(w, 0, 0xDEADBEEF));
  // The last offset that holds a 4-byte value: 12 + 4 is exactly 16, while 13 + 4 is 17.
  EXPECT_TRUE(WinSetWindowULong(w, 12, 7));
  EXPECT_EQ(WinQueryWindowULong(w, 0), 0xDEADBEEFu);
  EXPECT_EQ(WinQueryWindowULong(w, 12), 7u);
  EXPECT_FALSE(WinSetWindowULong(w, 13, 1));  // would reach past the 16 bytes
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_PARAMETER_OUT_OF_RANGE));
  int x = 0;
  // With 8-byte pointers this fills bytes 4 to 11, between the two values stored at 0 and 12.
  EXPECT_TRUE(WinSetWindowPtr(w, 4, &x));
  EXPECT_EQ(WinQueryWindowPtr(w, 4), &x);

  ULONG before = WinQueryWindowULong(w, QWL_STYLE);
  // The third argument gives the new values and the fourth says which bits take them; bits outside
  // the mask keep theirs.
  EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, 0x0080, 0x0080));
  EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE), before | 0x0080);
  EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, 0x0000, 0x0081));  // clears only the mask
  EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE), before & ~0x0081UL);
  EXPECT_TRUE(WinIsWindowVisible(w));
  // Visibility is read from the style, so clearing the bit directly hides the window without a
  // call to hide it.
  EXPECT_TRUE(WinSetWindowBits(w, QWL_STYLE, 0, WS_VISIBLE));
  EXPECT_FALSE(WinIsWindowVisible(w));
  WinDestroyWindow(w);
}

TEST_F(Tree, FrameStates) {
  ULONG flags = FCF_TITLEBAR;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "f", 0, 0, 0,
                                  nullptr);
  ASSERT_NE(frame, 0u);
  // This is the place the restore steps must come back to.
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 30, 40, 200, 100, SWP_MOVE | SWP_SIZE));
  HWND plain = Make(HWND_DESKTOP);
  // The steps run in order on one frame, each starting from the state the last one left.
  // Minimizing keeps the rectangle the frame had, so it reads 1024 by 768 after maximizing but 200
  // by 100 after restoring. Restoring from minimized goes to the normal place even if the frame
  // was maximized in between. Asking for both states at once fails and changes nothing.
  struct {
    ULONG fl;
    BOOL ok;
    ULONG state;  // SWP_MINIMIZE / SWP_MAXIMIZE in the query, or 0
    LONG x, y, cx, cy;
  } const steps[] = {
      {SWP_MAXIMIZE, TRUE, SWP_MAXIMIZE, 0, 0, 1024, 768},
      {SWP_MINIMIZE, TRUE, SWP_MINIMIZE, 0, 0, 1024, 768},
      {SWP_RESTORE, TRUE, 0, 30, 40, 200, 100},  // back to the place before either
      {SWP_RESTORE, TRUE, 0, 30, 40, 200, 100},  // restoring twice changes nothing
      {SWP_MINIMIZE, TRUE, SWP_MINIMIZE, 30, 40, 200, 100},
      {SWP_MAXIMIZE, TRUE, SWP_MAXIMIZE, 0, 0, 1024, 768},
      {SWP_RESTORE, TRUE, 0, 30, 40, 200, 100},
      {SWP_MAXIMIZE | SWP_MINIMIZE, FALSE, 0, 30, 40, 200, 100},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.fl);
    EXPECT_EQ(WinSetWindowPos(frame, 0, 0, 0, 0, 0, s.fl), s.ok);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
    // Only the two state bits are compared, as the query may report other flags too.
    EXPECT_EQ(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE), s.state);
    EXPECT_EQ(swp.x, s.x);
    EXPECT_EQ(swp.y, s.y);
    EXPECT_EQ(swp.cx, s.cx);
    EXPECT_EQ(swp.cy, s.cy);
  }
  // A window that is not a frame has no states: a failure that is not a bad handle.
  WinGetLastError(0);
  EXPECT_FALSE(WinSetWindowPos(plain, 0, 0, 0, 0, 0, SWP_MAXIMIZE));
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_CANNOT_MAXIMIZE));
  // The desktop is a valid handle, so the refusal must carry some other error.
  EXPECT_FALSE(WinSetWindowPos(HWND_DESKTOP, 0, 0, 0, 0, 0, SWP_MINIMIZE));
  EXPECT_NE(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
  WinDestroyWindow(frame);
  WinDestroyWindow(plain);
}

// Focus changes in the order they arrive: the window, and true for gaining the focus or false for
// losing it. FocusProc writes it and the test reads it; it lasts as long as the process, so a test
// clears it first.
std::vector<std::pair<HWND, bool>>& FocusLog() {
  static std::vector<std::pair<HWND, bool>> log;
  return log;
}

MRESULT FocusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_SETFOCUS) FocusLog().emplace_back(hwnd, SHORT1FROMMP(mp2) != 0);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Tree, Focus) {
  WinRegisterClass(0, "TvWinTestFocus", FocusProc, 0, 0);
  HWND top = Make(HWND_DESKTOP);
  HWND a = Make(top, 0, 1, "TvWinTestFocus");
  HWND b = Make(top, 0, 2, "TvWinTestFocus");
  // Drops whatever was logged while the windows were made.
  FocusLog().clear();
  EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, a));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a);
  EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, b));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
  // The old window hears of its loss before the new one hears of its gain.
  std::vector<std::pair<HWND, bool>> want{{a, true}, {a, false}, {b, true}};
  EXPECT_EQ(FocusLog(), want);
  // The active window is the main window around the focus, not the control that holds it.
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
  // A disabled window cannot take the focus, and the focus stays where it was.
  WinEnableWindow(a, FALSE);
  EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, a));
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_PARAMETERS));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
  EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, 0x80000123u));
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HWND));
  // The focus goes with its window.
  WinDestroyWindow(b);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), 0u);
  WinDestroyWindow(top);
}

// The procedure OwnTextProc replaced and passes other messages on to. It must be set before such a
// message reaches OwnTextProc, since it is called without a null check.
PFNWP g_before = nullptr;

// Answers a text of its own, as a spin button answers its current value.
MRESULT OwnTextProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_QUERYWINDOWPARAMS) {
    auto* wp = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
    if (wp->fsStatus & WPM_CCHTEXT) wp->cchText = 5;
    // For a text request cchText is the room, ending zero included. With 16, "mine!" is copied and
    // ended at index 5; with 3, "mi" is copied and ended at index 2. A room of 0 is left out
    // because cchText - 1 would then point outside the buffer.
    if ((wp->fsStatus & WPM_TEXT) && wp->cchText > 0) {
      std::strncpy(wp->pszText, "mine!", wp->cchText - 1);
      wp->pszText[std::min<ULONG>(wp->cchText - 1, 5)] = 0;
    }
    return MRFROMLONG(TRUE);
  }
  return g_before(hwnd, msg, mp1, mp2);
}

MRESULT RefuseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A TRUE answer to WM_CREATE refuses the window, and WinCreateWindow then returns 0.
  if (msg == WM_CREATE) return MRFROMLONG(TRUE);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Tree, SubclassingAndRefusedCreation) {
  HWND w = Make(HWND_DESKTOP);
  WinSetWindowText(w, "stored");
  g_before = WinSubclassWindow(w, OwnTextProc);
  EXPECT_EQ(g_before, PlainProc);
  EXPECT_EQ(WinQueryWindowTextLength(w), 5);
  char buf[16];
  WinQueryWindowText(w, sizeof buf, buf);
  EXPECT_STREQ(buf, "mine!");
  // Putting the old procedure back shows that the stored text was only hidden, not overwritten.
  EXPECT_EQ(WinSubclassWindow(w, g_before), OwnTextProc);
  WinQueryWindowText(w, sizeof buf, buf);
  EXPECT_STREQ(buf, "stored");
  WinDestroyWindow(w);
  EXPECT_EQ(WinSubclassWindow(w, OwnTextProc), nullptr);

  WinRegisterClass(0, "TvWinTestRefuse", RefuseProc, 0, 0);
  EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "TvWinTestRefuse", "", 0, 0, 0, 5, 5, 0, HWND_TOP, 0,
                            nullptr, nullptr),
            0u);
  EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), 0u);  // nothing half-made stays
}

// A top-level window gets its picture when something draws into it or reads it, not when
// it is made: dialogs opened and closed unseen, or kept hidden, cost no picture. One that
// was never painted reads as the white a new picture holds; the picture goes with the
// window, and with a new parent that is not the desktop.
TEST_F(Tree, PictureIsMadeWhenFirstDrawnOrRead) {
  // Counts are compared with this start value, so devices already alive do not matter.
  size_t before = pmgpi::LiveDevices();
  std::vector<HWND> tops;
  for (int i = 0; i < 10; ++i) tops.push_back(Make(HWND_DESKTOP));
  HWND child = Make(tops[0]);
  EXPECT_EQ(pmgpi::LiveDevices(), before) << "ten windows made, none drawn";
  WinSetWindowPos(tops[1], 0, 0, 0, 80, 60, SWP_SIZE);
  EXPECT_EQ(pmgpi::LiveDevices(), before) << "a new size makes no picture either";
  HPS hps = WinGetPS(child);  // drawing into a child makes its top-level window's picture
  ASSERT_NE(hps, 0u);
  WinReleasePS(hps);
  EXPECT_EQ(pmgpi::LiveDevices(), before + 1);
  ULONG argb = 0;
  // Pel (79, 59) is the far corner of 80 by 60 and lies outside the first size of 50 by 40. Asking
  // for the device of tops[1] makes the second picture.
  ASSERT_TRUE(pmgpi::QueryPel(WinQueryWindowDC(tops[1]), 79, 59, &argb)) << "read at its new size";
  EXPECT_EQ(argb, 0xFFFFFFFFu);
  EXPECT_EQ(pmgpi::LiveDevices(), before + 2);
  ASSERT_TRUE(WinSetParent(tops[1], tops[2], FALSE));
  // The one left belongs to tops[0], made by drawing into its child.
  EXPECT_EQ(pmgpi::LiveDevices(), before + 1) << "no longer top-level: no picture of its own";
  for (HWND h : tops) WinDestroyWindow(h);
  EXPECT_EQ(pmgpi::LiveDevices(), before);
}

TEST(NoQueue, ThreadWithoutQueueOwnsNoWindowsAndNoTable) {
  // A fresh thread that never sets up a queue; the test stands outside the Tree fixture, whose
  // SetUp makes one.
  std::thread([] {
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0,
                              nullptr, nullptr),
              0u);
    EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_NO_MSG_QUEUE));
    EXPECT_EQ(WinQueryAccelTable(0, 0), 0u);
    ACCELTABLE t{1, 0, {{AF_CHAR, 'a', 5}}};
    HACCEL h = WinCreateAccelTable(0, &t);
    ASSERT_NE(h, 0u);
    // Making a table needs no queue, but setting it with a window of 0 does, so the call fails and
    // the query still answers 0.
    EXPECT_FALSE(WinSetAccelTable(0, h, 0));
    EXPECT_EQ(WinQueryAccelTable(0, 0), 0u);
    WinDestroyAccelTable(h);
  }).join();
}

}  // namespace
