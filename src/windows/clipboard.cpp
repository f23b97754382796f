// Clipboard text: read it, set it, append to it.
#include <cstring>
#include <string>

#include "frame.h"
#include "os2desk.h"
#include "os2mem.h"

namespace {

constexpr const char* kOpenFailed = "Error opening the clipboard";
constexpr const char* kSetFailed = "Error setting clipboard data";

// The clipboard held for one call: opened on construction, closed on every way out.
class OpenClipboard {
 public:
  OpenClipboard() : hab_(WinInitialize(0)), open_(WinOpenClipbrd(hab_) == TRUE) {}
  ~OpenClipboard() {
    if (open_) WinCloseClipbrd(hab_);
  }
  bool ok() const { return open_; }
  HAB hab() const { return hab_; }
  // The text on the clipboard into *text ("" when it holds none); false when it could not be
  // read (its holder did not answer), which is no empty clipboard.
  bool Text(std::string* text) const {
    WinGetLastError(hab_);  // an older error must not be taken for this call's
    ULONG p = WinQueryClipbrdData(hab_, CF_TEXT);
    if (p) {
      *text = reinterpret_cast<const char*>(p);
      return true;
    }
    text->clear();
    return WinGetLastError(hab_) != PMERR_CLIPBOARD_UNREADABLE;
  }
  // Hands the text to the clipboard in a shared block of its length plus one, as the old
  // clipboard took it. The clipboard copies it, so the block is given back afterwards.
  bool Set(std::string_view text) const {
    PVOID block = nullptr;
    if (text.size() >= 0xFFFFFFFFu ||
        DosAllocSharedMem(&block, nullptr, ULONG(text.size() + 1),
                          OBJ_GIVEABLE | OBJ_GETTABLE | PAG_COMMIT | PAG_WRITE | PAG_READ) != 0)
      return false;
    std::memcpy(block, text.data(), text.size());
    static_cast<char*>(block)[text.size()] = 0;
    bool ok = WinSetClipbrdData(hab_, reinterpret_cast<ULONG>(block), CF_TEXT, CFI_POINTER) == TRUE;
    DosFreeMem(block);
    return ok;
  }

 private:
  HAB hab_;
  bool open_;
};

}  // namespace

// RxQueryClipboardText() -> the clipboard's text ('' when none). Arguments are ignored. A
// clipboard whose text cannot be read answers as one that cannot be opened.
TV_FUNCTION(RxQueryClipboardText) {
  OpenClipboard cb;
  if (!cb.ok()) {
    call.Set(kOpenFailed);
    return tv::kHandled;
  }
  std::string text;
  call.Set(cb.Text(&text) ? text : kOpenFailed);
  return tv::kHandled;
}

// RxSetClipboardText(text) -> "Clipboard Set". The text is taken up to its first zero byte.
TV_FUNCTION(RxSetClipboardText) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  OpenClipboard cb;
  if (!cb.ok()) {
    call.Set(kOpenFailed);
    return tv::kHandled;
  }
  call.Set(cb.Set(call.View(0)) ? "Clipboard Set" : kSetFailed);
  return tv::kHandled;
}

// RxAppendClipboardText(text) -> the clipboard's text from before the call. When that text
// cannot be read the clipboard is left alone and the call answers as when it cannot be opened.
TV_FUNCTION(RxAppendClipboardText) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  OpenClipboard cb;
  if (!cb.ok()) {
    call.Set(kOpenFailed);
    return tv::kHandled;
  }
  std::string before;
  if (!cb.Text(&before)) {
    // Setting the argument alone would lose the text nobody could read: it stays as it was.
    call.Set(kOpenFailed);
    return tv::kHandled;
  }
  std::string joined = before;
  joined.append(call.View(0));
  if (cb.Set(joined)) call.Set(before);
  else call.Set(kSetFailed);
  return tv::kHandled;
}
