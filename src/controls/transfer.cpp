// Whole list boxes to and from stems and text files. The files use the package's line
// convention on Linux: a line feed ends each line written; reading drops a carriage return
// before a line feed, so files from either convention read alike, and a Ctrl-Z that is the
// file's last byte is not text. Items and lines of any length pass whole.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "os2err.h"
#include "tv/files.h"

using tv::controls::Send;

namespace {

// Calls emit(line) for every line of the file; false when it cannot be opened. The layer
// opens it as RxRead's files are opened: a directory or a device (/dev/zero, which would
// never end) is no text file.
template <class Emit>
bool ForEachLine(const char* name, Emit&& emit) {
  std::FILE* file = nullptr;
  if (os2::OpenTextFile(name, &file) != NO_ERROR) return false;
  std::vector<char> chunk(size_t(1) << 16);
  std::string line;
  bool pending = false;  // a line has begun that no line feed has ended yet
  size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    const char* p = chunk.data();
    const char* end = p + got;
    while (p < end) {
      const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
      if (!lf) {
        line.append(p, end);
        pending = true;
        break;
      }
      line.append(p, lf);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      emit(line);
      line.clear();
      pending = false;
      p = lf + 1;
    }
  }
  std::fclose(file);
  if (pending) {
    if (!line.empty() && line.back() == '\x1a') line.pop_back();  // end-of-file mark
    if (!line.empty()) emit(line);
  }
  return true;
}

}  // namespace

// RxListBoxToStem(window, id, stem.): stem.0 = the count, stem.1 ... the items' texts.
TV_FUNCTION(RxListBoxToStem) {
  if (!call.CountIs(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  std::string_view stem = call.View(2);
  int32_t count = Send(lb, LM_QUERYITEMCOUNT);
  tv::VariableWriter writer;
  writer.SetItem(stem, 0, std::to_string(count));
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (!tv::controls::ItemText(lb, i, &text)) text.clear();
    writer.SetItem(stem, uint32_t(i) + 1, text);
  }
  writer.Flush();
  return tv::kHandled;
}

// RxListBoxFromStem(window, id, stem. [, 'A' | 'D']): inserts stem.1 ... stem.n (the first
// line of each), at the end or in sorted order.
TV_FUNCTION(RxListBoxFromStem) {
  if (!call.CountAtLeast(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  std::string_view stem = call.View(2);
  tv::Value zero;
  tv::FetchVariable(std::string(stem) + "0", &zero);
  int32_t count = tv::ReadDecimalSigned(std::string(zero.text()).c_str());
  zero.Reset();
  int32_t order = call.CountAtLeast(4) ? tv::controls::InsertOrder(call, 3) : LIT_END;
  tv::VisitItems(stem, 1, count > 0 ? uint32_t(count) : 0, [&](std::string_view value) {
    tv::controls::InsertItem(lb, order, value.substr(0, value.find('\n')));
    return true;
  });
  return tv::kHandled;
}

// RxListBoxToFile(window, id, file): writes every item as a line. The file is replaced only
// once all of it is written, so a failure leaves the old file as it was.
TV_FUNCTION(RxListBoxToFile) {
  if (!call.CountIs(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  os2::FileWriter file;
  // A name with a zero byte would name another file: it names none.
  if (call.HasZero(2) || file.Open(call.Text(2)) != NO_ERROR) return tv::kHandled;
  int32_t count = Send(lb, LM_QUERYITEMCOUNT);
  // Lines are gathered and written a megabyte at a time.
  std::string text, pending;
  for (int32_t i = 0; i < count; ++i) {
    if (!tv::controls::ItemText(lb, i, &text)) text.clear();
    pending += text;
    pending.push_back('\n');
    if (pending.size() >= (size_t(1) << 20)) {
      if (file.Write(pending.data(), pending.size()) != NO_ERROR) return tv::kHandled;
      pending.clear();
    }
  }
  if (file.Write(pending.data(), pending.size()) != NO_ERROR) return tv::kHandled;
  file.Commit();
  return tv::kHandled;
}

// RxListBoxFromFile(window, id, file [, 'A' | 'D']): inserts every line of the file.
TV_FUNCTION(RxListBoxFromFile) {
  if (!call.CountAtLeast(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  int32_t order = call.CountAtLeast(4) ? tv::controls::InsertOrder(call, 3) : LIT_END;
  if (call.HasZero(2)) return tv::kHandled;  // it would name another file
  ForEachLine(call.Text(2), [&](const std::string& line) {
    tv::controls::InsertItem(lb, order, line);
  });
  return tv::kHandled;
}
