// Readings of window-handle arguments.
#pragma once

#include <string_view>

#include "os2def.h"

namespace tv {

// A window named by its decimal handle ("12", or unsigned digits with the top bit set), or
// by a text holding "?HWND" (case-sensitive) followed by the handle in hexadecimal.
HWND HwndFromArg(const char* text);

}  // namespace tv
