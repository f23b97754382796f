// The X11 display driver's inner workings, shared by its files: the connection and its atoms,
// the native windows of our frames, the event thread (driver.cpp), other programs' windows
// (foreign.cpp) and the clipboard (clipboard.cpp).
//
// The driver sees the window layer only through display/driver.h: it is told what to show,
// and hands up what the display sends, raw (desktop points, key symbols), to the layer's
// DriverEvents. Which window a click is for, captures, double clicks, tab order and the
// wheel are the layer's business; nothing here knows a window record or a control.
//
// One xcb connection serves the process. xcb lets any thread make requests and wait for
// their replies while the event thread waits for events, so the driver's calls make their
// requests directly. The event thread itself never calls into the window layer: it hands the
// clipboard's answers to the reader waiting for them, and every other event, in order, to a
// worker thread, which hands input to the layer and tells it of the changes the window
// manager made (sizes, states). So a thread of the layer may wait for the clipboard even while the
// worker waits on that thread. Requests to the window manager for other programs' windows
// are checked by reading properties again until they show the change, which needs no events.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/lasterror.h"
#include "display/driver.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace x11 {

using display::DisplayDriver;
using display::DriverEvents;
using display::ForeignWindows;
using display::FrameState;
using display::SwitchItem;

// The calls of other programs' windows leave their errors as the thread's last error.
inline void SetError(ULONG code) { base::SetLastError(code); }

// How long a request to the window manager may take before it counts as not carried out.
constexpr int kWmAnswerMs = 3000;

struct Atoms {
  xcb_atom_t UTF8_STRING, WM_PROTOCOLS, WM_DELETE_WINDOW, WM_STATE, WM_CHANGE_STATE,
      WM_CLIENT_MACHINE, CLIPBOARD, TARGETS, INCR, TEXT, TIMESTAMP, TV_CLIP, MOTIF_WM_HINTS;
};

// One top-level window of ours shown on the display.
//
// A frame the window manager decorates is shown as an X window of its inside only: the
// whole frame less the decoration's insets, which the window manager draws around it. The
// layer's rectangles are the whole frame's, so every point, size and picture crosses the
// insets on its way.
struct Native {
  HWND hwnd = 0;
  xcb_window_t xid = 0;
  cairo_surface_t* surface = nullptr;  // drawing onto the X window
  // The whole frame as last asked for or reported (desktop, lower left).
  LONG x = 0, y = 0, cx = 0, cy = 0;
  bool decorated = false;
  display::Decoration decoration;
  display::Insets insets;  // zero unless decorated
  // What the program asked of the window manager for its own frame beyond what the
  // decoration lets the user do (a maximize without a maximize button): _MOTIF_WM_HINTS
  // function bits.
  uint32_t granted = 0;
  // The X window's own size.
  LONG xw = 0, xh = 0;
  // Its size in the server's last report (at first the size it was made with). A report of
  // the same size again changes nothing, whoever caused it: a window manager restates the
  // size a window has as it takes it, and may carry out a request of ours only after that.
  LONG seenW = 0, seenH = 0;
  // A move of ours the window manager has not yet carried out: its reports of older places
  // are not the user's moves. askTime is 0 when none is pending.
  LONG askX = 0, askY = 0;
  uint64_t askTime = 0;
  // The X window's sizes we asked for and the server has not yet reported, oldest first: a
  // report of one of them is our own change coming back, not the window manager's.
  std::vector<std::pair<LONG, LONG>> askedSizes;
  // Where the layer last placed the frame, even while minimized: the origin that turns a
  // point in the X window into the desktop point the layer reads back.
  LONG layerX = 0, layerY = 0;
  bool mapped = false;
  FrameState state = FrameState::Restored;
};

class X11Driver final : public DisplayDriver, public ForeignWindows {
 public:
  X11Driver(xcb_connection_t* c, int screen, DriverEvents* events);
  ~X11Driver() override;
  bool Ready() const { return ready_; }

