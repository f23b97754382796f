// The image decoders: any bytes a resource file holds, as a bitmap (BMP or PNG) and as a
// pointer (ICO, PNG or BMP). A decoded image has a size within the limits and can be drawn;
// anything else answers the null handle. The sanitizers catch every read outside the bytes.
#include "fuzz.h"
#include "os2gpi.h"

namespace {

HDC Device() {
  static HDC hdc = pmgpi::CreateMemoryDC(24, 24);
  return hdc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HPS hps = GpiCreatePS(0, Device(), nullptr, PU_PELS | GPIA_ASSOC);
  TV_FUZZ_CHECK(hps != NULLHANDLE);
  if (HBITMAP hbm = pmgpi::CreateBitmapFromBytes(data, size)) {
    BITMAPINFOHEADER2 info;
    TV_FUZZ_CHECK(GpiQueryBitmapInfoHeader(hbm, &info));
    TV_FUZZ_CHECK(info.cx >= 1 && info.cx <= ULONG(pmgpi::kMaxImageSide));
    TV_FUZZ_CHECK(info.cy >= 1 && info.cy <= ULONG(pmgpi::kMaxImageSide));
    RECTL dst{0, 0, 24, 24};
    TV_FUZZ_CHECK(WinDrawBitmap(hps, hbm, nullptr, reinterpret_cast<PPOINTL>(&dst), CLR_RED,
                                CLR_BLUE, DBM_STRETCH | DBM_IMAGEATTRS));
    TV_FUZZ_CHECK(GpiDeleteBitmap(hbm));
  }
  if (HPOINTER hptr = pmgpi::CreatePointerFromBytes(data, size)) {
    SIZEL sz;
    TV_FUZZ_CHECK(pmgpi::QueryPointerSize(hptr, &sz));
    TV_FUZZ_CHECK(sz.cx >= 1 && sz.cx <= pmgpi::kMaxImageSide);
    TV_FUZZ_CHECK(WinDrawPointer(hps, 0, 0, hptr, DP_MINI));
    TV_FUZZ_CHECK(WinDestroyPointer(hptr));
  }
  TV_FUZZ_CHECK(GpiDestroyPS(hps));
  return 0;
}
