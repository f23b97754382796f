// Resources: the lookup in a table, and module 0 in a program that carries none.
#include <gtest/gtest.h>

#include <cstring>

#include "os2err.h"
#include "os2res.h"
#include "tv/resources.h"

namespace {

// Looks resources up by type and id in a small table built by hand, then asks for module 0 in this
// program, which has no table. Both routes must answer ERROR_INVALID_PARAMETER when there is
// nothing to find.
const char kNames[] = "A\0B";
// kNames takes 4 bytes with its final zero, so the zero inside it does not end the data.
const TvResourceEntry kEntries[] = {
    {65535, 1, 4, 0, "\2\0\0\0"},
    {65535, 2, 4, 0, kNames},
    {7, 2, 3, 0, "xyz"},
    {65535, 9, 0, 0, nullptr},
};
const TvResourceDirectory kTable = {kTvResourceMagic, 1, 4, 0, kEntries};

TEST(Resources, FoundByTypeAndId) {
  struct Case {
    ULONG type, id;
    APIRET rc;
    ULONG size;
  } cases[] = {
      {65535, 1, NO_ERROR, 4}, {65535, 2, NO_ERROR, 4},           {7, 2, NO_ERROR, 3},
      {7, 1, ERROR_INVALID_PARAMETER, 0}, {65535, 3, ERROR_INVALID_PARAMETER, 0},
      {65535, 9, ERROR_INVALID_PARAMETER, 0},  // an entry without data is none
  };
  for (const Case& c : cases) {
    const void* data = nullptr;
    ULONG size = 0;
    EXPECT_EQ(c.rc, os2::FindResource(&kTable, c.type, c.id, &data, &size)) << c.type << ":" << c.id;
    EXPECT_EQ(c.size, size);
  }
  const void* data = nullptr;
  // The size may be left out by passing null.
  ASSERT_EQ(NO_ERROR, os2::FindResource(&kTable, 7, 2, &data, nullptr));
  EXPECT_EQ(0, std::memcmp(data, "xyz", 3));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, os2::FindResource(nullptr, 7, 2, &data, nullptr));
}

TEST(Resources, AProgramWithoutATableHasNone) {
  // The pointer starts non-null, so the null seen afterwards was written by the failed call.
  PVOID p = reinterpret_cast<PVOID>(1);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosGetResource(0, 65535, 1, &p));
  EXPECT_EQ(nullptr, p);
  ULONG size = 5;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryResourceSize(0, 65535, 1, &size));
  // Module 0 is valid but empty, whereas 3 names no module, hence the different error.
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosGetResource(3, 65535, 1, &p));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosGetResource(0, 65535, 1, nullptr));
}

}  // namespace