  // DisplayDriver
  const char* Name() const override { return "x11"; }
  SIZEL DesktopSize() override;
  RECTL WorkArea() override;
  bool Decorate(HWND hwnd, const display::Decoration& d, display::Insets* insets) override;
  LONG Resolution() override { return dpi_; }
  void CreateNative(HWND hwnd, const RECTL& rect, const std::string& title) override;
  void DestroyNative(HWND hwnd) override;
  void SetTitle(HWND hwnd, const std::string& title) override;
  void SetIcon(HWND hwnd, HPOINTER icon) override;
  void OwnerChanged(HWND hwnd, HWND ownerFrame) override;
  void SetState(HWND hwnd, FrameState state) override;
  void SetVisible(HWND hwnd, bool visible, HWND ownerFrame) override;
  void SetRect(HWND hwnd, const RECTL& rect) override;
  void Invalidate(HWND hwnd, const RECTL& rect) override;
  void Present(HWND hwnd, cairo_surface_t* picture, const RECTL& dirty) override;
  ForeignWindows* Foreign() override { return this; }
  bool SwitchList(std::vector<SwitchItem>* out) override;
  bool SwitchTo(HWND hwnd) override;
  bool HasClipboard() override { return true; }
  bool ClipboardText(std::string* text, bool* has) override;
  bool SetClipboardText(const std::string& text, bool clear) override;

