// The dialog companion: lets a plain REXX script open a dialog from a template, learn what the
// user did in it, and close it. The package's own functions then drive the dialog's controls.
// The dialogs live on the window layer's user-interface thread, which runs their message loop.
//
//   call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
//   call TvDialogLoadFuncs
//   hwnd = TvDialogOpen('fruit.dlg')         -- or TvDialogOpen('fruit.dlg', 200)
//   ev = TvDialogEvent(hwnd, 5000)           -- "COMMAND 1", "CONTROL 101 1", "CLOSE" or ''
//   call TvDialogClose hwnd
#include <cstdio>
#include <string>

#include "frame.h"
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
