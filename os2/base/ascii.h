// Case folding as the old platform did it for names: the letters A to Z and a to z only, so
// a name's other bytes (UTF-8 included) are never changed and never match another byte.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldLower(c);
  return out;
}
}  // namespace base
