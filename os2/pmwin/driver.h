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

#include <memory>
#include <string>

#include "os2win.h"

namespace pmwin {

enum class FrameState { Restored, Minimized, Maximized };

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
  virtual void SetState(HWND hwnd, FrameState state) = 0;
  virtual void SetVisible(HWND hwnd, bool visible) = 0;
  virtual void SetRect(HWND hwnd, const RECTL& rect) = 0;
  // Part of the window (window coordinates) needs painting.
  virtual void Invalidate(HWND hwnd, const RECTL& rect) = 0;
  // The window's device context holds a new picture in `dirty` (window coordinates).
  virtual void Present(HWND hwnd, HDC hdc, const RECTL& dirty) = 0;
};

// The driver in use (the headless one until another is selected).
DisplayDriver& Driver();
// Replaces the driver; windows made before keep no native window on the new one.
void SelectDriver(std::unique_ptr<DisplayDriver> driver);

}  // namespace pmwin
