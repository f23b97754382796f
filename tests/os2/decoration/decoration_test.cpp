// Frames on a display whose window manager decorates them, against a driver of the test's
// own that decorates every frame with a title bar by fixed insets and keeps the bottom 40
// rows of the desktop for a panel: what the frame asks for, how it lays out its inside, the
// whole frame it reports, and the work area it is kept in. (A program of its own: the driver
// it selects stays for the process.)
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "os2ctl.h"
#include "os2gpi.h"
#include "os2win.h"
#include "pmwin/display.h"

namespace {

constexpr display::Insets kInsets{2, 3, 24, 5};  // left, right, top, bottom
constexpr RECTL kWorkArea{0, 40, 1024, 768};

struct Seen {
  display::Decoration decoration;
  bool asked = false;
  RECTL rect{};
};
std::map<HWND, Seen> g_seen;
LONG g_dpi = 96;

class DecoratingDriver final : public display::DisplayDriver {
 public:
  const char* Name() const override { return "decorating"; }
  SIZEL DesktopSize() override { return SIZEL{1024, 768}; }
  RECTL WorkArea() override { return kWorkArea; }
  LONG Resolution() override { return g_dpi; }
  bool Decorate(HWND hwnd, const display::Decoration& d, display::Insets* insets) override {
    g_seen[hwnd].decoration = d;
    g_seen[hwnd].asked = true;
    *insets = d.titleBar ? kInsets : display::Insets{};
    return d.titleBar;
  }
  void CreateNative(HWND, const RECTL&, const std::string&) override {}
  void DestroyNative(HWND) override {}
  void SetTitle(HWND, const std::string&) override {}
  void SetIcon(HWND, HPOINTER) override {}
  void SetState(HWND, display::FrameState) override {}
  void SetVisible(HWND, bool, HWND) override {}
  void SetRect(HWND hwnd, const RECTL& rect) override { g_seen[hwnd].rect = rect; }
  void Invalidate(HWND, const RECTL&) override {}
  void Present(HWND, cairo_surface_t*, const RECTL&) override {}
};

class Decoration : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pmwin::SelectDriver(std::make_unique<DecoratingDriver>()); }
  void SetUp() override {
    WinThreadQueueSetup();
    hab_ = WinInitialize(0);
    WinRegisterClass(hab_, "TvDecoClient", WinDefWindowProc, 0, 0);
  }
  void TearDown() override {
    for (HWND h : made_) WinDestroyWindow(h);
  }
  HWND Frame(ULONG flags, ULONG style, LONG x, LONG y, LONG cx, LONG cy, HWND* client = nullptr) {
    HWND c = 0;
    HWND f = WinCreateStdWindow(HWND_DESKTOP, style, &flags, "TvDecoClient", "Deco", 0, 0, 0, &c);
    EXPECT_NE(f, 0u);
    if (client) *client = c;
    WinSetWindowPos(f, 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    made_.push_back(f);
    return f;
  }
  static SWP Pos(HWND h) {
    SWP swp{};
    WinQueryWindowPos(h, &swp);
    return swp;
  }
  HAB hab_ = 0;
  std::vector<HWND> made_;
};

TEST_F(Decoration, TheFrameControlsAskForTheirDecoration) {
  struct Case {
    ULONG flags;
    ULONG style;
    bool title, sysMenu, minimize, maximize, sizeBorder;
  } cases[] = {
      {FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SIZEBORDER, 0,
       true, true, true, true, true},
      {FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, true, true, false, false, false},
      {FCF_TITLEBAR | FCF_MAXBUTTON, FS_SIZEBORDER, true, false, false, true, true},
      {FCF_DLGBORDER, 0, false, false, false, false, false},
  };
  // The same at any scale of the display (the border grows with it, the decoration does not
  // change).
  for (LONG dpi : {96, 120, 144})
  for (const Case& c : cases) {
    g_dpi = dpi;
    HWND f = Frame(c.flags, c.style, 100, 100, 300, 200);
    const Seen& s = g_seen[f];
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " at " << dpi << " dpi");
    ASSERT_TRUE(s.asked);
    EXPECT_EQ(s.decoration.titleBar, c.title);
    EXPECT_EQ(s.decoration.sysMenu, c.sysMenu);
    EXPECT_EQ(s.decoration.minimize, c.minimize);
    EXPECT_EQ(s.decoration.maximize, c.maximize);
    EXPECT_EQ(s.decoration.sizeBorder, c.sizeBorder);
  }
  g_dpi = 96;
}

