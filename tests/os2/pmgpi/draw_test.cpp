// Presentation spaces and drawing, checked by reading the device's pels back: handles, page
// units with the origin at the lower left, lines and boxes to the pel, window spaces and
// clipping, colours, text placement and font metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os2gpi.h"
#include "os2win.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFFFF;

ULONG Pel(HDC hdc, LONG x, LONG y) {
  ULONG v = 0;
  EXPECT_TRUE(pmgpi::QueryPel(hdc, x, y, &v)) << x << "," << y;
  return v;
}

// The bounding box of the pels that are not white, in device pels (right and top outside).
RECTL Ink(HDC hdc) {
  SIZEL sz;
  pmgpi::QueryDCSize(hdc, &sz);
  RECTL r{sz.cx, sz.cy, 0, 0};
  for (LONG y = 0; y < sz.cy; ++y)
    for (LONG x = 0; x < sz.cx; ++x)
      if (Pel(hdc, x, y) != kWhite) {
        r.xLeft = std::min(r.xLeft, x);
        r.yBottom = std::min(r.yBottom, y);
        r.xRight = std::max(r.xRight, x + 1);
        r.yTop = std::max(r.yTop, y + 1);
      }
  return r;
}

struct Surface {
  HDC hdc;
  HPS hps;
  Surface(LONG cx, LONG cy, ULONG units = PU_PELS) {
    hdc = pmgpi::CreateMemoryDC(cx, cy);
    SIZEL none{0, 0};
    hps = GpiCreatePS(0, hdc, &none, units | GPIA_ASSOC);
  }
  ~Surface() {
    GpiDestroyPS(hps);
    pmgpi::DestroyDC(hdc);
  }
};

