// The line splitter behind RxRead and RxLineCount, on any file content. The first byte of
// an input picks the size of the pieces the content arrives in, as a reader's chunks do.
// Lines joined back with line feeds give the content with the carriage return before each
// line feed taken out, and the pieces never change the lines.
#include <string>
#include <vector>

#include "files/lines_split.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = data[0] % 17 + 1;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> whole;
  size_t used = tv::lines::Split(text.data(), text.size(), true,
                                 [&](std::string_view l) { whole.emplace_back(l); });
  TV_FUZZ_CHECK(used == text.size());

  std::string expected;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) expected += text[i];
  std::string joined;
  for (const std::string& l : whole) {
    TV_FUZZ_CHECK(l.find('\n') == std::string::npos);
    joined += l;
    joined += '\n';
  }
  if (!text.empty() && text.back() != '\n') joined.pop_back();  // the last line had no end
  TV_FUZZ_CHECK(joined == expected);

  // The same content in pieces, the unused rest carried over as the file reader does.
  std::vector<std::string> pieces;
  std::string pending;
  for (size_t at = 0;; at += piece) {
    bool end = at + piece >= text.size();
    if (at < text.size()) pending += text.substr(at, piece);
    size_t n = tv::lines::Split(pending.data(), pending.size(), end,
                                [&](std::string_view l) { pieces.emplace_back(l); });
    TV_FUZZ_CHECK(n <= pending.size());
    TV_FUZZ_CHECK(end ? n == pending.size() : (n == 0 || pending[n - 1] == '\n'));
    pending.erase(0, n);
    if (end) break;
  }
  TV_FUZZ_CHECK(pieces == whole);
  return 0;
}