TEST_F(Decoration, ADecoratedFrameLaysOutItsInsideInTheInsets) {
  HWND client = 0;
  HWND f = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SIZEBORDER, 0,
                 100, 100, 300, 200, &client);
  ASSERT_NE(client, 0u);
  // The whole frame stays as placed, for the layer and for the driver.
  SWP swp = Pos(f);
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 200);
  EXPECT_EQ(g_seen[f].rect.xRight - g_seen[f].rect.xLeft, 300);
  SWP c = Pos(client);
  EXPECT_EQ(c.x, kInsets.left);
  EXPECT_EQ(c.y, kInsets.bottom);
  EXPECT_EQ(c.cx, 300 - kInsets.left - kInsets.right);
  EXPECT_EQ(c.cy, 200 - kInsets.top - kInsets.bottom);
  RECTL r{0, 0, 300, 200};
  ASSERT_TRUE(LONGFROMMR(WinSendMsg(f, WM_CALCFRAMERECT, MPFROMP(&r), MPFROMLONG(TRUE))));
  EXPECT_EQ(r.xLeft, kInsets.left);
  EXPECT_EQ(r.yBottom, kInsets.bottom);
  EXPECT_EQ(r.xRight, 300 - kInsets.right);
  EXPECT_EQ(r.yTop, 200 - kInsets.top);
  ASSERT_TRUE(LONGFROMMR(WinSendMsg(f, WM_CALCFRAMERECT, MPFROMP(&r), MPFROMLONG(FALSE))));
  EXPECT_EQ(r.xRight - r.xLeft, 300);
  EXPECT_EQ(r.yTop - r.yBottom, 200);
  // The title bar is still there for the program, under the window manager's title.
  HWND title = WinWindowFromID(f, FID_TITLEBAR);
  ASSERT_NE(title, 0u);
  SWP t = Pos(title);
  EXPECT_GE(t.y, 200 - kInsets.top);
  EXPECT_LE(t.y + t.cy, 200);

  // New insets from the window manager: the inside is laid out again, the whole frame stays.
  pmwin::LayerEvents().Decorated(f, display::Insets{1, 1, 20, 1});
  c = Pos(client);
  EXPECT_EQ(c.x, 1);
  EXPECT_EQ(c.y, 1);
  EXPECT_EQ(c.cx, 298);
  EXPECT_EQ(c.cy, 179);
  swp = Pos(f);
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 100);
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 200);

  // What the display shows, inside the insets, has no border of the frame's own painting
  // (whose inner edge, one pel in, is shadowed on the right and at the bottom).
  std::string png = std::string(TV_BINARY_DIR) + "/decoration-test.png";
  ASSERT_TRUE(WinTvSaveWindowPNG(f, png.c_str()));  // paints what is invalid first
  auto pel = [&](LONG x, LONG y) {
    ULONG argb = 0;
    pmgpi::QueryPel(WinQueryWindowDC(f), x, y, &argb);
    return argb & 0xFFFFFF;
  };
  EXPECT_EQ(pel(1, 100), 0xD4D4D4u);
  EXPECT_EQ(pel(298, 100), 0xD4D4D4u);
  EXPECT_EQ(pel(150, 1), 0xD4D4D4u);

  // Once the display is gone, the frame lays itself out as without one: its sizing border
  // (4) and its title row under it.
  RECTL own{0, 0, 300, 200};
  WinSendMsg(f, pmwin::WM_TV_DECORATED, 0, 0);  // as the lost display posts it
  c = Pos(client);
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 4);
  EXPECT_EQ(c.cx, 292);
  EXPECT_LT(c.y + c.cy, 200 - 4 - 10);
  ASSERT_TRUE(LONGFROMMR(WinSendMsg(f, WM_CALCFRAMERECT, MPFROMP(&own), MPFROMLONG(TRUE))));
  EXPECT_EQ(own.yTop, c.y + c.cy);
  pmwin::LayerEvents().Decorated(f, display::Insets{1, 1, 20, 1});  // no longer its business
  EXPECT_EQ(Pos(client).x, 4);
}