TEST(GpiHandles, StaleForeignAndMadeUpHandlesAreRefused) {
  Surface s(8, 8);
  ASSERT_NE(s.hdc, NULLHANDLE);
  ASSERT_NE(s.hps, NULLHANDLE);
  HPS gone = GpiCreatePS(0, s.hdc, nullptr, PU_PELS | GPIA_ASSOC);
  ASSERT_TRUE(GpiDestroyPS(gone));
  POINTL p{1, 1};
  struct Case {
    const char* what;
    HPS hps;
  } cases[] = {{"destroyed", gone}, {"a device context", s.hdc}, {"zero", 0},
               {"made up", 0x1234567u}, {"top bit", 0x80000001u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(GpiMove(c.hps, &p));
    EXPECT_EQ(pmgpi::LastError(), PMERR_INVALID_HPS);
    EXPECT_EQ(GpiCharString(c.hps, 1, "x"), GPI_ERROR);
    EXPECT_EQ(GpiQueryPS(c.hps, nullptr), GPI_ERROR);
    EXPECT_FALSE(GpiDestroyPS(c.hps));
  }
  // A new PS does not take over the destroyed one's handle.
  HPS fresh = GpiCreatePS(0, s.hdc, nullptr, PU_PELS | GPIA_ASSOC);
  EXPECT_NE(fresh, gone);
  GpiDestroyPS(fresh);
  EXPECT_FALSE(pmgpi::DestroyDC(s.hps));
  EXPECT_EQ(pmgpi::LastError(), PMERR_INVALID_HDC);
  EXPECT_EQ(GpiCreatePS(0, 0x2000FFFFu, nullptr, PU_PELS | GPIA_ASSOC), NULLHANDLE);
  EXPECT_EQ(GpiCreatePS(0, s.hdc, nullptr, 0x0024 | GPIA_ASSOC), NULLHANDLE);  // no such unit
}

// Graphics failures are the thread's last error where the window layer's WinGetLastError
// reads it, with nothing registered by the window layer first.
TEST(GpiHandles, EveryFailureIsTheThreadsLastError) {
  GpiDeleteBitmap(0x30000001u);
  EXPECT_EQ(WinGetLastError(0), PMERR_INVALID_HBITMAP);
  WinDestroyPointer(0);
  EXPECT_EQ(WinGetLastError(0), PMERR_INVALID_HPTR);
  EXPECT_EQ(WinGetLastError(0), 0u);  // read once
}

TEST(GpiAssociate, PartingAndMovingBetweenDevices) {
  HDC a = pmgpi::CreateMemoryDC(100, 50), b = pmgpi::CreateMemoryDC(40, 40);
  SIZEL none{0, 0};
  HPS hps = GpiCreatePS(0, a, &none, PU_LOENGLISH | GPIA_ASSOC);
  SIZEL page;
  EXPECT_EQ(GpiQueryPS(hps, &page), ULONG(PU_LOENGLISH | GPIA_ASSOC));
  EXPECT_EQ(page.cx, 104);  // 100 pels at 96 a inch, in hundredths of an inch
  EXPECT_EQ(page.cy, 52);
  EXPECT_FALSE(GpiAssociate(hps, b));
  EXPECT_EQ(pmgpi::LastError(), PMERR_PS_IS_ASSOCIATED);
  EXPECT_TRUE(GpiAssociate(hps, NULLHANDLE));
  EXPECT_EQ(GpiQueryPS(hps, &page), ULONG(PU_LOENGLISH));
  POINTL p{0, 0};
  GpiMove(hps, &p);
  EXPECT_EQ(GpiBox(hps, DRO_FILL, &p, 0, 0), GPI_ERROR);
  EXPECT_EQ(pmgpi::LastError(), PMERR_PS_NOT_ASSOCIATED);
  ASSERT_TRUE(GpiAssociate(hps, b));
  EXPECT_EQ(GpiQueryDevice(hps), b);
  GpiQueryPS(hps, &page);
  EXPECT_EQ(page.cx, 42);  // the page follows the new device
  // A closed device parts its spaces from it; they can then be associated anew.
  ASSERT_TRUE(pmgpi::DestroyDC(b));
  EXPECT_EQ(GpiBox(hps, DRO_FILL, &p, 0, 0), GPI_ERROR);
  EXPECT_EQ(pmgpi::LastError(), PMERR_PS_NOT_ASSOCIATED);
  EXPECT_TRUE(GpiAssociate(hps, a));
  EXPECT_EQ(GpiBox(hps, DRO_FILL, &p, 0, 0), GPI_OK);
  GpiDestroyPS(hps);
  pmgpi::DestroyDC(a);
}

// A box in each page unit lands where that unit says, counted from the lower left corner.
TEST(GpiPageUnits, BoxesLandAtTheirMeasure) {
  struct Case {
    ULONG units;
    LONG pageCx;      // the page width of a 192-pel device (2 inches)
    LONG at, to;      // box corners (both included) in page units
    LONG pelFrom, pelTo;  // the device pels it covers (to outside)
  } cases[] = {
      {PU_PELS, 192, 10, 19, 10, 20},
      {PU_LOENGLISH, 200, 50, 99, 48, 96},     // half an inch to one inch
      {PU_HIENGLISH, 2000, 500, 999, 48, 96},
      {PU_LOMETRIC, 508, 127, 253, 48, 96},    // 12.7 mm to 25.4 mm
      {PU_HIMETRIC, 5080, 1270, 2539, 48, 96},
      {PU_TWIPS, 2880, 720, 1439, 48, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    Surface s(192, 192, c.units);
    SIZEL page;
    GpiQueryPS(s.hps, &page);
    EXPECT_EQ(page.cx, c.pageCx);
    EXPECT_EQ(page.cy, c.pageCx);
    POINTL a{c.at, c.at}, b{c.to, c.to};
    GpiSetColor(s.hps, CLR_RED);
    GpiMove(s.hps, &a);
    ASSERT_EQ(GpiBox(s.hps, DRO_FILL, &b, 0, 0), GPI_OK);
    RECTL ink = Ink(s.hdc);
    EXPECT_EQ(ink.xLeft, c.pelFrom);
    EXPECT_EQ(ink.yBottom, c.pelFrom);
    EXPECT_EQ(ink.xRight, c.pelTo);
    EXPECT_EQ(ink.yTop, c.pelTo);
    EXPECT_EQ(Pel(s.hdc, c.pelFrom, c.pelFrom), 0xFFFF0000u);
  }
}

TEST(GpiDraw, LinesAndBoxesIncludeBothEnds) {
  Surface s(30, 30);
  POINTL a{5, 5}, b{9, 5};
  GpiMove(s.hps, &a);
  ASSERT_EQ(GpiLine(s.hps, &b), GPI_OK);
  EXPECT_EQ(Ink(s.hdc).xLeft, 5);
  EXPECT_EQ(Ink(s.hdc).xRight, 10);
  EXPECT_EQ(Ink(s.hdc).yBottom, 5);
  EXPECT_EQ(Ink(s.hdc).yTop, 6);
  POINTL pos;
  GpiQueryCurrentPosition(s.hps, &pos);
  EXPECT_EQ(pos.x, 9);
  // An outline is one pel wide, inside the corners.
  POINTL c{12, 12}, d{20, 18};
  GpiMove(s.hps, &c);
  GpiSetColor(s.hps, CLR_BLUE);
  ASSERT_EQ(GpiBox(s.hps, DRO_OUTLINE, &d, 0, 0), GPI_OK);
  EXPECT_EQ(Pel(s.hdc, 12, 12), 0xFF0000FFu);
  EXPECT_EQ(Pel(s.hdc, 20, 18), 0xFF0000FFu);
  EXPECT_EQ(Pel(s.hdc, 16, 15), kWhite);
  EXPECT_EQ(Pel(s.hdc, 21, 18), kWhite);
  EXPECT_EQ(Pel(s.hdc, 20, 19), kWhite);
  EXPECT_EQ(GpiBox(s.hps, 7, &d, 0, 0), GPI_ERROR);
}

TEST(GpiDraw, IndexAndRgbColours) {
  Surface s(4, 4);
  struct Case {
    bool rgb;
    LONG colour;
    ULONG pel;
  } cases[] = {{false, CLR_RED, 0xFFFF0000u}, {false, CLR_DEFAULT, 0xFF000000u},
               {false, CLR_PALEGRAY, 0xFFCCCCCCu}, {true, 0x123456, 0xFF123456u},
               {true, CLR_DEFAULT, 0xFF000000u}};
  for (const Case& c : cases) {
    GpiCreateLogColorTable(s.hps, LCOL_RESET, c.rgb ? LCOLF_RGB : LCOLF_DEFAULT, 0, 0, nullptr);
    RECTL r{1, 1, 2, 2};
    ASSERT_TRUE(pmgpi::FillRect(s.hps, &r, c.colour));
    EXPECT_EQ(Pel(s.hdc, 1, 1), c.pel) << c.colour;
    EXPECT_EQ(Pel(s.hdc, 2, 2), kWhite);
  }
  // Empty and upside-down rectangles cover nothing, whatever draws in them.
  RECTL empty[] = {{3, 3, 1, 4}, {0, 3, 4, 1}, {2, 2, 2, 4}};
  for (RECTL& r : empty) {
    pmgpi::FillRect(s.hps, &r, CLR_BLUE);
    pmgpi::Draw3DBorder(s.hps, &r, CLR_BLUE, CLR_BLUE, 1);
    pmgpi::DrawText(s.hps, "Wide", 4, &r, CLR_BLUE, CLR_BLUE, DT_ERASERECT);
  }
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x)
      if (x != 1 || y != 1) {
        EXPECT_EQ(Pel(s.hdc, x, y), kWhite) << x << "," << y;
      }
  LONG table[1] = {0};
  EXPECT_FALSE(GpiCreateLogColorTable(s.hps, 0, LCOLF_RGB, 0, 1, table));
}

TEST(GpiWindowPS, OriginAtTheWindowAndClipped) {
  HDC hdc = pmgpi::CreateMemoryDC(100, 100);
  RECTL window{40, 30, 60, 50}, clip{40, 30, 55, 50};
  HPS hps = pmgpi::CreateWindowPS(hdc, &window, &clip);
  SIZEL page;
  EXPECT_EQ(GpiQueryPS(hps, &page), ULONG(PU_PELS | GPIA_ASSOC));
  EXPECT_EQ(page.cx, 20);
  RECTL all{-100, -100, 200, 200};
  ASSERT_TRUE(pmgpi::FillRect(hps, &all, CLR_GREEN));
  RECTL ink = Ink(hdc);
  EXPECT_EQ(ink.xLeft, 40);
  EXPECT_EQ(ink.yBottom, 30);
  EXPECT_EQ(ink.xRight, 55);
  EXPECT_EQ(ink.yTop, 50);
  // A clip of the PS's own narrows it further, in page units.
  GpiDestroyPS(hps);
  hps = pmgpi::CreateWindowPS(hdc, &window, nullptr);
  RECTL inner{2, 2, 4, 4};
  pmgpi::SetClipRect(hps, &inner);
  pmgpi::FillRect(hps, &all, CLR_BLUE);
  EXPECT_EQ(Pel(hdc, 42, 32), 0xFF0000FFu);
  EXPECT_EQ(Pel(hdc, 44, 34), 0xFF00FF00u);
  pmgpi::SetClipRect(hps, nullptr);
  RECTL corner{19, 19, 20, 20};
  pmgpi::FillRect(hps, &corner, CLR_RED);
  EXPECT_EQ(Pel(hdc, 59, 49), 0xFFFF0000u);
  GpiDestroyPS(hps);
  pmgpi::DestroyDC(hdc);
}

TEST(GpiDraw, ThreeDBorderColoursItsEdges) {
  Surface s(20, 20);
  RECTL r{2, 2, 18, 18};
  ASSERT_TRUE(pmgpi::Draw3DBorder(s.hps, &r, CLR_WHITE, CLR_DARKGRAY, 2));
  RECTL bg{0, 0, 20, 20};
  (void)bg;
  EXPECT_EQ(Pel(s.hdc, 2, 10), kWhite);        // left edge: light
  EXPECT_EQ(Pel(s.hdc, 10, 17), kWhite);       // top edge: light
  EXPECT_EQ(Pel(s.hdc, 17, 10), 0xFF808080u);  // right edge: dark
  EXPECT_EQ(Pel(s.hdc, 10, 2), 0xFF808080u);   // bottom edge: dark
  EXPECT_EQ(Pel(s.hdc, 10, 3), 0xFF808080u);   // two pels thick
  EXPECT_EQ(Pel(s.hdc, 10, 4), kWhite);        // inside untouched
  EXPECT_EQ(Pel(s.hdc, 1, 1), kWhite);
}

TEST(GpiText, DrawnOnTheBaselineAndAdvancing) {
  Surface s(200, 60);
  POINTL at{10, 20};
  ASSERT_EQ(GpiCharStringAt(s.hps, &at, 5, "Hello"), GPI_OK);
  RECTL ink = Ink(s.hdc);
  EXPECT_GE(ink.xLeft, 10);
  EXPECT_LE(ink.xLeft, 12);
  EXPECT_EQ(ink.yBottom, 20);  // no descenders: the ink stands on the baseline
  EXPECT_GE(ink.yTop, 28);     // capitals of a 9-point font at 96 pels an inch
  EXPECT_LE(ink.yTop, 34);
  LONG width = 0, ascent = 0, descent = 0;
  ASSERT_TRUE(pmgpi::QueryTextExtent(s.hps, "Hello", 5, &width, &ascent, &descent));
  POINTL pos;
  GpiQueryCurrentPosition(s.hps, &pos);
  EXPECT_EQ(pos.x, 10 + width);
  EXPECT_EQ(pos.y, 20);
  EXPECT_LE(ink.xRight, pos.x + 1);
  // Descenders go below the baseline; text goes on from the current position.
  ASSERT_EQ(GpiCharString(s.hps, 3, "gjp"), GPI_OK);
  RECTL more = Ink(s.hdc);
  EXPECT_LT(more.yBottom, 20);
  EXPECT_GE(more.yBottom, 20 - descent);
  EXPECT_GT(more.xRight, ink.xRight);
  EXPECT_EQ(GpiCharString(s.hps, -1, "x"), GPI_ERROR);
  EXPECT_EQ(GpiCharString(s.hps, 0, nullptr), GPI_OK);
}

TEST(GpiText, BytesThatAreNotUtf8StillDraw) {
  Surface s(100, 40);
  POINTL at{2, 10};
  const char latin1[] = "caf\xE9\0x";
  ASSERT_EQ(GpiCharStringAt(s.hps, &at, 6, latin1), GPI_OK);
  EXPECT_GT(Ink(s.hdc).xRight, 20);
}

TEST(GpiText, FontMetricsAreSane) {
  struct Case {
    const char* font;
    ULONG units;
    LONG em;      // the size in page units
    bool fixed;
  } cases[] = {{"9.DejaVu Sans", PU_PELS, 12, false},
               {"10.DejaVu Sans Mono", PU_PELS, 13, true},
               {"10.DejaVu Sans Mono", PU_LOMETRIC, 35, true},
               {"12.DejaVu Sans.Bold", PU_LOENGLISH, 17, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    Surface s(100, 100, c.units);
    ASSERT_TRUE(pmgpi::SetFont(s.hps, c.font));
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(s.hps, sizeof fm, &fm));
    EXPECT_EQ(fm.lEmHeight, c.em);
    EXPECT_EQ(fm.fsType & FM_TYPE_FIXED, c.fixed ? FM_TYPE_FIXED : 0);
    EXPECT_NE(std::string(fm.szFamilyname).find("DejaVu"), std::string::npos);
    EXPECT_GT(fm.lMaxAscender, fm.lEmHeight / 2);
    EXPECT_GT(fm.lMaxDescender, 0);
    EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
    EXPECT_GE(fm.lMaxBaselineExt, fm.lEmHeight);
    EXPECT_GE(fm.lExternalLeading, 0);
    EXPECT_GT(fm.lAveCharWidth, 0);
    EXPECT_GE(fm.lMaxCharInc, fm.lAveCharWidth);
    EXPECT_LT(fm.lMaxCharInc, 2 * fm.lEmHeight);
    EXPECT_GT(fm.lXHeight, 0);
    EXPECT_LT(fm.lXHeight, fm.lMaxAscender);
    // The widest character of a monospaced font is every character's width.
    LONG w = 0;
    pmgpi::QueryTextExtent(s.hps, "MMMMiiii", 8, &w, nullptr, nullptr);
    if (c.fixed) {
      EXPECT_NEAR(w, 8 * fm.lMaxCharInc, 8);
    }
  }
  // A short length copies only that many bytes.
  Surface s(10, 10);
  FONTMETRICS fm;
  std::memset(&fm, 0x5A, sizeof fm);
  ASSERT_TRUE(GpiQueryFontMetrics(s.hps, offsetof(FONTMETRICS, lEmHeight), &fm));
  EXPECT_EQ(fm.lEmHeight, static_cast<LONG>(0x5A5A5A5A5A5A5A5AL));
  EXPECT_FALSE(GpiQueryFontMetrics(s.hps, -1, &fm));
  const char* bad[] = {"", "Sans", "0.Sans", "9.", "x.Sans", "99999.Sans"};
  for (const char* b : bad) EXPECT_FALSE(pmgpi::SetFont(s.hps, b)) << b;
}

// Page units mean the same at a printer's resolution: the page, the metrics (within
// rounding) and where text lands.
TEST(GpiText, PageUnitsHoldAtAnyResolution) {
  const LONG res[3] = {96, 300, 600};
  FONTMETRICS at[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(res[i]);
    HDC hdc = pmgpi::CreateMemoryDC(res[i], res[i], res[i]);  // one inch square
    ASSERT_NE(hdc, NULLHANDLE);
    SIZEL none{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &none, PU_LOMETRIC | GPIA_ASSOC);
    SIZEL page;
    GpiQueryPS(hps, &page);
    EXPECT_EQ(page.cx, 254);
    EXPECT_EQ(page.cy, 254);
    pmgpi::SetFont(hps, "10.DejaVu Sans Mono");
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof at[i], &at[i]));
    EXPECT_EQ(at[i].sXDeviceRes, res[i]);
    POINTL p{0, 127};  // half an inch up
    GpiCharStringAt(hps, &p, 3, "HHH");
    EXPECT_EQ(Ink(hdc).yBottom, res[i] / 2);
    GpiDestroyPS(hps);
    pmgpi::DestroyDC(hdc);
  }
  // Pages measure exactly: the same at 300 and 600. The screen's metrics are hinted to whole
  // pels (2.6 units at 96), so they differ by up to a pel each way.
  EXPECT_EQ(at[1].lEmHeight, at[2].lEmHeight);
  EXPECT_NEAR(at[1].lMaxCharInc, at[2].lMaxCharInc, 1);
  EXPECT_NEAR(at[1].lMaxBaselineExt, at[2].lMaxBaselineExt, 1);
  EXPECT_EQ(at[0].lEmHeight, at[1].lEmHeight);
  EXPECT_NEAR(at[0].lMaxCharInc, at[1].lMaxCharInc, 3);
  EXPECT_NEAR(at[0].lMaxBaselineExt, at[1].lMaxBaselineExt, 6);
  EXPECT_EQ(pmgpi::CreateMemoryDC(10, 10, 0), NULLHANDLE);
}

