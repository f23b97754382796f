// Spin buttons: a new list of values from a stem, a numeric range or a character range. The
// spin button keeps its own copies, so the array and its texts live for one call.
#include <string>
#include <vector>

#include "control.h"

namespace {

// The most values one call hands to a spin button.
constexpr uint32_t kMostValues = 4096;

void SendArray(HWND spin, const std::vector<std::string>& values) {
  std::vector<const char*> array;
  array.reserve(values.size());
  for (const std::string& v : values) array.push_back(v.c_str());
  WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(array.empty() ? nullptr : array.data()),
             MPFROMLONG(uint32_t(array.size())));
}

int16_t Short(const tv::Call& call, ULONG i) { return int16_t(tv::ReadDecimal(call.Text(i))); }

}  // namespace

// RxSetSpinButtonRangeFromStem(window, id, stem.): the values stem.1 ... stem.n. A handle that
// names no spin button changes nothing and answers ''. More than 4096 values answer 40.
TV_FUNCTION(RxSetSpinButtonRangeFromStem) {
  if (!call.CountIs(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND spin;
  bool isSpin = tv::controls::ControlFromArgs(call, WC_SPINBUTTON, &spin);
  std::string_view stem = call.View(2);
  tv::Value zero;
  tv::FetchVariable(std::string(stem) + "0", &zero);
  // The whole count, never its low 16 bits: 65539 is too many values, not 3. A negative count
  // or one past 32 bits is too many as well.
  uint32_t count = 0;
  if (!tv::ReadCount(std::string(zero.text()).c_str(), &count)) count = UINT32_MAX;
  zero.Reset();
  if (count > kMostValues) return tv::kIncorrectCall;
  if (!isSpin) return tv::kHandled;  // no spin button there: nothing to change
  std::vector<std::string> values;
  values.reserve(count);
  if (count > 0) {
    tv::FetchedItems items(stem, 1, count);
    for (size_t i = 0; i < items.size(); ++i) {
      std::string_view v = items[i];
      values.emplace_back(v.substr(0, v.find('\0')));
    }
  }
  SendArray(spin, values);
  return tv::kHandled;
}

// RxSetSpinButtonRangeWithIncrement(window, id, low, high, step): low, low + step, ... up to
// high, each read as a 16-bit signed number. A step below 1, a low value above the high one or
// more than 4096 values answer 40, and nothing is sent.
TV_FUNCTION(RxSetSpinButtonRangeWithIncrement) {
  if (!call.CountIs(5) || !call.Present(0) || !call.Present(2) || !call.Present(3) ||
      !call.Present(4))
    return tv::kIncorrectCall;
  HWND spin;
  if (!tv::controls::ControlFromArgs(call, WC_SPINBUTTON, &spin)) return tv::kIncorrectCall;
  int32_t low = Short(call, 2), high = Short(call, 3), step = Short(call, 4);
  if (step <= 0 || low > high) return tv::kIncorrectCall;
  uint32_t n = uint32_t((high - low) / step + 1);
  if (n > kMostValues) return tv::kIncorrectCall;
  std::vector<std::string> values;
  values.reserve(n);
  for (int32_t v = low; v <= high; v += step) values.push_back(std::to_string(v));
  SendArray(spin, values);
  return tv::kHandled;
}

// RxSetSpinButtonCharRange(window, id, first, last): the characters first ... last (the first
// character of each argument). A last character below the first gives an empty list.
TV_FUNCTION(RxSetSpinButtonCharRange) {
  if (!call.CountIs(4) || !call.Present(0) || !call.Present(2) || !call.Present(3))
    return tv::kIncorrectCall;
  HWND spin;
  if (!tv::controls::ControlFromArgs(call, WC_SPINBUTTON, &spin)) return tv::kIncorrectCall;
  int first = static_cast<unsigned char>(call.Bytes(2)[0]);
  int last = static_cast<unsigned char>(call.Bytes(3)[0]);
  std::vector<std::string> values;
  for (int c = first; c <= last; ++c) values.emplace_back(1, char(c));
  SendArray(spin, values);
  return tv::kHandled;
}
