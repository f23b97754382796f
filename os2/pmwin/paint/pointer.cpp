// Pointers and icons from resources: the decoding is the graphics layer's.
#include "base/errors.h"
#include "os2gpi.h"
#include "os2res.h"
#include "os2win.h"

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
  return base::GuardedOr<HPOINTER>(0, [&]() -> HPOINTER {
    return pmgpi::LoadPointer(hmod, RT_POINTER, idres);
  });
}