TEST(GpiText, DrawTextPlacesAndClipsInItsBox) {
  struct Case {
    ULONG flags;
    bool left, right, top, bottom, hcentre, vcentre;
  } cases[] = {{DT_LEFT | DT_TOP, true, false, true, false, false, false},
               {DT_RIGHT | DT_BOTTOM, false, true, false, true, false, false},
               {DT_CENTER | DT_VCENTER, false, false, false, false, true, true}};
  RECTL box{20, 10, 180, 70};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Surface s(200, 80);
    ASSERT_EQ(pmgpi::DrawText(s.hps, "Wide", -1, &box, CLR_DEFAULT, CLR_DEFAULT, c.flags), 4);
    RECTL ink = Ink(s.hdc);
    if (c.left) {
      EXPECT_LE(ink.xLeft - box.xLeft, 2);
    }
    if (c.right) {
      EXPECT_LE(box.xRight - ink.xRight, 2);
    }
    if (c.top) {
      EXPECT_LE(box.yTop - ink.yTop, 4);
    }
    if (c.bottom) {
      EXPECT_LE(ink.yBottom - box.yBottom, 4);
    }
    if (c.hcentre) {
      EXPECT_NEAR(ink.xLeft + ink.xRight, box.xLeft + box.xRight, 4);
    }
    if (c.vcentre) {
      EXPECT_NEAR(ink.yBottom + ink.yTop, box.yBottom + box.yTop, 8);
    }
  }
  // Text longer than its box is cut at the box; DT_ERASERECT paints the box first.
  Surface s(200, 80);
  RECTL small{10, 10, 40, 30};
  pmgpi::DrawText(s.hps, "A much longer text", -1, &small, CLR_DEFAULT, CLR_YELLOW,
                DT_ERASERECT | DT_VCENTER);
  RECTL ink = Ink(s.hdc);
  EXPECT_EQ(ink.xLeft, 10);
  EXPECT_EQ(ink.xRight, 40);
  EXPECT_EQ(ink.yTop, 30);
  EXPECT_EQ(Pel(s.hdc, 10, 10), 0xFFFFFF00u);
  // A mnemonic marker takes no room.
  RECTL q1{0, 0, 200, 80}, q2 = q1;
  pmgpi::DrawText(s.hps, "~File", -1, &q1, CLR_DEFAULT, CLR_DEFAULT, DT_MNEMONIC | DT_QUERYEXTENT);
  pmgpi::DrawText(s.hps, "File", -1, &q2, CLR_DEFAULT, CLR_DEFAULT, DT_QUERYEXTENT);
  EXPECT_EQ(q1.xRight - q1.xLeft, q2.xRight - q2.xLeft);
  EXPECT_GT(q2.xRight, 10);
}

