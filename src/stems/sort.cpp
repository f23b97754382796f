// call RxSort stem [, order [, start [, end]]]: sorts stem.1 ... stem.n (n from stem.0) in
// place, ascending unless order begins with anything but 'A'; start and end pick the columns
// that decide. The order is that of stem_order.h; items of equal keys keep no defined order.
#include <algorithm>
#include <string>
#include <vector>

#include "frame.h"
#include "stem_order.h"

namespace {

struct Record {
  uint64_t prefix;
  const char* key;
  uint32_t length;
  uint32_t item;  // index into the fetched values
};

inline bool Before(const Record& a, const Record& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return tv::order::Compare(std::string_view(a.key, a.length),
                            std::string_view(b.key, b.length)) < 0;
}

}  // namespace

TV_FUNCTION(RxSort) {
  if (!call.CountAtLeast(1) || !call.Present(0)) return tv::kIncorrectCall;
  bool ascending = !call.Present(1) || tv::Upper(call.Text(1)[0]) == 'A';
  tv::order::Columns columns;
  if (call.Present(2)) columns.start = tv::ReadDecimalSigned(call.Text(2));
  if (call.Present(3)) columns.end = tv::ReadDecimalSigned(call.Text(3));

  // A stem name with a zero byte names no stem (cut there it would be another): nothing to sort.
  if (call.HasZero(0)) return tv::kHandled;
  std::string_view stem = call.View(0);
  uint32_t count = 0;
  // A negative count, or one beyond 32 bits, is a wrong call rather than a count that wraps.
  if (!tv::FetchCount(stem, &count)) return tv::kIncorrectCall;
  if (count == 0) return tv::kHandled;

  tv::FetchedItems values(stem, 1, count);
  std::vector<Record> records(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view key = tv::order::Key(values[i], columns);
    records[i] = Record{tv::order::Prefix(key), key.data(), uint32_t(key.size()), i};
  }
  if (ascending)
    std::sort(records.begin(), records.end(), Before);
  else
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return Before(b, a); });

  // The values go back from our copy; the pool copies them as it sets them.
  std::string upper = tv::UpperCopy(stem);
  tv::VariableWriter out(4096, tv::IsPlainStem(stem) ? tv::VariableWriter::kDirect
                                                     : tv::VariableWriter::kSymbolic);
  for (uint32_t i = 0; i < count; ++i)
    out.SetItemView(upper, i + 1, values[records[i].item]);
  out.Flush();
  return tv::kHandled;
}
