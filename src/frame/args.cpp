#include "args.h"

#include <cstring>

#include "text.h"

namespace tv {

HWND HwndFromArg(const char* text) {
  if (text == nullptr) return 0;
  if (const char* token = std::strstr(text, "?HWND")) return ReadNumber(token + 5, 16);
  return ReadDecimal(text);
}

}  // namespace tv