TEST(GpiDevice, ResizeKeepsTheLowerLeftAndSavePngWritesThePart) {
  HDC hdc = pmgpi::CreateMemoryDC(10, 10);
  SIZEL none{0, 0};
  HPS hps = GpiCreatePS(0, hdc, &none, PU_PELS | GPIA_ASSOC);
  RECTL r{0, 0, 2, 2};
  pmgpi::FillRect(hps, &r, CLR_RED);
  ASSERT_TRUE(pmgpi::ResizeMemoryDC(hdc, 30, 20));
  EXPECT_EQ(Pel(hdc, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Pel(hdc, 25, 15), kWhite);
  EXPECT_FALSE(pmgpi::ResizeMemoryDC(hdc, 0, 5));
  std::string path = std::string(TV_BINARY_DIR) + "/test-work/gpi-save.png";
  std::string cmd = "mkdir -p " + std::string(TV_BINARY_DIR) + "/test-work";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  RECTL part{0, 0, 4, 3};
  ASSERT_TRUE(pmgpi::SavePNG(hdc, &part, path.c_str()));
  EXPECT_FALSE(pmgpi::SavePNG(hdc, nullptr, "/nonexistent-folder/x.png"));
  // A save that cannot take the name's place (a folder is there) leaves nothing behind.
  std::string dir = std::string(TV_BINARY_DIR) + "/test-work/gpi-save-folder";
  ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/x.png").c_str()), 0);
  EXPECT_FALSE(pmgpi::SavePNG(hdc, nullptr, (dir + "/x.png").c_str()));
  EXPECT_EQ(std::system(("test $(ls -A " + dir + " | wc -l) = 1").c_str()), 0);
  EXPECT_FALSE(pmgpi::SavePNG(0x20000000u, nullptr, path.c_str()));
  GpiDestroyPS(hps);
  pmgpi::DestroyDC(hdc);
  // Read back: the saved part is 4 by 3 with the red corner at its lower left.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(ch));
  std::fclose(f);
  HBITMAP hbm = pmgpi::CreateBitmapFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(hbm, NULLHANDLE);
  BITMAPINFOHEADER2 info;
  GpiQueryBitmapInfoHeader(hbm, &info);
  EXPECT_EQ(info.cx, 4u);
  EXPECT_EQ(info.cy, 3u);
  ULONG v;
  pmgpi::QueryBitmapPel(hbm, 1, 1, &v);
  EXPECT_EQ(v, 0xFFFF0000u);
  pmgpi::QueryBitmapPel(hbm, 2, 2, &v);
  EXPECT_EQ(v, kWhite);
  GpiDeleteBitmap(hbm);
}

TEST(GpiThreads, ManyThreadsDrawTextAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &ok] {
      Surface s(120, 30);
      for (int i = 0; i < 30; ++i) {
        POINTL at{2, 8};
        std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
        pmgpi::SetFont(s.hps, i % 2 ? "9.DejaVu Sans" : "8.DejaVu Sans Mono");
        ok[t] += GpiCharStringAt(s.hps, &at, static_cast<LONG>(text.size()), text.c_str()) ==
                 GPI_OK;
      }
    });
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 30);
}

}  // namespace

