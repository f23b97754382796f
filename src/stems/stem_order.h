// The order of RxSort: a byte comparison of texts, on the whole value or on a column range.
//
// Each value is cut down to the part that decides (its key) once, before the sort; keys
// then compare as unsigned bytes, a key that is a prefix of another first. So upper case
// sorts before lower case and digits sort as characters ('10' before '9'). Without an end
// column the key runs to the end of the value, which gives 'abc' before 'abcd' and the empty
// text first; with an end column only the columns start to end decide.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tv::order {

// Columns as the caller gave them, counted from 1; -1 when not given.
struct Columns {
  int32_t start = -1;
  int32_t end = -1;
};

// The part of value that decides its place.
inline std::string_view Key(std::string_view value, Columns c) {
  // Column 0 (also what a word that is no number reads as) starts at the first character.
  // Any other negative start lies beyond every value, so all compare as the empty text.
  uint64_t start = c.start == -1 || c.start == 0 ? 1 : uint64_t(uint32_t(c.start));
  std::string_view rest = start - 1 < value.size() ? value.substr(size_t(start - 1))
                                                   : std::string_view();
  if (c.end == -1) return rest;
  // An end column alone compares the first end characters; an end before the start leaves
  // nothing to compare.
  int64_t first = c.start == -1 ? 1 : int64_t(start);
  int64_t length = int64_t(c.end) - first + 1;
  if (length <= 0) return std::string_view();
  return rest.substr(0, size_t(std::min<uint64_t>(uint64_t(length), rest.size())));
}

// Negative, 0 or positive as a sorts before, with or after b.
inline int Compare(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (r) return r;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The first eight bytes of a key as one number, so most comparisons are one integer test:
// bytes past the key's end count as zero, and keys whose prefixes differ order as their
// prefixes do.
inline uint64_t Prefix(std::string_view key) {
  unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (!key.empty()) std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
  uint64_t p = 0;
  for (unsigned char b : bytes) p = (p << 8) | b;
  return p;
}

}  // namespace tv::order
