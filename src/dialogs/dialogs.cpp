// The dialog companion: lets a plain REXX script open a dialog from a template, learn what the
// user did in it, and close it. The package's own functions then drive the dialog's controls.
// The dialogs live on the window layer's user-interface thread, which runs their message loop.
//
//   call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
//   call TvDialogLoadFuncs
//   hwnd = TvDialogOpen('fruit.dlg')         -- or TvDialogOpen('fruit.dlg', 200)
//   ev = TvDialogEvent(hwnd, 5000)           -- "COMMAND 1", "CONTROL 101 1", "CLOSE" or ''
//   call TvDialogClose hwnd
//
// A script can also act as the dialog's user, for its own tests: TvDialogClick and
// TvDialogKeys click and type through the window layer's rules of input, with or without a
// display, and TvDialogSelected reads back every selected item of a list box.
#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "keys.h"
#include "os2ctl.h"
#include "os2err.h"
#include "tv/files.h"
#include "os2res.h"
#include "os2win.h"
#include "tv/uithread.h"

namespace {

constexpr const char* kLibrary = "TolvanesDialogs";
// Every function of the companion, the loader first (from the one list its export map is
// made from too).
const char* const kFunctions[] = {
#define TV_FN(name, what) #name,
#include "dialogs.def"
#undef TV_FN
};

// A dialog handle argument: unsigned decimal digits only, as TvDialogOpen answers it.
bool DialogArg(const tv::Call& call, HWND* hwnd) {
  uint32_t v = 0;
  if (tv::ReadId(call.Bytes(0), 0xFFFFFFFFu, &v) != tv::IdText::kId) return false;
  *hwnd = HWND(v);
  return true;
}

// The most bytes a template file may hold: far beyond any dialog, and a bound on what one
// name can make the process read.
constexpr size_t kMostTemplateBytes = size_t(64) << 20;

enum class Source { kText, kModule, kRefused };

// What a template name names: a dialog file read into *text, a module to load (no file of
// that name, or a shared object), or neither (*why says what it is). The file opens as the
// package's text files do, and only a regular file is one: a device such as /dev/zero would
// be read without end, and a FIFO would hold the open until someone writes to it.
Source ReadTemplate(const char* name, std::string* text, std::string* why) {
  std::FILE* file = nullptr;
  APIRET rc = os2::OpenRegularTextFile(name, &file);
  if (rc == ERROR_ACCESS_DENIED) {
    *why = "not a template file: a folder, a device or a FIFO, or a file that cannot be read";
    return Source::kRefused;
  }
  if (rc != NO_ERROR) return Source::kModule;
  text->clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (text->size() + n > kMostTemplateBytes) {
      std::fclose(file);
      *why = "larger than " + std::to_string(kMostTemplateBytes >> 20) + " MB, not a template";
      return Source::kRefused;
    }
    text->append(chunk, n);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *why = "the file could not be read";
    return Source::kRefused;
  }
  return text->compare(0, 4, "\x7f" "ELF") == 0 ? Source::kModule : Source::kText;
}

// The dialog argument of the functions that answer messages: a handle of an open dialog of
// ours, else *why says what it is.
bool OpenDialogArg(const tv::Call& call, HWND* hwnd, std::string* why) {
  if (!DialogArg(call, hwnd) || !pmwin::ui::IsDialog(*hwnd)) {
    *why = "no dialog " + std::string(call.View(0)) + " is open";
    return false;
  }
  return true;
}

// A control id or an item number: decimal digits, at least `least`.
bool NumberArg(const tv::Call& call, ULONG i, uint32_t least, uint32_t* v) {
  return tv::ReadId(call.Bytes(i), 0xFFFFFFFFu, v) == tv::IdText::kId && *v >= least;
}

// "text" with a long text cut, for messages.
std::string Quoted(std::string_view text) {
  return "'" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "...'" : "'");
}

