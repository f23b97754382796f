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
#include "os2err.h"
#include "os2file.h"
#include "tv/files.h"

namespace {

// Items fetched per pool call while writing a file.
constexpr uint32_t kWriteBatch = 4096;
// Short items are gathered up to this many bytes before they go to the file; a long item
// goes to the file by itself. So a write needs the stem, one item and this, whatever the
// items' sizes.
constexpr size_t kWriteChunk = size_t(1) << 20;

}  // namespace

// count = RxLineCount(file): the number of lines RxRead would store.
TV_FUNCTION(RxLineCount) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  // A name with a zero byte in it would name another file if cut there.
  if (call.HasZero(0)) return tv::kIncorrectCall;
  tv::lines::Reader file;
  if (!file.Open(call.Text(0))) return tv::kIncorrectCall;
  call.SetF("%llu", static_cast<unsigned long long>(file.CountLines()));
  return tv::kHandled;
}

// call RxRead stem, file: stem.1 ... stem.n get the lines, stem.0 gets n. Items beyond n are
// left as they were.
TV_FUNCTION(RxRead) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  if (call.AnyHasZero(2)) return tv::kIncorrectCall;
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
// The old file is replaced only once the new one is whole: a write that fails, or a process
// killed halfway, leaves it as it was. A count that is negative or beyond 32 bits is a wrong
// call, refused before the file is touched.
TV_FUNCTION(RxWrite) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  if (call.AnyHasZero(2)) return tv::kIncorrectCall;
  std::string_view stem = call.View(0);
  uint32_t count = 0;
  if (!tv::FetchCount(stem, &count)) return tv::kIncorrectCall;
  os2::FileWriter file;
  if (file.Open(call.Text(1)) != NO_ERROR) return tv::kIncorrectCall;
  std::string chunk;
  chunk.reserve(kWriteChunk);
  bool failed = false;
  auto send = [&] {
    if (!chunk.empty() && file.Write(chunk.data(), chunk.size()) != NO_ERROR) failed = true;
    chunk.clear();
  };
  tv::VisitItems(stem, 1, count, [&](std::string_view item) {
    if (item.size() >= kWriteChunk) {
      send();
      if (!failed && file.Write(item.data(), item.size()) != NO_ERROR) failed = true;
    } else {
      if (chunk.size() + item.size() + 1 > kWriteChunk) send();
      chunk.append(item);
    }
    chunk.push_back('\n');
    return !failed;
  }, kWriteBatch);
  if (!failed) send();
  // A file that could not be written whole (a full disk, say) is a failed call, not a
  // silent loss of the lines that did not reach it; the old file then stays.
  if (failed || file.Commit() != NO_ERROR) return tv::kIncorrectCall;
  return tv::kHandled;
}
