// The contract between the window layer and a display driver: the only header the two share.
//
// The window tree, messages, painting and every rule of input (which window a point falls
// in, which one holds the pointer while a button is down, what counts as a double click,
// where a tab moves the focus, what the wheel scrolls) are the layer's own. A driver only
// mirrors the top-level windows (children of the desktop) to a display and hands up what
// the display tells it, raw: pointer events at desktop points, keys with their key symbol,
// and what the window manager did. The headless driver has no display; the layer is the same
// over it, and its tests hand the layer the same raw events a display would.
//
// The layer's calls come from any thread, never with the layer's locks held. A driver hands
// its events up from one thread of its own, in the order the display sent them, and never
// while it holds a lock a layer call would need.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os2win.h"

// A picture is a cairo surface; the contract needs only its name (as cairo declares it).
typedef struct _cairo_surface cairo_surface_t;

namespace display {

enum class FrameState { Restored, Minimized, Maximized };

// What a top-level frame asks the display's window manager to draw and to allow, from the
// frame controls and borders it was made with.
struct Decoration {
  bool titleBar = false;  // without one the window manager draws nothing around the frame
  bool sysMenu = false;   // the window manager's menu and its close
  bool minimize = false;
  bool maximize = false;
  bool sizeBorder = false;  // the user may give the frame another size
};

// How much of a whole frame, on each side, the window manager's decoration takes, in pels.
struct Insets {
  LONG left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Insets& o) const {
    return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
  }
  bool operator!=(const Insets& o) const { return !(*this == o); }
};

