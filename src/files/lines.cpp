// Whole text files to and from stems, and line counts.
//
// A line is what lines_split.h says: line feed or carriage return plus line feed ends it, a
// last line without either still counts, and its bytes reach the variable whole. Counts
// and item indexes are 32-bit, so files of millions of lines move whole. The stem is named
// as the caller wrote it ("%s0", "%s%u") and its items are set in batches.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "lines_file.h"

namespace {

// Items fetched per pool call while writing a file.
constexpr uint32_t kWriteBatch = 4096;

}  // namespace

// count = RxLineCount(file): the number of lines RxRead would store.
TV_FUNCTION(RxLineCount) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  tv::lines::Reader file;
  if (!file.Open(call.Text(0))) return tv::kIncorrectCall;
  uint32_t count = 0;
  file.ForEachLine([&](std::string_view) { ++count; }, [] {});
  call.SetUnsigned(count);
  return tv::kHandled;
}

// call RxRead stem, file: stem.1 ... stem.n get the lines, stem.0 gets n. Items beyond n are
// left as they were.
TV_FUNCTION(RxRead) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  tv::lines::Reader file;
  if (!file.Open(call.Text(1))) return tv::kIncorrectCall;
  std::string stem = tv::UpperCopy(call.View(0));
  tv::VariableWriter out(4096, tv::IsPlainStem(stem) ? tv::VariableWriter::kDirect
                                                     : tv::VariableWriter::kSymbolic);
  uint32_t count = 0;
  // The lines are handed over as views into the reader's buffer, and sent before the
  // buffer is reused: no copy of a line is made on our side.
  file.ForEachLine([&](std::string_view line) { out.SetItemView(stem, ++count, line); },
                   [&] { out.Flush(); });
  out.Set(stem + "0", std::to_string(count));
  out.Flush();
  return tv::kHandled;
}

// call RxWrite stem, file: writes stem.1 ... stem.n (n from stem.0) as lines ended by a line
// feed. An item that has no value is written as its own name, as REXX gives it.
TV_FUNCTION(RxWrite) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  std::string_view stem = call.View(0);
  uint32_t count = tv::FetchCount(stem);
  std::FILE* file = tv::lines::OpenFile(call.Text(1), "wb");
  if (!file) return tv::kIncorrectCall;
  std::string chunk;
  chunk.reserve(size_t(1) << 20);
  bool failed = false;
  tv::FetchedItems items;
  for (uint64_t first = 1; first <= count && !failed; first += kWriteBatch) {
    uint32_t n = uint32_t(std::min<uint64_t>(kWriteBatch, count - first + 1));
    items.Clear();
    items.Fetch(stem, uint32_t(first), n);
    for (size_t i = 0; i < items.size(); ++i) {
      chunk.append(items[i]);
      chunk.push_back('\n');
    }
    if (chunk.size() >= (size_t(1) << 20)) {
      failed = std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size();
      chunk.clear();
    }
  }
  if (!failed && !chunk.empty())
    failed = std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size();
  // A file that could not be written whole (a full disk, say) is a failed call, not a
  // silent loss of the lines that did not reach it.
  if (std::fclose(file) != 0) failed = true;
  return failed ? tv::kIncorrectCall : tv::kHandled;
}
