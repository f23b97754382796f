// Name editing with '*', '?' and periods.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "os2err.h"
#include "os2file.h"

namespace {

TEST(EditName, Rules) {
  struct {
    const char* source;
    const char* edit;
    const char* result;
  } cases[] = {
      {"report.txt", "*.bak", "report.bak"},
      {"foo.bar", "*.baz", "foo.baz"},
      {"file.txt", "*E.TMP", "filE.TMP"},  // the pattern's case wins
      {"FILE.TXT", "*e.tmp", "FILe.tmp"},
      {"report.txt", "*.*", "report.txt"},
      {"README", "*.txt", "README.txt"},
      // '?' takes the character in its place, but never a period, and nothing past the end.
      {"abc.txt", "?X?", "aXc"},
      {"ab.c", "???.?", "ab.c"},
      {"abc", "?????", "abc"},
      {"name.txt", "new.*", "new.txt"},
      {"name.txt", "??.*", "na.txt"},
      {"a.txt", "??b.*", "ab.txt"},
      // Several periods pair up from the left.
      {"archive.tar.gz", "*.*", "archive.tar.gz"},
      {"archive.tar.gz", "*.bak", "archive.bak"},
      {"a.b.c", "*.x", "a.x"},
      {"a.b.c", "*.*.bak", "a.b.bak"},
      {"a.b.c", "?.?.?.?", "a.b.c."},
      {"a.b", ".*", ".b"},
      // '*' runs to the pattern's next character, or to the end.
      {"abcabc", "*c", "abc"},
      {"abc", "*x", "abcx"},
      {"abc", "*", "abc"},
      {"abc", "x*", "xbc"},
      {"abc", "", ""},
  };
  for (const auto& c : cases) {
    char out[256];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(DosEditName(1, c.source, c.edit, out, sizeof out), NO_ERROR) << c.source << " " << c.edit;
    EXPECT_STREQ(out, c.result) << c.source << " " << c.edit;
  }
}

TEST(EditName, Refusals) {
  char out[8];
  EXPECT_EQ(DosEditName(2, "a.txt", "*.bak", out, sizeof out), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosEditName(1, nullptr, "*.bak", out, sizeof out), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosEditName(1, "dir\\a.txt", "*.bak", out, sizeof out), ERROR_INVALID_NAME);
  EXPECT_EQ(DosEditName(1, "a.txt", "x/*.bak", out, sizeof out), ERROR_INVALID_NAME);
  // Seven characters and the zero byte fit; eight do not, and nothing is written past cb.
  char small[9];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(DosEditName(1, "abc.txt", "*.*", small, 8), NO_ERROR);
  EXPECT_STREQ(small, "abc.txt");
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(DosEditName(1, "abcd.txt", "*.*", small, 8), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(small[0], '#');
}

}  // namespace