// Windows of other programs on the display, named by handles below 0x80000000. Each call
// records its own error (base::SetLastError): PMERR_INVALID_HWND for a window that is gone.
// Relations and answers that name one of our own frames answer its own handle.
class ForeignWindows {
 public:
  virtual ~ForeignWindows() = default;
  virtual bool IsWindow(HWND hwnd) = 0;
  virtual HWND QueryWindow(HWND hwnd, LONG cmd) = 0;
  // owner is 0, another program's window, or the top-level frame of ours the layer found
  // for the owner it was given.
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

// One entry of the desktop's switch list. Frames of ours come untitled: the layer keeps
// their titles.
struct SwitchItem {
  HWND hwnd = 0;
  PID pid = 0;
  std::string title;
};

// Modifier keys and buttons held at an event.
enum : uint32_t {
  kModShift = 1u << 0,
  kModCtrl = 1u << 1,
  kModAlt = 1u << 2,
  kModButton1 = 1u << 8,
  kModButton2 = 1u << 9,
  kModButton3 = 1u << 10,
};

// The pointer over one of our frames. The point is on the desktop (lower left origin), as
// the layer placed the frame; time is the display's, in milliseconds.
struct PointerEvent {
  enum Kind { Press, Release, Motion } kind = Motion;
  HWND frame = 0;
  int button = 0;  // 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down
  LONG x = 0, y = 0;
  uint32_t modifiers = 0;
  uint32_t time = 0;
};

// A key pressed or let go while one of our frames had the keyboard.
struct KeyEvent {
  HWND frame = 0;
  bool press = true;
  uint32_t keysym = 0;   // the X key symbol (xkbcommon's XKB_KEY_*), 0 when none
  uint32_t text = 0;     // the character the key types (Unicode), 0 for none
  uint8_t scancode = 0;  // the display's key code
  uint32_t modifiers = 0;
};

// What a driver hands up. The layer implements it; a driver gets it when it is opened.
class DriverEvents {
 public:
  virtual ~DriverEvents() = default;
  virtual void Pointer(const PointerEvent& ev) = 0;
  virtual void Key(const KeyEvent& ev) = 0;
  // The window manager or the user gave the frame a new size (the whole frame's, its
  // decoration counted in); its top left corner stays where it was, as on the screen.
  virtual void Configure(HWND frame, LONG cx, LONG cy) = 0;
  // Part of the frame (frame coordinates, lower left origin) must be shown again; null rect:
  // all of it.
  virtual void Expose(HWND frame, const RECTL* rect) = 0;
  // The user asked to close the frame.
  virtual void Close(HWND frame) = 0;
  virtual void FocusIn(HWND frame) = 0;
  virtual void FocusOut(HWND frame) = 0;
  // The window manager minimized, maximized or restored the frame.
  virtual void StateChanged(HWND frame, FrameState state) = 0;
  // The window manager or the user moved the frame: (x, y) is the whole frame's lower left
  // corner on the desktop, its decoration counted in.
  virtual void Moved(HWND frame, LONG x, LONG y) = 0;
  // The window manager's decoration of a frame the driver decorates takes new insets. The
  // whole frame keeps its place and size; the display shows less or more of its inside.
  virtual void Decorated(HWND frame, const Insets& insets) = 0;
  // The connection to the display was lost: called once, from a thread that may call into
  // the layer. `shown` lists the frames the driver showed, asked once no more can be made.
  virtual void Lost(const std::function<std::vector<HWND>()>& shown) = 0;
};

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
  virtual const char* Name() const = 0;
  // The desktop's size in pels: what a maximized frame takes.
  virtual SIZEL DesktopSize() = 0;
  // The display's resolution in pels an inch, as its user set it or as its size gives it,
  // read once when the driver opens. The layer scales dialog units and fonts by it (96 is a
  // scale of 1); a driver without a display answers 96.
  virtual LONG Resolution() { return 96; }
  // The part of the desktop decorated frames are kept inside (lower left origin): the
  // desktop less the panels of the window manager.
  virtual RECTL WorkArea() {
    SIZEL s = DesktopSize();
    return RECTL{0, 0, s.cx, s.cy};
  }
  // A top-level window was made; rect in desktop coordinates (lower left origin). Every rect
  // the layer gives for a frame is the whole frame's, the window manager's decoration in it.
  virtual void CreateNative(HWND hwnd, const RECTL& rect, const std::string& title) = 0;
  virtual void DestroyNative(HWND hwnd) = 0;
  virtual void SetTitle(HWND hwnd, const std::string& title) = 0;
  virtual void SetIcon(HWND hwnd, HPOINTER icon) = 0;
  // The frame's owner changed: ownerFrame is the owner's top-level frame, or 0.
  virtual void OwnerChanged(HWND, HWND /*ownerFrame*/) {}
  // Asks the window manager to decorate the frame as `d` says (before it is first shown).
  // True when the window manager draws the decoration: the display then shows only the
  // picture inside `*insets` (the decoration's expected size, until Decorated tells it as
  // the window manager has it), and the layer paints no title row or border of its own.
  // False when the display shows the whole picture as the frame paints it: no window manager
  // draws one (none runs, or a driver without a display), or the frame has no title bar and
  // shows undecorated.
  virtual bool Decorate(HWND, const Decoration&, Insets* insets) {
    *insets = Insets{};
    return false;
  }
  // Shown: with the owner's top-level frame as for OwnerChanged.
  virtual void SetVisible(HWND hwnd, bool visible, HWND ownerFrame) = 0;
  virtual void SetState(HWND hwnd, FrameState state) = 0;
  virtual void SetRect(HWND hwnd, const RECTL& rect) = 0;
  // Part of the window (window coordinates) needs painting.
  virtual void Invalidate(HWND hwnd, const RECTL& rect) = 0;
  // `picture` (an image surface of the frame's size, lower left origin in `dirty`) holds a
  // new picture in `dirty` (window coordinates); the driver shows that part of it.
  virtual void Present(HWND hwnd, cairo_surface_t* picture, const RECTL& dirty) = 0;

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

// The X11 driver when DISPLAY names a server that answers, else null. It hands its events to
// `events`, which lives as long as the process.
std::unique_ptr<DisplayDriver> OpenX11Driver(DriverEvents* events);

}  // namespace display
