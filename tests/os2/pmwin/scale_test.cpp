// Dialogs on displays of more pels an inch, without a display: a driver that says what a
// display would (its resolution) and shows nothing. The scale rounds to quarters, dialog units
// map edge by edge so controls that meet in units meet in pels, and fonts grow with it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os2ctl.h"
#include "os2gpi.h"
#include "os2win.h"
#include "pmwin/controls/common.h"
#include "pmwin/dialogs/dialog.h"
#include "pmwin/display.h"

namespace {

// Nothing to show: only its resolution differs from the headless driver's. It calls itself
// headless, as it is, so the layer treats it as it treats that one.
class ResolutionDriver final : public display::DisplayDriver {
 public:
  explicit ResolutionDriver(LONG dpi) : dpi_(dpi) {}
  const char* Name() const override { return "headless"; }
  SIZEL DesktopSize() override { return SIZEL{1024, 768}; }
  LONG Resolution() override { return dpi_; }
  void CreateNative(HWND, const RECTL&, const std::string&) override {}
  void DestroyNative(HWND) override {}
  void SetTitle(HWND, const std::string&) override {}
  void SetIcon(HWND, HPOINTER) override {}
  void SetState(HWND, display::FrameState) override {}
  void SetVisible(HWND, bool, HWND) override {}
  void SetRect(HWND, const RECTL&) override {}
  void Invalidate(HWND, const RECTL&) override {}
  void Present(HWND, cairo_surface_t*, const RECTL&) override {}

