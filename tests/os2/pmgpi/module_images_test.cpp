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
    HPOINTER icon = gpi::LoadPointer(h, RT_POINTER, id);
    ASSERT_NE(NULLHANDLE, icon) << "icon " << id;
    SIZEL size{};
    ASSERT_TRUE(gpi::QueryPointerSize(icon, &size));
    EXPECT_EQ(2, size.cx);
    EXPECT_EQ(2, size.cy);
    WinDestroyPointer(icon);

    PVOID data = nullptr;
    ULONG bytes = 0;
    ASSERT_EQ(NO_ERROR, DosGetResource(h, RT_BITMAP, id, &data));
    ASSERT_EQ(NO_ERROR, DosQueryResourceSize(h, RT_BITMAP, id, &bytes));
    HBITMAP bm = gpi::CreateBitmapFromBytes(data, bytes);
    ASSERT_NE(NULLHANDLE, bm) << "bitmap " << id;
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 2; ++x) {
        ULONG argb = 0;
        ASSERT_TRUE(gpi::QueryBitmapPel(bm, x, y, &argb));
        EXPECT_EQ(want[y][x], argb) << std::hex << "bitmap " << id << " at " << x << "," << y;
      }
    GpiDeleteBitmap(bm);
  }
  EXPECT_EQ(NULLHANDLE, gpi::LoadPointer(h, RT_POINTER, 3));  // not in the module
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  EXPECT_EQ(NULLHANDLE, gpi::LoadPointer(h, RT_POINTER, 1));  // freed handle
  unsetenv("TOLVANES_MODULE_PATH");
}

}  // namespace
