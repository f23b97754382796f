// The layer's user-interface thread, for programs that have no message loop of their own (a
// REXX script). It starts on first use with its own queue and loop and lives as long as the
// process. Dialogs opened here live on it; every other thread reaches their windows with
// WinSendMsg, and learns what the user did through a queue of events per dialog.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "os2win.h"

namespace pmwin::ui {

// Runs fn on the user-interface thread and waits until it has run (at once when called there).
void Run(const std::function<void()>& fn);
// The user-interface thread's message queue.
HMQ Queue();

struct Event {
  enum Kind { Command, Control, Close } kind = Command;
  ULONG id = 0;    // the command id, or the control's id
  ULONG code = 0;  // the control's notification code
  // "COMMAND id", "CONTROL id code" or "CLOSE".
  std::string Text() const;
};

// A dialog from the text of a template file (the first DLGTEMPLATE, or the one with id when id
// is not 0), or from a module's RT_DIALOG resource, made on the user-interface thread without
// owner and accelerator table, and shown. 0 with `error` set ("line N: why", or why the
// module has no such dialog) on failure.
HWND OpenDialogText(std::string_view text, ULONG id, std::string* error);
HWND OpenDialogModule(HMODULE hmod, ULONG id, std::string* error);

enum class Wait { Event, Timeout, Gone, Interrupted };
// The next event of a dialog opened here, waiting up to timeoutMs milliseconds (for ever when
// negative). Gone: the handle names no open dialog of these, or it was closed meanwhile.
// Interrupted: the calling thread is being ended (DosKillThread) or its program halted (a
// halt signal) and should stop waiting.
// Events are kept in order until read; none is lost while nobody waits.
Wait NextEvent(HWND hwndDlg, long timeoutMs, Event* ev);
// Destroys a dialog opened here; false when it is not one.
bool CloseDialog(HWND hwndDlg);
// True while the handle names a dialog opened here.
bool IsDialog(HWND hwndDlg);

}  // namespace pmwin::ui
