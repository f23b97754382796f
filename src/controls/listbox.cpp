// Single items of a list box: count, selected item, item at a position, insertion, search,
// scrolling and texts carried as item handles. Positions count from 1 on the REXX side and
// pass to the list box as 32-bit indexes, so position 70,000 is item 70,000.
#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>

#include "control.h"

using tv::controls::Index;
using tv::controls::Send;

namespace {

// Position argument i (1-based) as the list box's 0-based index.
int32_t IndexArg(const tv::Call& call, ULONG i) { return int32_t(tv::ReadDecimal(call.Text(i)) - 1u); }

// The texts attached as item handles. A handle is a 32-bit value the list box keeps for each
// item without looking at it, and a host program may keep values of its own there, so a
// handle is never taken for an address: it is looked up here, and only values this table
// handed out are answered. The texts are never changed or freed, so a reader needs the lock
// only for the lookup.
class HandleTexts {
 public:
  ULONG Add(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    ULONG handle;
    do {
      // Spread over the 32-bit range so a host's own small values do not meet ours.
      handle = ULONG(next_++ * 0x9E3779B1u ^ key_);
    } while (handle == 0 || texts_.count(handle));
    texts_.emplace(handle, std::move(text));
    return handle;
  }
  bool Find(ULONG handle, std::string* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = texts_.find(handle);
    if (it == texts_.end()) return false;
    *text = it->second;
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<ULONG, std::string> texts_;
  uint32_t next_ = 1;
  uint32_t key_ = std::random_device{}();
};

HandleTexts& Handles() {
  static HandleTexts* texts = new HandleTexts;  // lives as long as the process, as its texts do
  return *texts;
}

}  // namespace

// RxGetListBoxCount(window [, id]) -> the number of items.
TV_FUNCTION(RxGetListBoxCount) {
  if (!call.CountIn(1, 2) || !call.Present(0)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  call.SetSigned(Send(lb, LM_QUERYITEMCOUNT));
  return tv::kHandled;
}

// RxGetItemFromListBox(window [, id]) -> the text of the first selected item, or ''.
TV_FUNCTION(RxGetItemFromListBox) {
  if (!(call.CountIs(1) && call.Present(0)) && !(call.CountIs(2) && call.AllPresent(2)))
    return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  int32_t index = Send(lb, LM_QUERYSELECTION, Index(LIT_FIRST));
  if (index == LIT_NONE) return tv::kHandled;
  std::string text;
  if (tv::controls::ItemText(lb, index, &text)) call.Set(text);
  return tv::kHandled;
}

// RxGetItemFromListBoxAtIndex(window, id, position) -> the item's text; 40 when there is none.
TV_FUNCTION(RxGetItemFromListBoxAtIndex) {
  if (!call.CountIs(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  std::string text;
  if (!tv::controls::ItemText(lb, IndexArg(call, 2), &text)) return tv::kIncorrectCall;
  call.Set(text);
  return tv::kHandled;
}

// RxAddItemAtIndex(window, id, position, text) -> the new item's position. Position 0
// appends, -1 and -2 insert in ascending and descending order; -1 and -2 answer the list
// box's refusals (no room, refused).
TV_FUNCTION(RxAddItemAtIndex) {
  if (!call.CountIs(4) || !call.Present(0) || !call.Present(2) || !call.Present(3))
    return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  int32_t answer = tv::controls::InsertItem(lb, IndexArg(call, 2), call.View(3));
  call.SetSigned(int32_t(uint32_t(answer) + 1u));
  return tv::kHandled;
}

// RxSearchItem(window, id, text, start, 'F' | other) -> the position of the first item that
// holds the text (letters a to z matched in either case), searching from the start position
// forward or backward and wrapping round the list once; 0 when none does.
TV_FUNCTION(RxSearchItem) {
  if (!call.CountIs(5) || !call.Present(0) || !call.Present(2) || !call.Present(3) ||
      !call.Present(4))
    return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  std::string wanted = tv::UpperCopy(call.View(2));
  int32_t count = Send(lb, LM_QUERYITEMCOUNT);
  int32_t s = IndexArg(call, 3);
  bool forward = call.View(4) == "F" || call.View(4) == "f";
  std::string text;
  auto matches = [&](int32_t i) {
    if (!tv::controls::ItemText(lb, i, &text) || text.empty()) return false;
    tv::UpperInPlace(text);
    return text.find(wanted) != std::string::npos;
  };
  int32_t found = -1;
  if (forward) {
    if (s >= 0 && s < count)
      for (int32_t i = s; i < count && found < 0; ++i)
        if (matches(i)) found = i;
    if (found < 0 && s > 0)
      for (int32_t i = 0, last = std::min(s - 1, count - 1); i <= last && found < 0; ++i)
        if (matches(i)) found = i;
  } else {
    if (s >= 0)
      for (int32_t i = std::min(s, count - 1); i >= 0 && found < 0; --i)
        if (matches(i)) found = i;
    if (found < 0)
      for (int32_t i = count - 1, last = std::max(s + 1, 0); i >= last && found < 0; --i)
        if (matches(i)) found = i;
  }
  call.SetSigned(found + 1);
  return tv::kHandled;
}

// RxScrollListBox(window, id, lines) -> "Scrolled": moves the first visible item by lines
// (negative: towards the first item). An empty list answers ''.
TV_FUNCTION(RxScrollListBox) {
  if (!call.CountIs(3) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  int32_t top = Send(lb, LM_QUERYTOPINDEX);
  if (top == LIT_NONE) return tv::kHandled;
  int32_t target = int32_t(uint32_t(top) + tv::ReadDecimal(call.Text(2)));
  call.Set(Send(lb, LM_SETTOPINDEX, Index(target)) ? "Scrolled" : "Error scrolling listbox");
  return tv::kHandled;
}

// RxListBoxItemHandle(window, id, position [, text]): with a text, attaches it to the item
// ("Item handle set"); without, answers the text attached before, or '' when there is none.
TV_FUNCTION(RxListBoxItemHandle) {
  if (!call.CountIn(3, 4) || !call.Present(0) || !call.Present(2)) return tv::kIncorrectCall;
  HWND lb;
  if (!tv::controls::ControlFromArgs(call, WC_LISTBOX, &lb)) return tv::kIncorrectCall;
  int32_t index = IndexArg(call, 2);
  if (call.CountIs(3)) {
    ULONG handle = uint32_t(Send(lb, LM_QUERYITEMHANDLE, Index(index)));
    std::string text;
    if (handle != 0 && Handles().Find(handle, &text)) call.Set(text);
    return tv::kHandled;
  }
  ULONG handle = Handles().Add(std::string(call.View(3)));
  call.Set(Send(lb, LM_SETITEMHANDLE, Index(index), MPFROMLONG(handle)) ? "Item handle set"
                                                                         : "Error setting item handle");
  return tv::kHandled;
}