// The next character of UTF-8 text at *at; a byte that starts no character is taken as a
// Latin-1 character of its own.
uint32_t NextChar(std::string_view s, size_t* at) {
  unsigned char c = static_cast<unsigned char>(s[*at]);
  size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
  if (c >= 0xF5) len = 1;
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  if (len > 1 && *at + len <= s.size()) {
    bool ok = true;
    for (size_t k = 1; k < len && ok; ++k) {
      unsigned char d = static_cast<unsigned char>(s[*at + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Over-long forms and surrogates are no characters: the byte stands alone.
    if (ok && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) &&
        !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      *at += len;
      return cp;
    }
  }
  *at += 1;
  return c;
}

// Keys to type, from words as accelerator descriptions name keys ("tab", "ctrl f10",
// "shift backtab"), blanks between them, and quoted text typed character by character
// ('"pear"' or "'pear'"). A modifier word holds its key for the next key word. Answers ""
// or what is wrong, naming the word.
std::string ReadKeys(std::string_view text, std::vector<pmwin::ui::Keystroke>* keys) {
  uint16_t held = 0;
  std::string heldWord;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ' || text[at] == '\t') {
      ++at;
      continue;
    }
    if (text[at] == '"' || text[at] == '\'') {
      size_t end = text.find(text[at], at + 1);
      if (end == std::string_view::npos)
        return "the quoted text " + Quoted(text.substr(at)) + " has no closing quote";
      if (held) return Quoted(heldWord) + " is followed by quoted text, not a key word";
      std::string_view quoted = text.substr(at + 1, end - at - 1);
      for (size_t i = 0; i < quoted.size();) {
        pmwin::ui::Keystroke k;
        k.ch = NextChar(quoted, &i);
        if (k.ch < 0x20 || (k.ch >= 0x7F && k.ch < 0xA0))
          return "the quoted text holds a control character";
        // A key types one character of 16 bits (WM_CHAR's), so one beyond would be lost.
        if (k.ch > 0xFFFF) return "the quoted text holds a character beyond U+FFFF";
        keys->push_back(k);
      }
      at = end + 1;
      continue;
    }
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    std::string_view word = text.substr(at, end - at);
    at = end;
    std::string lower = tv::UpperCopy(word);
    for (char& c : lower) c = tv::Lower(c);
    if (lower == "ctrl" || lower == "alt" || lower == "shift") {
      held |= lower == "ctrl" ? KC_CTRL : lower == "alt" ? KC_ALT : KC_SHIFT;
      heldWord = std::string(word);
      continue;
    }
    pmwin::ui::Keystroke k;
    k.held = held;
    // The keys a dialog is driven with that accelerator descriptions have no name for.
    if (lower == "tab") k.vk = VK_TAB;
    else if (lower == "backtab") k.vk = VK_BACKTAB;
    else if (lower == "enter") k.vk = VK_ENTER;
    else if (lower == "newline") k.vk = VK_NEWLINE;
    else if (lower == "space") k.vk = VK_SPACE;
    else {
      for (char c : word)
        if (static_cast<unsigned char>(c) >= 0x80)
          return Quoted(word) + " is no key word: quote text to type it";
      tv::keys::Key parsed = tv::keys::ParseKey(word);
      if (parsed.fs & tv::keys::kChar) {
        // One character types itself (the parser reads letters in lower case); Shift makes a
        // letter a capital, as on a keyboard.
        k.ch = parsed.key;
        if ((held & KC_SHIFT) && k.ch >= 'a' && k.ch <= 'z') k.ch = k.ch - 'a' + 'A';
      } else if (parsed.key == 0) {
        return Quoted(word) + " is no key word";
      } else {
        k.vk = parsed.key;
      }
    }
    keys->push_back(k);
    held = 0;
  }
  if (held) return Quoted(heldWord) + " is followed by no key";
  return "";
}

}  // namespace

// TvDialogLoadFuncs(): registers the companion's functions.
TV_FUNCTION(TvDialogLoadFuncs) {
  (void)call;
  for (const char* name : kFunctions)
    if (std::string(name) != "TvDialogLoadFuncs") RexxRegisterFunctionDll(name, kLibrary, name);
  return tv::kHandled;
}

// TvDialogDropFuncs(): removes them, the loader too.
TV_FUNCTION(TvDialogDropFuncs) {
  (void)call;
  for (const char* name : kFunctions) RexxDeregisterFunction(name);
  return tv::kHandled;
}

