// The task switch list: every entry's title, window and process into a stem, and switching to
// the first program whose title holds a text.
#include <string>
#include <vector>

#include "frame.h"
#include "os2desk.h"

namespace {

// The switch list as it is now, whole, from one reading: the first read goes into a buffer
// with room for a few hundred entries, and the list is read again (into a buffer of the size
// it answered) only when it did not fit, so entries that appear between two reads are
// neither lost nor written past the buffer.
std::vector<char> ReadList(HAB hab) {
  std::vector<char> buf;
  ULONG need = 64 * 1024;
  for (int tries = 0; tries < 16; ++tries) {
    buf.assign(need < sizeof(SWBLOCK) ? sizeof(SWBLOCK) : need, 0);
    auto* block = reinterpret_cast<PSWBLOCK>(buf.data());
    ULONG now = WinQuerySwitchList(hab, block, ULONG(buf.size()));
    if (now <= buf.size()) break;
    need = now;
  }
  return buf;
}

const SWBLOCK& Block(const std::vector<char>& buf) {
  return *reinterpret_cast<const SWBLOCK*>(buf.data());
}

std::string_view Title(const SWENTRY& e) {
  return e.swctl.pszSwtitle ? std::string_view(e.swctl.pszSwtitle, e.swctl.cchSwtitle)
                            : std::string_view();
}

}  // namespace

// RxQuerySwitchList(stem): stem.i = title, stem.i.HWND, stem.i.PID, stem.0 = count.
TV_FUNCTION(RxQuerySwitchList) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::string stem(call.View(0));
  std::vector<char> buf = ReadList(WinInitialize(0));
  const SWBLOCK& b = Block(buf);
  tv::VariableWriter out;
  for (ULONG i = 0; i < b.cswentry; ++i) {
    const SWENTRY& e = b.aswentry[i];
    out.SetItemView(stem, uint32_t(i + 1), Title(e));
    out.Set(tv::FormatName("%s%lu.HWND", stem.c_str(), i + 1), std::to_string(uint32_t(e.swctl.hwnd)));
    out.Set(tv::FormatName("%s%lu.PID", stem.c_str(), i + 1), std::to_string(int32_t(e.swctl.idProcess)));
  }
  out.Set(tv::FormatName("%s0", stem.c_str()), std::to_string(b.cswentry));
  out.Flush();
  return tv::kHandled;
}

// RxSwitchTo(text): brings the first program whose title holds the text (any case) to the
// front; "Switch Entry not found" when none does, "Error switching to the program" when the
// window manager did not bring it there.
TV_FUNCTION(RxSwitchTo) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::string want = tv::UpperCopy(call.View(0));
  HAB hab = WinInitialize(0);
  std::vector<char> buf = ReadList(hab);
  const SWBLOCK& b = Block(buf);
  for (ULONG i = 0; i < b.cswentry; ++i) {
    const SWENTRY& e = b.aswentry[i];
    if (tv::UpperCopy(Title(e)).find(want) == std::string::npos) continue;
    // A switch the window manager did not carry out (or a window gone meanwhile) is no
    // success: the caller would go on as if the program were in front.
    if (WinSwitchToProgram(e.hswitch) != 0) call.Set("Error switching to the program");
    WinTerminate(hab);
    return tv::kHandled;
  }
  call.Set("Switch Entry not found");
  WinTerminate(hab);
  return tv::kHandled;
}