  // ForeignWindows (foreign.cpp)
  bool IsWindow(HWND hwnd) override;
  HWND QueryWindow(HWND hwnd, LONG cmd) override;
  bool SetOwner(HWND hwnd, HWND owner) override;
  bool Text(HWND hwnd, std::string* text) override;
  bool ClassName(HWND hwnd, std::string* name) override;
  bool SetPos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) override;
  bool QueryPos(HWND hwnd, PSWP pswp) override;
  bool SetFocus(HWND hwnd) override;
  bool SetForeignIcon(HWND hwnd, HPOINTER icon) override;

  // Shared helpers.
  xcb_connection_t* conn() { return c_; }
  xcb_window_t root() const { return root_; }
  const Atoms& atoms() const { return a_; }
  xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
  // Our handle for an X window that is one of our frames, else the id itself.
  HWND HandleOf(xcb_window_t xid);
  // The X window of one of our frames, or 0.
  xcb_window_t XidOf(HWND hwnd);
  // Whether the X window exists (a request that fails means it is gone).
  bool Exists(xcb_window_t xid);
  // A property's bytes; false when the window is gone. *type is XCB_NONE when it is unset.
  bool Property(xcb_window_t xid, xcb_atom_t prop, xcb_atom_t* type, uint8_t* format,
                std::string* bytes, bool remove = false);
  // Sets _NET_WM_ICON on any X window from an icon of the graphics layer.
  bool PutIcon(xcb_window_t xid, HPOINTER icon);
  // The desktop's client windows, the topmost first (our frames among them).
  std::vector<xcb_window_t> Stacking();
  // Waits until test() holds, reading again every few milliseconds, up to kWmAnswerMs.
  bool WaitFor(const std::function<bool()>& test);
  // WM_STATE of a client: 1 normal, 3 iconic, 0 withdrawn or unset; -1 when it is gone.
  int WmState(xcb_window_t xid);
  bool HasNetState(xcb_window_t xid, xcb_atom_t a, xcb_atom_t b);
  xcb_window_t ActiveWindow();
  bool Activate(xcb_window_t xid);
  // False for a client that never takes the keyboard focus (xclock): it says it takes no
  // input and does not ask for WM_TAKE_FOCUS, so no window manager makes it the active one.
  bool TakesFocus(xcb_window_t xid);
  // Brings such a client to the front: true once it stands above where it stood (or at the
  // top already).
  bool Raise(xcb_window_t xid);

 private:
  friend class EventPump;
  void EventLoop();
  void WorkLoop();
  void OnEvent(xcb_generic_event_t* ev);
  // The pointer event at (x, y) of the X window, handed up at the desktop point.
  void OnPointer(xcb_window_t xid, display::PointerEvent::Kind kind, int button, int x, int y,
                 uint16_t state, uint32_t time);
  void OnKey(xcb_window_t xid, bool press, uint8_t keycode, uint16_t state);
  // The frame of ours the X window shows, or 0.
  HWND FrameOf(xcb_window_t xid);
  Native* FindByXid(xcb_window_t xid);  // m_ held
  void SetTransient(Native& n, HWND ownerFrame);  // m_ held
  // The window manager changed the state of one of our frames: the layer follows.
  void OnStateChanged(xcb_window_t xid);
  void SetupKeyboard();
  // Whether a window manager that follows the desktop conventions runs on the screen.
  bool WmRunning();
  // _NET_FRAME_EXTENTS of the X window; false when it has none.
  bool FrameExtents(xcb_window_t xid, display::Insets* insets);
  // Gives the X window the place and size of the whole frame less its insets, and for a
  // frame that may not be resized, the size hints that say so (m_ held).
  void ConfigureInside(Native& n);
  void SetSizeHints(Native& n);  // m_ held
  void PutMotifHints(Native& n);  // m_ held
  // Maps the X window with its state as the window manager should take it; withdraws it.
  void Map(Native& n);  // m_ held
  void Withdraw(xcb_window_t xid);
  // The window manager's extents of a decorated frame arrived or changed.
  void OnExtents(xcb_window_t xid);
  // The window manager placed or sized the X window.
  void OnConfigure(const xcb_configure_notify_event_t* e, bool synthetic);
  // Xft.dpi of the resource database on the first screen's root, else the screen's height in
  // pels over its height in millimetres (as Xft reckons it), else 96.
  LONG ReadResolution();
  // Clipboard events (clipboard.cpp).
  void OnClipboardEvent(xcb_generic_event_t* ev);
  // One reading of the switch list on a connection (x11_foreign.cpp).
  int ReadSwitchList(xcb_connection_t* c, std::vector<SwitchItem>* out);

  xcb_connection_t* c_;
  DriverEvents* sink_;
  xcb_screen_t* screen_ = nullptr;
  int screenNum_ = 0;
  xcb_window_t root_ = 0;
  xcb_visualtype_t* visual_ = nullptr;
  xcb_ewmh_connection_t ewmh_{};
  Atoms a_{};
  bool ready_ = false;
  LONG dpi_ = 96;  // the display's pels an inch, read at the start (ReadResolution)

  std::mutex m_;
  std::map<HWND, Native> natives_;
  std::map<xcb_window_t, HWND> byXid_;

  std::thread events_;
  // Events that call into the window layer wait here for the worker thread, so the event
  // thread never waits on the layer and always delivers the clipboard's answers.
  std::thread worker_;
  std::mutex workLock_;
  std::condition_variable workCv_;
  std::deque<xcb_generic_event_t*> work_;
  std::atomic<bool> stop_{false};

  // Keyboard.
  std::mutex kbLock_;
  xkb_context* xkbCtx_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* kbState_ = nullptr;
  int32_t kbDevice_ = -1;
  uint8_t xkbEvent_ = 0;

  // Clipboard reading: one transfer at a time, its events handed over by the event thread.
  std::mutex clipLock_;
  std::mutex clipEvLock_;
  std::condition_variable clipCv_;
  std::vector<std::vector<uint8_t>> clipEvents_;
  xcb_window_t clipWindow_ = 0;

  // The extents the window manager gave the last frame of each kind (with and without a
  // sizing border): the guess for the next one until the window manager tells.
  std::map<bool, display::Insets> knownExtents_;
};

// Where the clipboard holder program is, or "" when it cannot be found.
std::string HolderPath();

// The pels an inch the resource database's text names (RESOURCE_MANAGER as xrdb sets it:
// lines of "name: value"): the value of Xft.dpi (or Xft*dpi), the last one written; 0 when
// it names none, or one that is no number above 0 and below 100000.
double ResourceDpi(std::string_view db);

}  // namespace x11
