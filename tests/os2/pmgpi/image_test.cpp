// Bitmaps, pointers and icons: decoding BMP, PNG and ICO (good and damaged), drawing them
// normal, stretched and in image colours, and loading them from resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images.h"
#include "os2gpi.h"
#include "os2res.h"

using testimg::Bytes;
using testimg::Dib;

namespace {

// The tests build image files in memory with the testimg helpers or by saving a drawn surface,
// turn the bytes into bitmap or pointer handles, and compare single pels with the five colours
// below. Those colours are opaque 0xAARRGGBB values. A pel is read either from the bitmap itself
// or from a Surface it was drawn on, and both count y upwards from the bottom row, so the top left
// of a 2 by 2 picture is (0, 1). Handles are released by the tests themselves, while a Surface
// frees its device and presentation space when it goes out of scope.
constexpr ULONG kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// A failed query is recorded as a test failure but does not stop the test. The result is then 0,
// fully transparent black, which equals none of the colour constants.
ULONG BitmapPel(HBITMAP hbm, LONG x, LONG y) {
  ULONG v = 0;
  EXPECT_TRUE(pmgpi::QueryBitmapPel(hbm, x, y, &v));
  return v;
}

ULONG Pel(HDC hdc, LONG x, LONG y) {
  ULONG v = 0;
  EXPECT_TRUE(pmgpi::QueryPel(hdc, x, y, &v));
  return v;
}

// A memory device with a presentation space drawing on it, both owned by this object. The tests
// count on a new one being white: pels outside a drawn image are expected to read kWhite.
struct Surface {
  HDC hdc;
  HPS hps;
  Surface(LONG cx, LONG cy) {
    hdc = pmgpi::CreateMemoryDC(cx, cy);
    // PU_PELS makes one drawing unit one pel, so the coordinates given to drawing calls are the
    // ones Pel reads back. GPIA_ASSOC ties the space to the device at once.
    hps = GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIA_ASSOC);
  }
  ~Surface() {
    // The space is associated with the device, so it goes first, while the device still exists.
    GpiDestroyPS(hps);
    pmgpi::DestroyDC(hdc);
  }
};

// A 2 by 2 picture, top row red and green, bottom row blue and white, at every depth.
Dib Quad(int bits) {
  Dib d;
  d.bits = bits;
  if (bits <= 8) {
    // Up to 8 bits the pels are indexes into this palette, in reading order: 0 red, 1 green, 2
    // blue, 3 white.
    d.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // One bit can choose between two entries only, so this depth has its own picture: white at top
    // left and bottom right, black at the other two corners.
    if (bits == 1) d.palette = {0x000000, 0xFFFFFF};
    d.pels = bits == 1 ? std::vector<uint32_t>{1, 0, 0, 1} : std::vector<uint32_t>{0, 1, 2, 3};
  } else if (bits == 16) {
    d.pels = {0xF800, 0x07E0, 0x001F, 0xFFFF};  // 5-6-5 bit fields
    d.masks = {0xF800, 0x07E0, 0x001F};
  } else {
    d.pels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  }
  return d;
}

TEST(GpiBitmapDecode, EveryDepthAndHeaderReadsThePels) {
  struct Case {
    const char* what;
    Dib dib;
  };
  std::vector<Case> cases = {{"1 bit", Quad(1)},   {"4 bits", Quad(4)},   {"8 bits", Quad(8)},
                             {"16 bits", Quad(16)}, {"24 bits", Quad(24)}, {"32 bits", Quad(32)}};
  // DibBytes writes a negative height and the rows in top-first order, so the decoded picture must
  // be the same as for the bottom-up file.
  Dib top = Quad(24);
  top.topDown = true;
  cases.push_back({"top-down", top});
  Dib core = Quad(8);
  // The short header has 16-bit sides, no palette count and three bytes per palette entry instead
  // of four.
  core.headerSize = 12;
  cases.push_back({"12-byte header", core});
  Dib v4 = Quad(32);
  v4.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // bytes in another order
  // Swaps the red and blue bytes and keeps alpha and green, to match the masks above. Opaque red
  // 0xFFFF0000 becomes 0xFF0000FF, which the red mask 0x000000FF reads as full red again.
  for (auto& p : v4.pels) p = (p & 0xFF00FF00) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
  v4.headerSize = 108;
  cases.push_back({"108-byte header, bit fields", v4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = testimg::BmpFile(c.dib);
    HBITMAP hbm = pmgpi::CreateBitmapFromBytes(file.data(), file.size());
    ASSERT_NE(hbm, NULLHANDLE);
    BITMAPINFOHEADER2 info;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &info));
    EXPECT_EQ(info.cx, 2u);
    EXPECT_EQ(info.cy, 2u);
    if (c.dib.bits == 1) {
      EXPECT_EQ(BitmapPel(hbm, 0, 1), kWhite);  // top left
      EXPECT_EQ(BitmapPel(hbm, 1, 1), kBlack);
      EXPECT_EQ(BitmapPel(hbm, 1, 0), kWhite);
    } else {
      EXPECT_EQ(BitmapPel(hbm, 0, 1), kRed);    // top left
      EXPECT_EQ(BitmapPel(hbm, 1, 1), kGreen);
      EXPECT_EQ(BitmapPel(hbm, 0, 0), kBlue);   // bottom left
      EXPECT_EQ(BitmapPel(hbm, 1, 0), kWhite);
    }
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    // The first delete ended the handle, so a second one must be refused.
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
  }
}

