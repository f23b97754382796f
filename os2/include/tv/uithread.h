// The layer's user-interface thread, for programs that have no message loop of their own (a
// REXX script). It starts on first use with its own queue and loop and lives as long as the
// process. Dialogs opened here live on it; every other thread reaches their windows with
// WinSendMsg, and learns what the user did through a queue of events per dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Driving a dialog opened here as its user would, the same with a display and without: the
// raw pointer and key events a display driver hands up go to the layer's rules of input
// (hit-testing, the capture a press takes, double clicks by the events' own times, the tab
// order, keys as WM_CHAR to the focus window), never to the display. The dialog is activated
// first when it is not the active window, as the window manager would on a click or a key.
// Each call answers once the dialog has handled what it made, so its events are queued for
// NextEvent by then, in order. The answer is "" or why nothing was done.
enum class Click { Single, Double, Ctrl, Shift };
// A press and release of the first button at the middle of the control `id`, or of its item
// (counting from 1, a list box only, scrolled into view first as its scroll bar would);
// Double: two of them within the double-click time; Ctrl and Shift: with that key held.
// 0 for item: the middle of the control.
std::string ClickControl(HWND hwndDlg, ULONG id, uint32_t item, Click how);

// One key to type: a virtual key (VK_*) or a character (Unicode), with Shift, Ctrl and Alt as
// KC_SHIFT, KC_CTRL and KC_ALT.
struct Keystroke {
  uint16_t vk = 0;
  uint32_t ch = 0;
  uint16_t held = 0;
};
// Presses and lets go of each key in turn, the dialog handling each before the next.
std::string TypeKeys(HWND hwndDlg, const std::vector<Keystroke>& keys);

}  // namespace pmwin::ui