// TvDialogOpen(template [, id]) -> the dialog's frame handle, or "Error ..." saying why.
// The template is a dialog file (the first dialog in it, or the one with that id) or a module
// that carries dialog resources (then the id names one; without it, dialog 1).
TV_FUNCTION(TvDialogOpen) {
  if (!call.CountIn(1, 2) || !call.Present(0)) return tv::kIncorrectCall;
  ULONG id = call.Present(1) ? tv::ReadDecimal(call.Text(1)) : 0;
  std::string name(call.View(0));
  if (call.HasZero(0)) {  // it would name another file: it names none
    call.Set("Error opening dialog: " + name + ": no such template file or module (" +
             std::to_string(ERROR_FILE_NOT_FOUND) + ")");
    return tv::kHandled;
  }
  std::string text, error;
  HWND hwnd = 0;
  Source source = ReadTemplate(name.c_str(), &text, &error);
  if (source == Source::kRefused) {
    call.Set("Error opening dialog: " + name + ": " + error);
    return tv::kHandled;
  }
  if (source == Source::kText) {
    hwnd = pmwin::ui::OpenDialogText(text, id, &error);
    if (!hwnd) error = name + ": " + error;
  } else {
    char failed[4096] = "";
    HMODULE hmod = 0;
    APIRET rc = DosLoadModule(failed, sizeof failed, name.c_str(), &hmod);
    if (rc != NO_ERROR || !hmod) {
      call.Set("Error opening dialog: " + name + ": no such template file or module (" +
               std::to_string(rc) + ")");
      return tv::kHandled;
    }
    hwnd = pmwin::ui::OpenDialogModule(hmod, id ? id : 1, &error);
    if (!hwnd) error = name + ": " + error;
  }
  if (!hwnd) {
    call.Set("Error opening dialog: " + error);
    return tv::kHandled;
  }
  call.SetUnsigned(hwnd);
  return tv::kHandled;
}

// TvDialogEvent(hwnd [, milliseconds]) -> "COMMAND id", "CONTROL id code", "CLOSE", or ''
// when the time ran out. Without a time it waits until something happens. 40 for a handle
// that names no dialog the companion opened.
TV_FUNCTION(TvDialogEvent) {
  if (!call.CountIn(1, 2) || !call.Present(0)) return tv::kIncorrectCall;
  HWND hwnd;
  if (!DialogArg(call, &hwnd)) return tv::kIncorrectCall;
  long timeout = -1;
  if (call.Present(1)) {
    uint32_t ms = 0;
    if (tv::ReadId(call.Bytes(1), 999999999u, &ms) != tv::IdText::kId) return tv::kIncorrectCall;
    timeout = long(ms);
  }
  pmwin::ui::Event ev;
  switch (pmwin::ui::NextEvent(hwnd, timeout, &ev)) {
    case pmwin::ui::Wait::Event: call.Set(ev.Text()); return tv::kHandled;
    case pmwin::ui::Wait::Timeout: return tv::kHandled;
    case pmwin::ui::Wait::Gone: return tv::kIncorrectCall;
    case pmwin::ui::Wait::Interrupted: return tv::kHandled;  // the thread is being ended
  }
  return tv::kHandled;
}

// TvDialogClose(hwnd [, picture.png]): destroys the dialog; with a file name it first saves
// the dialog as it looks as a PNG picture ("Error saving picture" when that fails, and the
// dialog stays open).
TV_FUNCTION(TvDialogClose) {
  if (!call.CountIn(1, 2) || !call.Present(0)) return tv::kIncorrectCall;
  HWND hwnd;
  // A handle that names no dialog of ours is an incorrect call whether or not a picture was
  // asked for: the picture is never tried on it.
  if (!DialogArg(call, &hwnd) || !pmwin::ui::IsDialog(hwnd)) return tv::kIncorrectCall;
  if (call.Present(1)) {
    std::string host;
    if (os2::HostPath(call.Text(1), &host) != NO_ERROR || !WinTvSaveWindowPNG(hwnd, host.c_str())) {
      call.Set("Error saving picture");
      return tv::kHandled;
    }
  }
  if (!pmwin::ui::CloseDialog(hwnd)) return tv::kIncorrectCall;
  return tv::kHandled;
}

