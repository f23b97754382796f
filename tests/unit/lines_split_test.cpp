#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/lines_split.h"

namespace {

// Splits text fed in pieces of `piece` bytes, carrying the unused rest as a reader does.
std::vector<std::string> Lines(const std::string& text, size_t piece) {
  std::vector<std::string> out;
  std::string pending;
  for (size_t at = 0;; at += piece) {
    bool end = at + piece >= text.size();
    pending += text.substr(at, piece);
    size_t used = tv::lines::Split(pending.data(), pending.size(), end,
                                   [&](std::string_view l) { out.emplace_back(l); });
    pending.erase(0, used);
    if (end) break;
  }
  return out;
}

struct Case {
  std::string text;
  std::vector<std::string> lines;
};

TEST(LineSplit, Table) {
  const std::string zero("z\0z", 3);
  const Case cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},                 // a last line without a line end counts
      {"", {}},
      {"\n", {""}},
      {"a\n\nc\n", {"a", "", "c"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"x\ry\n", {"x\ry"}},                 // only a carriage return before the line feed goes
      {"a\r", {"a\r"}},
      {"\r\n", {""}},
      {zero + "\n" + zero, {zero, zero}},   // zero bytes are data
  };
  for (const Case& c : cases)
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(1000)})
      EXPECT_EQ(Lines(c.text, piece), c.lines) << "text of " << c.text.size() << " bytes, pieces of " << piece;
}

TEST(LineSplit, LongLineIsOneLine) {
  std::string line(100000, 'x');
  auto lines = Lines(line + "\r\n" + "y", 4096);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], line);
  EXPECT_EQ(lines[1], "y");
}

TEST(LineSplit, WithoutEndKeepsTheRest) {
  int n = 0;
  EXPECT_EQ(tv::lines::Split("ab\ncd", 5, false, [&](std::string_view) { ++n; }), 3u);
  EXPECT_EQ(n, 1);
}

}  // namespace
