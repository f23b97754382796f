// A window tree painted onto a page (WinTvPaintInto): each window's own WM_PAINT draws on the
// page device, scaled from screen pels to the page's resolution, placed at the top left
// inside half an inch, children at their places, hidden ones left out, and shrunk to fit
// a page narrower than the window. Read back from a memory page.
#include <gtest/gtest.h>

#include "os2gpi.h"
#include "os2win.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000;

// Paints its whole rectangle in the colour its window id names (1 black, 2 red).
MRESULT EXPENTRY FillProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  RECTL r;
  HPS hps = WinBeginPaint(hwnd, 0, &r);
  GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  RECTL all;
  WinQueryWindowRect(hwnd, &all);
  pmgpi::FillRect(hps, &all, WinQueryWindowUShort(hwnd, QWS_ID) == 1 ? 0x000000 : 0xFF0000);
  WinEndPaint(hps);
  return 0;
}

ULONG Pel(HDC hdc, LONG x, LONG y) {
  ULONG v = 0;
  EXPECT_TRUE(pmgpi::QueryPel(hdc, x, y, &v)) << x << "," << y;
  return v;
}

class PaintInto : public ::testing::Test {
 protected:
  void SetUp() override {
    hmq_ = WinThreadQueueSetup();
    ASSERT_TRUE(WinRegisterClass(0, "TvPrintFill", FillProc, 0, 0));
  }
  void TearDown() override { WinDestroyMsgQueue(hmq_); }
  HMQ hmq_ = 0;
};

TEST_F(PaintInto, WindowsLandScaledAtTheirPlaces) {
  HWND top = WinCreateWindow(HWND_DESKTOP, "TvPrintFill", "", WS_VISIBLE, 0, 0, 100, 50, 0,
                             HWND_TOP, 1, nullptr, nullptr);
  HWND child = WinCreateWindow(top, "TvPrintFill", "", WS_VISIBLE, 10, 10, 20, 10, top,
                               HWND_TOP, 2, nullptr, nullptr);
  HWND hidden = WinCreateWindow(top, "TvPrintFill", "", 0, 60, 10, 20, 10, top, HWND_TOP, 2,
                                nullptr, nullptr);
  ASSERT_TRUE(top && child && hidden);
  // A page of 8 by 10 inches at 192 pels an inch: two page pels a screen pel.
  HDC page = pmgpi::CreateMemoryDC(8 * 192, 10 * 192, 192);
  SIZEL none{0, 0};
  HPS hps = GpiCreatePS(0, page, &none, PU_LOENGLISH | GPIA_ASSOC);
  ASSERT_TRUE(WinTvPaintInto(top, hps));
  const LONG left = 96, topEdge = 10 * 192 - 96;  // half an inch in
  // point (x, y) on the page from the window's lower left, in page pels | colour
  struct Case {
    LONG x, y;
    ULONG colour;
  } cases[] = {
      {0, 0, kBlack},      {199, 99, kBlack},  {200, 50, kWhite},  {50, 100, kWhite},
      {-1, 50, kWhite},    {20, 20, kRed},     {59, 39, kRed},     {60, 30, kBlack},
      {19, 25, kBlack},    {125, 25, kBlack},  // the hidden child leaves its parent's colour
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pel(page, left + c.x, topEdge - 100 + c.y), c.colour) << c.x << "," << c.y;
  // The screen picture stays as it was.
  GpiDestroyPS(hps);
  pmgpi::DestroyDC(page);
  WinDestroyWindow(top);
}

TEST_F(PaintInto, AWindowWiderThanThePageShrinksToFit) {
  HWND top = WinCreateWindow(HWND_DESKTOP, "TvPrintFill", "", WS_VISIBLE, 0, 0, 400, 100, 0,
                             HWND_TOP, 1, nullptr, nullptr);
  ASSERT_TRUE(top);
  // Two inches wide at 96 pels an inch: one inch of room for 400 pels.
  HDC page = pmgpi::CreateMemoryDC(2 * 96, 4 * 96, 96);
  HPS hps = GpiCreatePS(0, page, nullptr, PU_PELS | GPIA_ASSOC);
  ASSERT_TRUE(WinTvPaintInto(top, hps));
  const LONG topEdge = 4 * 96 - 48;
  EXPECT_EQ(Pel(page, 48, topEdge - 1), kBlack);
  EXPECT_EQ(Pel(page, 48 + 95, topEdge - 24 + 1), kBlack);  // 96 pels wide, 24 high
  EXPECT_EQ(Pel(page, 48 + 97, topEdge - 10), kWhite);
  EXPECT_EQ(Pel(page, 60, topEdge - 26), kWhite);
  GpiDestroyPS(hps);
  pmgpi::DestroyDC(page);
  WinDestroyWindow(top);
}

TEST_F(PaintInto, RefusesWhatIsNoWindowOrHasNoPage) {
  HDC page = pmgpi::CreateMemoryDC(100, 100, 96);
  HPS hps = GpiCreatePS(0, page, nullptr, PU_PELS | GPIA_ASSOC);
  EXPECT_FALSE(WinTvPaintInto(0x12345, hps));
  HWND top = WinCreateWindow(HWND_DESKTOP, "TvPrintFill", "", WS_VISIBLE, 0, 0, 10, 10, 0,
                             HWND_TOP, 1, nullptr, nullptr);
  HPS loose = GpiCreatePS(0, 0, nullptr, PU_PELS);
  EXPECT_FALSE(WinTvPaintInto(top, loose));
  GpiDestroyPS(loose);
  GpiDestroyPS(hps);
  pmgpi::DestroyDC(page);
  WinDestroyWindow(top);
}

}  // namespace