TEST(GpiBitmapDecode, ThirtyTwoBitAlphaIsKeptUnlessAllZero) {
  Dib d = Quad(32);
  // In reading order: half-transparent red, fully transparent, opaque blue, opaque white. One
  // alpha byte that is not 0 is enough for all four to be taken as they stand, so the second pel
  // stays 0.
  d.pels = {0x80FF0000, 0x00000000, 0xFF0000FF, 0xFFFFFFFF};
  Bytes file = testimg::BmpFile(d);
  HBITMAP hbm = pmgpi::CreateBitmapFromBytes(file.data(), file.size());
  ASSERT_NE(hbm, NULLHANDLE);
  EXPECT_EQ(BitmapPel(hbm, 0, 1) >> 24, 0x80u);
  EXPECT_EQ(BitmapPel(hbm, 1, 1), 0u);
  GpiDeleteBitmap(hbm);
  // Writers that leave the fourth byte 0 everywhere mean an opaque picture.
  for (auto& p : d.pels) p &= 0x00FFFFFF;
  file = testimg::BmpFile(d);
  hbm = pmgpi::CreateBitmapFromBytes(file.data(), file.size());
  EXPECT_EQ(BitmapPel(hbm, 0, 0), kBlue);
  GpiDeleteBitmap(hbm);
}