// TvDialogSelected(hwnd, id, stem): every selected item of the dialog's list box `id`, by its
// position from 1, in stem.1 ... stem.n, with n in stem.0. '' or "Error reading selection: ...".
TV_FUNCTION(TvDialogSelected) {
  if (!call.CountIs(3) || !call.AllPresent(3)) return tv::kIncorrectCall;
  HWND hwnd;
  std::string why;
  uint32_t id = 0;
  HWND lb = 0;
  char cls[16] = "";
  if (!OpenDialogArg(call, &hwnd, &why)) {
  } else if (!NumberArg(call, 1, 0, &id)) {
    why = "the control id " + Quoted(call.View(1)) + " is no number";
  } else if (!(lb = WinWindowFromID(hwnd, id))) {
    why = "the dialog has no control " + std::to_string(id);
  } else if (WinQueryClassName(lb, LONG(sizeof cls), cls) <= 0 || std::string(cls) != WC_LISTBOX) {
    why = "control " + std::to_string(id) + " is no list box";
  }
  if (!why.empty()) {
    call.Set("Error reading selection: " + why);
    return tv::kHandled;
  }
  std::string stem(call.View(2));
  tv::VariableWriter writer;
  uint32_t n = 0;
  // Each answer must come after the one before: a list box closed meanwhile (by another
  // thread of the script) answers 0 to every query, which would otherwise repeat for ever.
  for (LONG i = LIT_FIRST;;) {
    LONG next = LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMLONG(i), 0));
    if (next < 0 || (i != LIT_FIRST && next <= i)) break;
    i = next;
    writer.SetItem(stem, ++n, std::to_string(i + 1));
  }
  writer.SetItem(stem, 0, std::to_string(n));
  writer.Flush();
  return tv::kHandled;
}

// TvDialogClick(hwnd, id [, item [, how]]): a click on the control, or on the list box's
// item (from 1); how is DOUBLE, CTRL or SHIFT. '' or "Error clicking: ...".
TV_FUNCTION(TvDialogClick) {
  if (!call.CountIn(2, 4) || !call.Present(0) || !call.Present(1)) return tv::kIncorrectCall;
  HWND hwnd;
  std::string why;
  uint32_t id = 0, item = 0;
  auto how = pmwin::ui::Click::Single;
  if (!OpenDialogArg(call, &hwnd, &why)) {
  } else if (!NumberArg(call, 1, 0, &id)) {
    why = "the control id " + Quoted(call.View(1)) + " is no number";
  } else if (call.Present(2) && !NumberArg(call, 2, 1, &item)) {
    why = "the item " + Quoted(call.View(2)) + " is no number from 1";
  } else if (call.Present(3)) {
    std::string word = tv::UpperCopy(tv::TrimView(call.View(3)));
    if (word == "DOUBLE") how = pmwin::ui::Click::Double;
    else if (word == "CTRL") how = pmwin::ui::Click::Ctrl;
    else if (word == "SHIFT") how = pmwin::ui::Click::Shift;
    else why = "how is DOUBLE, CTRL or SHIFT, not " + Quoted(call.View(3));
  }
  if (why.empty()) why = pmwin::ui::ClickControl(hwnd, id, item, how);
  if (!why.empty()) call.Set("Error clicking: " + why);
  return tv::kHandled;
}

// TvDialogKeys(hwnd, keys): keys typed into the dialog's focus window. '' or
// "Error typing keys: ...".
TV_FUNCTION(TvDialogKeys) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  HWND hwnd;
  std::string why;
  std::vector<pmwin::ui::Keystroke> keys;
  if (OpenDialogArg(call, &hwnd, &why)) {
    why = ReadKeys(call.View(1), &keys);
    if (why.empty()) why = pmwin::ui::TypeKeys(hwnd, keys);
  }
  if (!why.empty()) call.Set("Error typing keys: " + why);
  return tv::kHandled;
}