namespace {

// A device resized, read and closed while other threads draw on it: every call either
// draws or fails cleanly, and nothing is used after it is freed.
TEST(GpiThreads, DeviceChangesUnderDrawingThreads) {
  HDC hdc = pmgpi::CreateMemoryDC(50, 50);
  std::vector<std::thread> threads;
  std::vector<HPS> spaces;
  for (int t = 0; t < 3; ++t) spaces.push_back(GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIA_ASSOC));
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([hps = spaces[t]] {
      for (int i = 0; i < 200; ++i) {
        RECTL r{i % 40, i % 30, i % 40 + 10, i % 30 + 10};
        pmgpi::FillRect(hps, &r, CLR_RED);
        POINTL p{1, 1};
        GpiCharStringAt(hps, &p, 2, "ab");
      }
    });
  for (int i = 0; i < 100; ++i) {
    pmgpi::ResizeMemoryDC(hdc, 20 + i % 60, 20 + i % 45);
    ULONG v;
    pmgpi::QueryPel(hdc, 5, 5, &v);
  }
  pmgpi::DestroyDC(hdc);
  for (auto& th : threads) th.join();
  RECTL r{0, 0, 1, 1};
  for (HPS hps : spaces) {
    EXPECT_FALSE(pmgpi::FillRect(hps, &r, CLR_RED));
    EXPECT_EQ(pmgpi::LastError(), PMERR_PS_NOT_ASSOCIATED);
    GpiDestroyPS(hps);
  }
}

}  // namespace
