// The wildcard match of file searches, against a plain model: '*' any run, '?' exactly one
// character, other characters themselves with A to Z folded, and a name without a period
// also tried with one added. An input is a pattern, a zero byte, then a name.
#include <string>
#include <vector>

#include "doscalls/find.h"
#include "doscalls/paths.h"
#include "fuzz.h"

namespace {

// Dynamic programming over (pattern position, name position); no backtracking to get wrong.
bool Model(const std::string& p, const std::string& n) {
  std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(n.size() + 1, 0));
  m[p.size()][n.size()] = 1;
  for (size_t i = p.size(); i-- > 0;) {
    for (size_t j = n.size() + 1; j-- > 0;) {
      if (p[i] == '*')
        m[i][j] = m[i + 1][j] || (j < n.size() && m[i][j + 1]);
      else if (j < n.size() && (p[i] == '?' || base::FoldLower(p[i]) == base::FoldLower(n[j])))
        m[i][j] = m[i + 1][j + 1];
    }
  }
  return m[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 600) return 0;  // keeps the model's table small; longer inputs add nothing
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t cut = all.find('\0');
  std::string pattern = all.substr(0, cut);
  std::string name = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  name = name.substr(0, name.find('\0'));

  bool want = Model(pattern, name) || (name.find('.') == std::string::npos && Model(pattern, name + "."));
  TV_FUZZ_CHECK(doscalls::MatchName(pattern.c_str(), name.c_str()) == want);
  // Every name matches itself in any case, and "*" matches every name.
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  TV_FUZZ_CHECK(doscalls::MatchName(upper.c_str(), name.c_str()));
  TV_FUZZ_CHECK(doscalls::MatchName("*", name.c_str()));
  return 0;
}
