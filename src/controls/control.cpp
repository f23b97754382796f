#include "control.h"

#include <cstring>

namespace tv::controls {

bool ControlFromArgs(const Call& call, const char* cls, HWND* control) {
  HWND hwnd = HwndFromArg(call.Text(0));
  if (call.Present(1)) hwnd = WinWindowFromID(hwnd, ReadDecimal(call.Text(1)));
  *control = hwnd;
  if (!WinIsWindow(0, hwnd)) return false;
  char name[64] = "";
  LONG n = WinQueryClassName(hwnd, LONG(sizeof name), name);
  return n > 0 && std::strcmp(name, cls) == 0;
}

bool ItemText(HWND listbox, int32_t index, std::string* text) {
  // The buffer has room beyond the length just asked for: a copy that stops short of filling
  // it took the whole text, even when another thread made the item longer meanwhile. Only a
  // copy that fills it is asked for again, with more room.
  int32_t n = Send(listbox, LM_QUERYITEMTEXTLENGTH, Index(index));
  if (n < 0) return false;
  for (size_t room = size_t(n) + 64;; room *= 2) {
    text->assign(room + 1, '\0');
    LBITEMTEXT record{text->data(), ULONG(room + 1)};
    int32_t got = Send(listbox, LM_QUERYITEMTEXT, Index(index), MPFROMP(&record));
    if (got < 0) got = 0;
    if (size_t(got) < room) {
      text->resize(size_t(got));
      return true;
    }
  }
}

int32_t InsertOrder(const Call& call, ULONG i) {
  std::string order = UpperCopy(TrimView(call.View(i)));
  if (!order.empty() && order[0] == 'A') return LIT_SORTASCENDING;
  if (!order.empty() && order[0] == 'D') return LIT_SORTDESCENDING;
  return LIT_END;
}

int32_t InsertItem(HWND listbox, int32_t order, std::string_view text) {
  std::string copy(text.substr(0, text.find('\0')));
  return Send(listbox, LM_INSERTITEM, Index(order), MPFROMP(copy.c_str()));
}

}  // namespace tv::controls
