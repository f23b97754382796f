#include <gtest/gtest.h>

#include <string>

#include "stems/stem_order.h"

namespace {

using tv::order::Columns;

int Sign(int v) { return (v > 0) - (v < 0); }

// The order of two values as RxSort sees them, with the integer prefix shortcut checked
// against the full comparison.
int Order(const std::string& a, const std::string& b, Columns c) {
  auto ka = tv::order::Key(a, c), kb = tv::order::Key(b, c);
  int full = Sign(tv::order::Compare(ka, kb));
  uint64_t pa = tv::order::Prefix(ka), pb = tv::order::Prefix(kb);
  if (pa != pb) {
    EXPECT_EQ(full, pa < pb ? -1 : 1) << a << " / " << b;
  }
  return full;
}

struct Case {
  const char* a;
  const char* b;
  int start, end;
  int order;
};

TEST(SortOrder, Table) {
  const Case cases[] = {
      {"B", "a", -1, -1, -1},        // upper case first
      {"10", "9", -1, -1, -1},       // digits as characters
      {"abc", "abcd", -1, -1, -1},   // a prefix first
      {"", "a", -1, -1, -1},         // the empty text first
      {"abc", "abc", -1, -1, 0},
      {"x2b", "y1a", 2, 2, 1},       // only column 2 decides
      {"x1b", "y1a", 2, 2, 0},
      {"abz", "xba", 3, -1, 1},      // from column 3 to the end
      {"ab", "xyz", 3, -1, -1},      // a value shorter than the start is the empty text
      {"ab", "xy", 3, -1, 0},
      {"abcd", "abce", 1, 3, 0},     // columns 1 to 3
      {"zzab", "aaab", -1, 2, 1},    // an end alone: the first two characters
      {"ab", "abc", 1, 5, -1},       // the range runs past both
      {"ba", "ab", 2, 1, 0},         // an end before the start compares nothing
      {"ba", "ab", -5, -1, 0},       // a negative start lies beyond every value
      {"ba", "ab", 0, -1, 1},        // column 0 is the first character
      {"ba", "ab", 0, 1, 1},
      {"abcdefgh1", "abcdefgh2", -1, -1, -1},  // past the prefix of eight bytes
      {"abcdefgh", "abcdefgh\x01", -1, -1, -1},
      {"\xff", "a", -1, -1, 1},      // unsigned bytes
  };
  for (const Case& c : cases) {
    Columns cols{c.start, c.end};
    EXPECT_EQ(Order(c.a, c.b, cols), c.order) << c.a << " / " << c.b << " " << c.start << "," << c.end;
    EXPECT_EQ(Order(c.b, c.a, cols), -c.order) << c.b << " / " << c.a;
  }
}

TEST(SortOrder, ZeroBytesAreData) {
  std::string a("a\0a", 3), b("a\0b", 3);
  EXPECT_LT(Order(a, b, Columns{}), 0);
  EXPECT_EQ(Order(std::string("a"), std::string("a\0", 2), Columns{}), -1);
}

}  // namespace
