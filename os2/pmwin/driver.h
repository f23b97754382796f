// The display driver under the window layer.
//
// The window tree, messages and painting are the layer's own model; a driver only mirrors the
// top-level windows (children of the desktop) to a display and hands input back as messages.
// Without a display the headless driver is used: it keeps nothing, and windows paint into
// their memory device contexts all the same. A later driver (X11) implements this interface
// and is chosen by SelectDriver when a display opens; nothing above it changes.
//
// Calls come from any thread, never with the window layer's locks held, and must not call
// back into the layer synchronously (post messages instead).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os2win.h"

namespace pmwin {

enum class FrameState { Restored, Minimized, Maximized };

// Windows of other programs on the display, named by handles below 0x80000000. Each call
// records its own error (SetError): PMERR_INVALID_HWND for a window that is gone. Relations
// and answers that name one of our own frames answer its own handle.
class ForeignWindows {
 public:
  virtual ~ForeignWindows() = default;
  virtual bool IsWindow(HWND hwnd) = 0;
  virtual HWND QueryWindow(HWND hwnd, LONG cmd) = 0;
  virtual bool SetOwner(HWND hwnd, HWND owner) = 0;
  // The window's title or name; false when the window is gone.
  virtual bool Text(HWND hwnd, std::string* text) = 0;
  // The class part of WM_CLASS; false when the window is gone or has none.
  virtual bool ClassName(HWND hwnd, std::string* name) = 0;
  // SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE (through the window manager, answered once it
  // has carried them out), SWP_ACTIVATE, SWP_SHOW, SWP_HIDE, SWP_MOVE, SWP_SIZE.
  virtual bool SetPos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) = 0;
  virtual bool QueryPos(HWND hwnd, PSWP pswp) = 0;
  virtual bool SetFocus(HWND hwnd) = 0;
  virtual bool SetForeignIcon(HWND hwnd, HPOINTER icon) = 0;
};

// One entry of the desktop's switch list.
struct SwitchItem {
  HWND hwnd = 0;
  PID pid = 0;
  std::string title;
};

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
  virtual const char* Name() const = 0;
  // The desktop's size in pels: what a maximized frame takes.
  virtual SIZEL DesktopSize() = 0;
  // A top-level window was made; rect in desktop coordinates (lower left origin).
  virtual void CreateNative(HWND hwnd, const RECTL& rect, const std::string& title) = 0;
  virtual void DestroyNative(HWND hwnd) = 0;
  virtual void SetTitle(HWND hwnd, const std::string& title) = 0;
  virtual void SetIcon(HWND hwnd, HPOINTER icon) = 0;
  // The window's owner changed (WinSetOwner); the driver reads the new one from the tree.
  virtual void OwnerChanged(HWND) {}
  virtual void SetState(HWND hwnd, FrameState state) = 0;
  virtual void SetVisible(HWND hwnd, bool visible) = 0;
  virtual void SetRect(HWND hwnd, const RECTL& rect) = 0;
  // Part of the window (window coordinates) needs painting.
  virtual void Invalidate(HWND hwnd, const RECTL& rect) = 0;
  // The window's device context holds a new picture in `dirty` (window coordinates).
  virtual void Present(HWND hwnd, HDC hdc, const RECTL& dirty) = 0;

  // What only a display has. A driver without one answers none of these, and the layer then
  // keeps them itself (the process's frames, a per-user clipboard).
  virtual ForeignWindows* Foreign() { return nullptr; }
  // The desktop's switch list, in the window manager's order; false when there is none.
  virtual bool SwitchList(std::vector<SwitchItem>*) { return false; }
  // Activates a window of the list (raising it, restoring it when minimized).
  virtual bool SwitchTo(HWND) { return false; }
  virtual bool HasClipboard() { return false; }
  // The clipboard's text; *has false when it holds none. False when it could not be read.
  virtual bool ClipboardText(std::string* /*text*/, bool* has) {
    *has = false;
    return false;
  }
  // Puts the text on the clipboard (replacing every format on it) so that it stays there after
  // the process ends; with clear, only empties the clipboard.
  virtual bool SetClipboardText(const std::string& /*text*/, bool /*clear*/) { return false; }
};

// The foreign-window side of the driver for a handle of another program, or null: for our own
// windows, the desktop and object window, 0 and the insert-behind values, or without a display.
inline ForeignWindows* ForeignFor(HWND hwnd);

// The X11 driver when DISPLAY names a server that answers, else null.
std::unique_ptr<DisplayDriver> OpenX11Driver();

// The driver in use (the headless one until another is selected).
DisplayDriver& Driver();
// Replaces the driver; windows made before keep no native window on the new one.
void SelectDriver(std::unique_ptr<DisplayDriver> driver);

// The connection to the display was lost (the server has gone, an I/O error): the driver
// calls this once, from a thread that may call into the layer. The process goes on without a
// display, as when none was there: the headless driver takes over, the frames the lost
// driver showed (`shown`, asked once no more can be made on it) are marked (their frame
// actions fail), and the listeners hear of it.
void DisplayLost(const std::function<std::vector<HWND>()>& shown);
// Called by DisplayLost after the frames are marked; at most a few, registered once.
void AddDisplayLostListener(void (*listener)());

inline ForeignWindows* ForeignFor(HWND hwnd) {
  if ((hwnd & 0x80000000u) || hwnd <= 4) return nullptr;
  return Driver().Foreign();
}

}  // namespace pmwin