TEST_F(Decoration, AFrameWithoutATitleBarPaintsItsOwnBorder) {
  HWND client = 0;
  HWND f = Frame(FCF_DLGBORDER, 0, 100, 100, 300, 200, &client);
  SWP c = Pos(client);
  EXPECT_EQ(c.x, 3);  // its own dialog border, as without a display
  EXPECT_EQ(c.y, 3);
  EXPECT_EQ(c.cx, 294);
  EXPECT_EQ(c.cy, 194);
  // And it is not kept in the work area: nothing of the window manager's is around it.
  WinSetWindowPos(f, 0, 10, 10, 0, 0, SWP_MOVE);
  EXPECT_EQ(Pos(f).y, 10);
}

TEST_F(Decoration, ThePlacesAProgramGivesAreKeptInTheWorkArea) {
  struct Case {
    LONG x, y, cx, cy, wantX, wantY;
  } cases[] = {
      {100, 100, 300, 200, 100, 100},    // inside: where it was put
      {100, 20, 300, 200, 100, 40},      // in the panel's rows: up just onto the area
      {900, 700, 200, 100, 824, 668},    // past the right and top edges: in, as little as needed
      {-50, 300, 200, 100, 0, 300},      // past the left edge
      {0, 0, 1100, 800, 0, 768 - 800},   // larger than the area: its top left corner in it
  };
  HWND f = Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 100, 100, 300, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_TRUE(WinSetWindowPos(f, 0, c.x, c.y, c.cx, c.cy, SWP_MOVE | SWP_SIZE));
    SWP swp = Pos(f);
    EXPECT_EQ(swp.x, c.wantX);
    EXPECT_EQ(swp.y, c.wantY);
    EXPECT_EQ(g_seen[f].rect.xLeft, c.wantX);  // the driver is told the place it took
    EXPECT_EQ(g_seen[f].rect.yBottom, c.wantY);
  }
  // A hidden frame is placed where asked, and kept in the area once it shows.
  WinShowWindow(f, FALSE);
  WinSetWindowPos(f, 0, 100, 0, 300, 200, SWP_MOVE | SWP_SIZE);
  EXPECT_EQ(Pos(f).y, 0);
  WinShowWindow(f, TRUE);
  EXPECT_EQ(Pos(f).y, 40);
  // Where the user moves it on the display is where it is.
  pmwin::LayerEvents().Moved(f, 100, 0);
  EXPECT_EQ(Pos(f).y, 0);
  EXPECT_EQ(Pos(f).x, 100);
}

TEST_F(Decoration, ADialogMadeInThePanelsRowsComesUpAboveThem) {
  FRAMECDATA fcd{};
  fcd.cb = sizeof fcd;
  fcd.flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
  HWND f = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Low", WS_VISIBLE, 30, 20, 200, 100, 0,
                           HWND_TOP, 5, &fcd, nullptr);
  ASSERT_NE(f, 0u);
  made_.push_back(f);
  EXPECT_EQ(Pos(f).x, 30);
  EXPECT_EQ(Pos(f).y, 40);
  EXPECT_EQ(g_seen[f].rect.yBottom, 40);
}

}  // namespace