TEST(GpiBitmapDecode, DamagedFilesAnswerNullHandle) {
  Bytes good = testimg::BmpFile(Quad(24));
  // Answers a copy of the good file with four bytes replaced, low byte first. In a BMP file the
  // pel offset is at 10, the header size at 14, the width at 18, the height at 22 and the
  // compression at 30.
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    testimg::Set32(b, at, v);
    return b;
  };
  Bytes eightBit = testimg::BmpFile(Quad(8));
  // Keeps both headers and 6 of the palette's 16 bytes, so the file ends inside the second entry.
  Bytes shortPalette(eightBit.begin(), eightBit.begin() + 14 + 40 + 6);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"file header only", Bytes(good.begin(), good.begin() + 14)},
      {"pels cut short", Bytes(good.begin(), good.end() - 1)},
      {"width 0", with(18, 0)},
      {"width negative", with(18, 0xFFFFFFFF)},
      {"huge width", with(18, 100000)},
      {"huge height", with(22, 0x7FFFFFFF)},
      {"most negative height", with(22, 0x80000000)},
      {"pel offset past the end", with(10, 0x7FFFFFF0)},
      {"header size past the end", with(14, 0x10000)},
      {"header size below 12", with(14, 8)},
      {"run-length compressed", with(30, 1)},
      {"bit count 7", [&] { Bytes b = good; b[28] = 7; return b; }()},
      {"palette past the end", shortPalette},
      {"bitmap array with nothing inside", Bytes{'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pmgpi::CreateBitmapFromBytes(c.bytes.data(), c.bytes.size()), NULLHANDLE);
    // Read before the pointer call below, so that the code belongs to the bitmap call alone.
    EXPECT_EQ(pmgpi::LastError(), PMERR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(pmgpi::CreatePointerFromBytes(c.bytes.data(), c.bytes.size()), NULLHANDLE);
  }
  EXPECT_EQ(pmgpi::CreateBitmapFromBytes(nullptr, 10), NULLHANDLE);
}

// PNG bytes made by saving a drawn device.
Bytes PngOf(LONG cx, LONG cy, ULONG colourAtOrigin) {
  Surface s(cx, cy);
  // Switches the space to RGB colours, so the number given to FillRect is a colour value and not
  // an index such as CLR_RED.
  GpiCreateLogColorTable(s.hps, 0, LCOLF_RGB, 0, 0, nullptr);
  // The right and top edges are not filled: this rectangle covers just the pel at the origin, and
  // the rest of the picture stays white.
  RECTL r{0, 0, 1, 1};
  pmgpi::FillRect(s.hps, &r, static_cast<LONG>(colourAtOrigin & 0xFFFFFF));
  // The name holds the width alone, so two pictures of equal width share a file. Each is read back
  // before the function returns, so a later call may overwrite it.
  std::string path = std::string(TV_BINARY_DIR) + "/test-work/gpi-png-" +
                     std::to_string(cx) + ".png";
  std::system(("mkdir -p " + std::string(TV_BINARY_DIR) + "/test-work").c_str());
  EXPECT_TRUE(pmgpi::SavePNG(s.hdc, nullptr, path.c_str()));
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  // An int is needed to tell EOF from the byte 0xFF. If the file did not open, the loop does not
  // run and the result is empty.
  for (int ch; f && (ch = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(ch));
  if (f) std::fclose(f);
  return b;
}

TEST(GpiPngDecode, GoodAndDamaged) {
  Bytes png = PngOf(3, 2, kGreen);
  // 33 bytes are the 8-byte signature and the 25-byte header chunk. The cuts below need at least
  // that many.
  ASSERT_GT(png.size(), 33u);
  HBITMAP hbm = pmgpi::CreateBitmapFromBytes(png.data(), png.size());
  ASSERT_NE(hbm, NULLHANDLE);
  EXPECT_EQ(BitmapPel(hbm, 0, 0), kGreen);
  EXPECT_EQ(BitmapPel(hbm, 2, 1), kWhite);
  GpiDeleteBitmap(hbm);
  auto big = [&](size_t at) {
    Bytes b = png;
    testimg::Set32(b, at, 0x00FFFFFF);  // read big-endian: a side of 4 billion pels
    return b;
  };
  Bytes badCrc = png;
  badCrc[40] ^= 0xFF;  // inside the image data
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {{"signature only", Bytes(png.begin(), png.begin() + 8)},
               {"cut after the header", Bytes(png.begin(), png.begin() + 33)},
               {"cut in the data", Bytes(png.begin(), png.begin() + png.size() / 2)},
               {"huge width", big(16)},
               {"huge height", big(20)},
               {"damaged data", badCrc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pmgpi::CreateBitmapFromBytes(c.bytes.data(), c.bytes.size()), NULLHANDLE);
    EXPECT_EQ(pmgpi::CreatePointerFromBytes(c.bytes.data(), c.bytes.size()), NULLHANDLE);
  }
}

TEST(GpiIcons, IcoEntriesMasksAndSizes) {
  // A 16-pel red entry and a 32-pel blue one: the icon size draws blue, the small size red.
  Bytes ico = testimg::IcoFile({{16, testimg::SolidIconDib(16, kRed)},
                                {32, testimg::SolidIconDib(32, kBlue)}});
  HPOINTER hptr = pmgpi::CreatePointerFromBytes(ico.data(), ico.size());
  ASSERT_NE(hptr, NULLHANDLE);
  SIZEL size;
  ASSERT_TRUE(pmgpi::QueryPointerSize(hptr, &size));
  // The reported size is that of the 32-pel entry, although the 16-pel one comes first in the
  // file.
  EXPECT_EQ(size.cx, 32);
  Surface s(60, 60);
  ASSERT_TRUE(WinDrawPointer(s.hps, 4, 4, hptr, DP_NORMAL));
  // The 32-pel image drawn at 4 covers 4 to 35 in both directions, so 3 and 36 must still be
  // white. The small one drawn at 40 covers 40 to 55.
  EXPECT_EQ(Pel(s.hdc, 4, 4), kBlue);
  EXPECT_EQ(Pel(s.hdc, 35, 35), kBlue);
  EXPECT_EQ(Pel(s.hdc, 36, 36), kWhite);
  EXPECT_EQ(Pel(s.hdc, 3, 3), kWhite);
  ASSERT_TRUE(WinDrawPointer(s.hps, 40, 40, hptr, DP_MINI));
  EXPECT_EQ(Pel(s.hdc, 40, 40), kRed);
  EXPECT_EQ(Pel(s.hdc, 55, 55), kRed);
  EXPECT_EQ(Pel(s.hdc, 56, 56), kWhite);
  RECTL r{0, 50, 8, 58};
  ASSERT_TRUE(pmgpi::DrawPointerInRect(s.hps, hptr, &r, DP_NORMAL));
  EXPECT_EQ(Pel(s.hdc, 0, 50), kRed);  // the 16-pel image suits an 8-pel box best
  EXPECT_TRUE(WinDestroyPointer(hptr));
  // A destroyed pointer draws nothing and is reported by its own error code.
  EXPECT_FALSE(WinDrawPointer(s.hps, 4, 4, hptr, DP_NORMAL));
  EXPECT_EQ(pmgpi::LastError(), PMERR_INVALID_HPTR);

  // An 8-bit entry whose AND mask makes its left half transparent.
  Dib d;
  d.width = d.height = 4;
  d.bits = 8;
  d.palette = {0x00FF00};
  d.pels.assign(16, 0);
  std::vector<int> mask(16, 0);
  // Marks columns 0 and 1 of each row. A set mask bit lets the background through, so x = 0 stays
  // white and x = 3 is drawn green.
  for (int y = 0; y < 4; ++y) mask[y * 4] = mask[y * 4 + 1] = 1;
  Bytes masked = testimg::IcoFile({{4, testimg::DibBytes(d, true, mask)}});
  hptr = pmgpi::CreatePointerFromBytes(masked.data(), masked.size());
  ASSERT_NE(hptr, NULLHANDLE);
  Surface t(8, 8);
  RECTL whole{0, 0, 4, 4};
  pmgpi::DrawPointerInRect(t.hps, hptr, &whole, DP_NORMAL);
  EXPECT_EQ(Pel(t.hdc, 0, 0), kWhite);
  EXPECT_EQ(Pel(t.hdc, 3, 0), kGreen);
  WinDestroyPointer(hptr);

  // A PNG entry, and a PNG file on its own.
  Bytes png = PngOf(5, 5, kRed);
  Bytes withPng = testimg::IcoFile({{5, png}});
  // The same picture must give the same size whether it is wrapped in an ICO entry or handed over
  // bare.
  for (const Bytes* b : {&withPng, &png}) {
    hptr = pmgpi::CreatePointerFromBytes(b->data(), b->size());
    ASSERT_NE(hptr, NULLHANDLE);
    pmgpi::QueryPointerSize(hptr, &size);
    EXPECT_EQ(size.cx, 5);
    WinDestroyPointer(hptr);
  }
}

TEST(GpiIcons, DamagedIcoFiles) {
  Bytes one = testimg::IcoFile({{8, testimg::SolidIconDib(8, kRed)}});
  // Replaces the given number of bytes, low byte first. The type at 2 and the count at 4 are
  // 16-bit fields, so they take two bytes and leave their neighbours alone.
  auto with = [&](size_t at, uint32_t v, int bytes = 4) {
    Bytes b = one;
    for (int i = 0; i < bytes; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  Bytes noMask = one;
  // A mask row is padded to 4 bytes, so 8 rows take 32 bytes at the end of the entry.
  noMask.resize(noMask.size() - 4 * 8);  // the AND mask rows are missing
  // Corrects the size in the entry to what is left after the 6-byte header and the 16-byte entry.
  // Without this the case would test a size past the end, not a missing mask.
  testimg::Set32(noMask, 6 + 8, static_cast<uint32_t>(noMask.size() - 22));
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {{"no entries", with(4, 0, 2)},
               {"more entries than bytes", with(4, 500, 2)},
               {"type 3", with(2, 3, 2)},
               {"entry offset past the end", with(6 + 12, 0x7FFFFFFF)},
               {"entry size past the end", with(6 + 8, 0x7FFFFFFF)},
               {"entry without its AND mask", noMask},
               {"entry is not an image", [&] {
                  Bytes b = one;
                  // The image starts at 22. Overwriting its first 8 bytes leaves neither a valid
                  // bitmap header size nor a PNG signature.
                  for (size_t i = 22; i < 30; ++i) b[i] = 0xEE;
                  return b;
                }()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pmgpi::CreatePointerFromBytes(c.bytes.data(), c.bytes.size()), NULLHANDLE);
    EXPECT_EQ(pmgpi::LastError(), PMERR_RESOURCE_NOT_FOUND);
  }
  // One damaged entry is left out; the good one still makes the icon.
  Bytes bad = testimg::SolidIconDib(8, kRed);
  // A bitmap in an icon has no 14-byte file header, so its width is at 4 and not at 18.
  testimg::Set32(bad, 4, 0);  // width 0
  Bytes mixed = testimg::IcoFile({{8, bad}, {8, testimg::SolidIconDib(8, kGreen)}});
  HPOINTER hptr = pmgpi::CreatePointerFromBytes(mixed.data(), mixed.size());
  EXPECT_NE(hptr, NULLHANDLE);
  WinDestroyPointer(hptr);
}

TEST(GpiDrawBitmap, NormalStretchedAndPartly) {
  Bytes file = testimg::BmpFile(Quad(24));
  HBITMAP hbm = pmgpi::CreateBitmapFromBytes(file.data(), file.size());
  ASSERT_NE(hbm, NULLHANDLE);
  struct Probe {
    LONG x, y;
    ULONG pel;
  };
  struct Case {
    const char* what;
    bool stretch;
    RECTL dst;        // stretch: the rectangle; otherwise xLeft, yBottom is the point
    bool part;        // draw only the source pel at the top left
    std::vector<Probe> probes;
  };
  // Stretching 2 by 2 over 20 by 10 makes each source pel 10 wide and 5 high: red fills x 0 to 9
  // and y 5 to 9, and green starts at x = 10. Unstretched at (5, 6), the top row lands on y = 7.
  // Probes just outside the target must stay white.
  std::vector<Case> cases = {
      {"normal", false, {5, 6, 0, 0}, false,
       {{5, 7, kRed}, {6, 7, kGreen}, {5, 6, kBlue}, {7, 7, kWhite}, {5, 8, kWhite}}},
      {"stretched over 20 by 10", true, {0, 0, 20, 10}, false,
       {{0, 9, kRed}, {9, 5, kRed}, {10, 5, kGreen}, {19, 9, kGreen}, {0, 0, kBlue},
        {9, 4, kBlue}, {19, 0, kWhite}, {20, 0, kWhite}, {0, 10, kWhite}}},
      {"one source pel stretched", true, {2, 2, 6, 6}, true,
       {{2, 2, kRed}, {5, 5, kRed}, {6, 6, kWhite}, {1, 1, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(30, 30);
    // Left, bottom, right, top, with y upwards and the far edges left out: x = 0, y = 1, the red
    // pel.
    RECTL src{0, 1, 1, 2};
    RECTL dst = c.dst;
    // The target parameter is a point, but DBM_STRETCH has it read as a whole rectangle. A RECTL
    // begins with its left and bottom, so the same pointer serves both cases.
    ASSERT_TRUE(WinDrawBitmap(s.hps, hbm, c.part ? &src : nullptr,
                              reinterpret_cast<PPOINTL>(&dst), 0, 0,
                              c.stretch ? DBM_STRETCH : DBM_NORMAL));
    for (const Probe& p : c.probes) EXPECT_EQ(Pel(s.hdc, p.x, p.y), p.pel) << p.x << "," << p.y;
  }
  Surface s(4, 4);
  POINTL at{0, 0};
  EXPECT_FALSE(WinDrawBitmap(s.hps, 0x30000FFFu, nullptr, &at, 0, 0, 0));
  EXPECT_EQ(pmgpi::LastError(), PMERR_INVALID_HBITMAP);
  // The bitmap is still valid here, so the error can only come from the presentation space.
  EXPECT_FALSE(WinDrawBitmap(0x10000FFFu, hbm, nullptr, &at, 0, 0, 0));
  EXPECT_EQ(pmgpi::LastError(), PMERR_INVALID_HPS);
  GpiDeleteBitmap(hbm);
}

TEST(GpiDrawBitmap, MonochromeTakesTheColoursItIsGiven) {
  Bytes file = testimg::BmpFile(Quad(1));  // set pels top left and bottom right
  HBITMAP hbm = pmgpi::CreateBitmapFromBytes(file.data(), file.size());
  ASSERT_NE(hbm, NULLHANDLE);
  struct Case {
    const char* what;
    ULONG flags;
    ULONG set, clear;
  } cases[] = {{"arguments", DBM_NORMAL, kRed, kBlue},
               {"image attributes", DBM_IMAGEATTRS, kGreen, kWhite},
               {"inverted", DBM_INVERT, kBlue, kRed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(8, 8);
    // Set in each case, so the two cases without DBM_IMAGEATTRS also prove that the red and blue
    // arguments win over these colours. With the flag the arguments are passed over.
    pmgpi::SetImageColors(s.hps, CLR_GREEN, CLR_WHITE);
    RECTL dst{0, 0, 4, 4};
    ASSERT_TRUE(WinDrawBitmap(s.hps, hbm, nullptr, reinterpret_cast<PPOINTL>(&dst), CLR_RED,
                              CLR_BLUE, c.flags | DBM_STRETCH));
    // Each source pel covers 2 by 2 here. The set ones are at top left and bottom right, and (3,
    // 3) lies in a clear one.
    EXPECT_EQ(Pel(s.hdc, 0, 3), c.set);
    EXPECT_EQ(Pel(s.hdc, 3, 0), c.set);
    EXPECT_EQ(Pel(s.hdc, 3, 3), c.clear);
  }
  GpiDeleteBitmap(hbm);
}

TEST(GpiResources, LoadedFromAModuleOrRefused) {
  // Must come before the loads below, which find the test modules by name through this path.
  setenv("TOLVANES_MODULE_PATH", TV_TEST_MODULES, 1);
  HMODULE res = 0, damaged = 0;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "tvtest_res", &res), 0u);
  ASSERT_EQ(DosLoadModule(nullptr, 0, "tvtest_damaged4", &damaged), 0u);
  Surface s(4, 4);
  // tiles.bmp and red.png both hold red and green above blue and white, like Quad().
  HBITMAP tiles = GpiLoadBitmap(s.hps, res, 1, 0, 0);
  ASSERT_NE(tiles, NULLHANDLE);
  EXPECT_EQ(BitmapPel(tiles, 0, 1), kRed);
  EXPECT_EQ(BitmapPel(tiles, 0, 0), kBlue);
  // No presentation space is needed for loading. Each source pel grows to 4 by 3, so (7, 0) lies
  // in the white bottom right one.
  HBITMAP big = GpiLoadBitmap(NULLHANDLE, res, 1, 8, 6);  // scaled to the size asked for
  ASSERT_NE(big, NULLHANDLE);
  BITMAPINFOHEADER2 info;
  GpiQueryBitmapInfoHeader(big, &info);
  EXPECT_EQ(info.cx, 8u);
  EXPECT_EQ(info.cy, 6u);
  EXPECT_EQ(BitmapPel(big, 7, 0), kWhite);
  HBITMAP png = GpiLoadBitmap(s.hps, res, 2, 0, 0);
  ASSERT_NE(png, NULLHANDLE);
  EXPECT_EQ(BitmapPel(png, 0, 1), kRed);
  EXPECT_EQ(BitmapPel(png, 1, 0), kWhite);
  HPOINTER dot = pmgpi::LoadPointer(res, RT_POINTER, 1);
  EXPECT_NE(dot, NULLHANDLE);
  for (HBITMAP h : {tiles, big, png}) GpiDeleteBitmap(h);
  WinDestroyPointer(dot);

  struct Case {
    const char* what;
    HPS hps;
    HMODULE hmod;
    ULONG id;
    ULONG error;
  } cases[] = {{"no such module", 0, 0x7FFF0001u, 1, PMERR_RESOURCE_NOT_FOUND},
               {"no such id", 0, res, 99, PMERR_RESOURCE_NOT_FOUND},
               {"bytes that are no image", 0, damaged, 1, PMERR_RESOURCE_NOT_FOUND},
               {"an entry past the module's end", 0, damaged, 2, PMERR_RESOURCE_NOT_FOUND},
               {"a bad presentation space", 0x10000FFFu, res, 1, PMERR_INVALID_HPS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GpiLoadBitmap(c.hps, c.hmod, c.id, 0, 0), NULLHANDLE);
    EXPECT_EQ(pmgpi::LastError(), c.error);
    // LoadPointer takes no presentation space, so the case with a bad one does not apply to it.
    if (!c.hps) {
      EXPECT_EQ(pmgpi::LoadPointer(c.hmod, RT_POINTER, c.id), NULLHANDLE);
    }
  }
  DosFreeModule(res);
  DosFreeModule(damaged);
  // The environment belongs to the whole process, so the path is removed for the tests that run
  // later.
  unsetenv("TOLVANES_MODULE_PATH");
}

}  // namespace