 private:
  LONG dpi_;
};

class Scale : public ::testing::Test {
 protected:
  void SetUp() override { WinThreadQueueSetup(); }
  // Back to the look without a display for whatever runs next in this process.
  void TearDown() override { pmwin::SelectDriver(std::make_unique<ResolutionDriver>(96)); }
  void Use(LONG dpi) { pmwin::SelectDriver(std::make_unique<ResolutionDriver>(dpi)); }
};

TEST_F(Scale, TheResolutionRoundsToQuarters) {
  struct {
    LONG dpi;
    int quarters;
  } const cases[] = {
      {0, 4},   {48, 4},   {96, 4},   {100, 4},  {107, 4},   // never below 1; nearly 96 is 96
      {108, 5}, {120, 5},  {144, 6},  {168, 7},  {192, 8},
      {288, 12}, {768, 32}, {100000, 32},                      // at most 8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    Use(c.dpi);
    EXPECT_EQ(pmwin::ScaleQuarters(), c.quarters);
    EXPECT_EQ(pmwin::PaintResolution(), 24 * c.quarters);
  }
}

TEST_F(Scale, DialogUnitsMapToTheNearestPel) {
  struct {
    LONG dpi;
    int64_t units;
    LONG pels;
  } const cases[] = {
      {96, 7, 14},        {96, -7, -14},
      {120, 1, 3},        {120, 2, 5},   {120, 3, 8},    // 2.5, 5, 7.5: halves up
      {120, -1, -2},      {120, -3, -7},                 // and up below zero too
      {144, 5, 15},       {192, 5, 20},
      {192, 0x7FFFFFFF, 4LL * 0x7FFFFFFF},               // no overflow at the ends
      {192, -0x80000000LL, -4LL * 0x80000000LL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.units << " units");
    Use(c.dpi);
    EXPECT_EQ(pmwin::dialogs::DialogUnitsToPels(c.units), c.pels);
  }
}

dlgtemplate::DlgTemplate RowOfButtons() {
  dlgtemplate::DlgTemplate t;
  t.title = "Row";
  t.id = 400;
  t.x = 3;
  t.y = 5;
  t.cx = 133;
  t.cy = 41;
  t.style = FS_DLGBORDER;
  t.frameFlags = FCF_TITLEBAR;
  // Three buttons of odd widths edge to edge, and a text under them as wide as the row.
  int32_t x = 5;
  for (uint32_t id : {1u, 2u, 3u}) {
    dlgtemplate::DlgControl c;
    c.cls = WC_BUTTON;
    c.text = "B";
    c.id = id;
    c.x = x;
    c.y = 15;
    c.cx = 41;
    c.cy = 13;
    c.style = BS_PUSHBUTTON | WS_VISIBLE;
    t.controls.push_back(c);
    x += 41;
  }
  dlgtemplate::DlgControl s;
  s.cls = WC_STATIC;
  s.text = "Under";
  s.id = 4;
  s.x = 5;
  s.y = 3;
  s.cx = 123;
  s.cy = 12;
  s.style = SS_TEXT | WS_VISIBLE;
  t.controls.push_back(s);
  return t;
}

TEST_F(Scale, ControlsThatMeetInUnitsMeetInPels) {
  for (LONG dpi : {96, 120, 144, 168, 192}) {
    SCOPED_TRACE(dpi);
    Use(dpi);
    const double unit = pmwin::dialogs::kDialogUnit * pmwin::ScaleQuarters() / 4.0;
    std::string error;
    HWND dlg = pmwin::dialogs::CreateDialogFromTemplate(HWND_DESKTOP, 0, nullptr, RowOfButtons(), nullptr,
                                               &error);
    ASSERT_NE(dlg, 0u) << error;
    SWP frame, b[3], under;
    WinQueryWindowPos(dlg, &frame);
    // Each edge is the pel nearest to its place in units: within half a pel.
    EXPECT_NEAR(frame.x, 3 * unit, 0.5);
    EXPECT_NEAR(frame.x + frame.cx, 136 * unit, 0.5);
    EXPECT_NEAR(frame.y + frame.cy, 46 * unit, 0.5);
    for (ULONG i = 0; i < 3; ++i) WinQueryWindowPos(WinWindowFromID(dlg, i + 1), &b[i]);
    WinQueryWindowPos(WinWindowFromID(dlg, 4), &under);
    for (ULONG i = 0; i < 3; ++i) {
      EXPECT_NEAR(b[i].x, (5 + 41 * i) * unit, 0.5);
      EXPECT_NEAR(b[i].cx, 41 * unit, 1.0);
      EXPECT_EQ(b[i].y, b[0].y);
      EXPECT_EQ(b[i].cy, b[0].cy);
    }
    // Edge to edge: no gap and no overlap, and the row ends where the text under it ends.
    EXPECT_EQ(b[0].x + b[0].cx, b[1].x);
    EXPECT_EQ(b[1].x + b[1].cx, b[2].x);
    EXPECT_EQ(under.x, b[0].x);
    EXPECT_EQ(under.x + under.cx, b[2].x + b[2].cx);
    WinDestroyWindow(dlg);
  }
}

TEST_F(Scale, FontsGrowWithTheScale) {
  // A 9-point font is 9 / 72 of an inch high at the resolution the scale paints at.
  struct {
    LONG dpi;
    LONG em;
  } const cases[] = {{96, 12}, {120, 15}, {144, 18}, {192, 24}};
  LONG line96 = 0, width96 = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    Use(c.dpi);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "F", 0, 0, 0, 100, 60, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    ASSERT_NE(frame, 0u);
    HPS hps = WinGetPS(frame);
    ASSERT_NE(hps, 0u);
    ASSERT_TRUE(pmgpi::SetFont(hps, "9.DejaVu Sans"));
    FONTMETRICS fm{};
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    EXPECT_EQ(fm.lEmHeight, c.em);
    WinReleasePS(hps);
    WinDestroyWindow(frame);
    // What the controls lay themselves out by (rows, title bars, text widths) grows alike.
    LONG line = pmwin::controls::LineHeight(), width = pmwin::controls::TextWidth("Fruit number 8");
    if (c.dpi == 96) {
      line96 = line;
      width96 = width;
    }
    const double s = pmwin::ScaleQuarters() / 4.0;
    EXPECT_NEAR(line, line96 * s, 1.5);
    EXPECT_NEAR(width, width96 * s, 0.05 * width96 * s + 1);
  }
}

TEST_F(Scale, ALostDisplayLeavesItsScale) {
  // Dialogs opened after the display went look like the ones opened before.
  Use(192);
  pmwin::GoHeadless([] { return std::vector<HWND>(); });
  EXPECT_STREQ(pmwin::Driver().Name(), "headless");
  EXPECT_EQ(pmwin::ScaleQuarters(), 8);
}

}  // namespace
