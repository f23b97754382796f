// Images carried by a resource module that tvres built (tests/modules), decoded by the
// graphics layer: the path RxSetIcon and RxDrawBitmap take from a module name to pels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "os2err.h"
#include "os2gpi.h"
#include "os2res.h"

namespace {

TEST(ModuleImages, IconsAndBitmapsDecodeToTheirPels) {
  setenv("TOLVANES_MODULE_PATH", TV_TEST_MODULES, 1);
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  // Every image of the fixtures is 2 by 2: red, green on top; blue, white below.
  const ULONG want[2][2] = {{0xFF0000FF, 0xFFFFFFFF}, {0xFFFF0000, 0xFF00FF00}};  // [y][x], y up
  for (ULONG id : {1u, 2u}) {
    HPOINTER icon = pmgpi::LoadPointer(h, RT_POINTER, id);
    ASSERT_NE(NULLHANDLE, icon) << "icon " << id;
    SIZEL size{};
    ASSERT_TRUE(pmgpi::QueryPointerSize(icon, &size));
    EXPECT_EQ(2, size.cx);
    EXPECT_EQ(2, size.cy);
    WinDestroyPointer(icon);

    PVOID data = nullptr;
    ULONG bytes = 0;
    ASSERT_EQ(NO_ERROR, DosGetResource(h, RT_BITMAP, id, &data));
    ASSERT_EQ(NO_ERROR, DosQueryResourceSize(h, RT_BITMAP, id, &bytes));
    HBITMAP bm = pmgpi::CreateBitmapFromBytes(data, bytes);
    ASSERT_NE(NULLHANDLE, bm) << "bitmap " << id;
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 2; ++x) {
        ULONG argb = 0;
        ASSERT_TRUE(pmgpi::QueryBitmapPel(bm, x, y, &argb));
        EXPECT_EQ(want[y][x], argb) << std::hex << "bitmap " << id << " at " << x << "," << y;
      }
    GpiDeleteBitmap(bm);
  }
  EXPECT_EQ(NULLHANDLE, pmgpi::LoadPointer(h, RT_POINTER, 3));  // not in the module
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  EXPECT_EQ(NULLHANDLE, pmgpi::LoadPointer(h, RT_POINTER, 1));  // freed handle
  unsetenv("TOLVANES_MODULE_PATH");
}

// A script that sets the same icon from a module again and again must not keep a decoded
// copy per call: loads of one resource share one image, and it goes with the last destroy.
TEST(ModuleImages, LoadsOfOneIconShareOneImage) {
  setenv("TOLVANES_MODULE_PATH", TV_TEST_MODULES, 1);
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  size_t before = pmgpi::LiveImages();
  HPOINTER first = pmgpi::LoadPointer(h, RT_POINTER, 1);
  ASSERT_NE(NULLHANDLE, first);
  for (int i = 1; i < 10000; ++i) ASSERT_EQ(first, pmgpi::LoadPointer(h, RT_POINTER, 1)) << i;
  HPOINTER other = pmgpi::LoadPointer(h, RT_POINTER, 2);
  EXPECT_NE(first, other);
  EXPECT_EQ(before + 2, pmgpi::LiveImages());
  // Each load is matched by a destroy; the image stays until the last one.
  for (int i = 1; i < 10000; ++i) ASSERT_TRUE(WinDestroyPointer(first)) << i;
  SIZEL size{};
  EXPECT_TRUE(pmgpi::QueryPointerSize(first, &size));
  EXPECT_TRUE(WinDestroyPointer(first));
  EXPECT_FALSE(pmgpi::QueryPointerSize(first, &size));
  EXPECT_FALSE(WinDestroyPointer(first));
  EXPECT_TRUE(WinDestroyPointer(other));
  EXPECT_EQ(before, pmgpi::LiveImages());
  // A kept image is not reached through a module handle freed since.
  HPOINTER kept = pmgpi::LoadPointer(h, RT_POINTER, 1);
  ASSERT_NE(NULLHANDLE, kept);
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  EXPECT_EQ(NULLHANDLE, pmgpi::LoadPointer(h, RT_POINTER, 1));
  HMODULE again = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &again));
  HPOINTER fresh = pmgpi::LoadPointer(again, RT_POINTER, 1);
  EXPECT_NE(NULLHANDLE, fresh);
  EXPECT_TRUE(WinDestroyPointer(fresh));
  EXPECT_TRUE(WinDestroyPointer(kept));
  EXPECT_EQ(before, pmgpi::LiveImages());
  EXPECT_EQ(NO_ERROR, DosFreeModule(again));
  unsetenv("TOLVANES_MODULE_PATH");
}

}  // namespace
