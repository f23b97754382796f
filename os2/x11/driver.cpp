// The X11 display driver: our top-level frames as X windows, their pictures shown from the
// layer's memory surfaces, and the pointer and keyboard handed back to the layer raw.
//
// Double buffering comes free: every window paints into its memory surface, and only a
// finished picture (WinEndPaint's Present) is copied to the X window. An expose or a resize
// by the window manager is handed to the layer, which repaints and presents the window on its
// own thread, so the event thread never reads a surface while it is drawn.
#include <sys/types.h>
#include <unistd.h>

#include <xcb/xcb_icccm.h>
// The XKB header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#include <cairo-xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "os2gpi.h"
#include "doscalls/interrupt.h"
#include "pmgpi/surface.h"
#include "x11/internal.h"

namespace x11 {
namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return a;
}

// The modifier keys and buttons of an X event's state, as the contract names them.
uint32_t Modifiers(uint16_t state) {
  uint32_t m = 0;
  if (state & XCB_MOD_MASK_SHIFT) m |= display::kModShift;
  if (state & XCB_MOD_MASK_CONTROL) m |= display::kModCtrl;
  if (state & XCB_MOD_MASK_1) m |= display::kModAlt;
  if (state & XCB_BUTTON_MASK_1) m |= display::kModButton1;
  if (state & XCB_BUTTON_MASK_2) m |= display::kModButton2;
  if (state & XCB_BUTTON_MASK_3) m |= display::kModButton3;
  return m;
}

uint64_t NowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// How long the window manager is given to say how large a decoration will be before the
// frame is first shown, and how long a report of an older place after a move of ours is
// taken for one the window manager had sent before it saw the move.
constexpr int kExtentsWaitMs = 500;
constexpr uint64_t kStaleMoveMs = 1000;

// _MOTIF_WM_HINTS: the fields and the bits the window managers read.
constexpr uint32_t kMwmFunctions = 1, kMwmDecorations = 2;
constexpr uint32_t kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8,
                   kMwmFuncMaximize = 16, kMwmFuncClose = 32;
constexpr uint32_t kMwmDecorBorder = 2, kMwmDecorResize = 4, kMwmDecorTitle = 8,
                   kMwmDecorMenu = 16, kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

}  // namespace

X11Driver::X11Driver(xcb_connection_t* c, int screenNum, DriverEvents* events)
    : c_(c), sink_(events) {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return;
  screen_ = it.data;
  screenNum_ = screenNum;
  root_ = screen_->root;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem && !visual_;
       xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen_->root_visual) {
        visual_ = v.data;
        break;
      }
  if (!visual_) return;
  xcb_intern_atom_cookie_t* ck = xcb_ewmh_init_atoms(c_, &ewmh_);
  if (!ck || !xcb_ewmh_init_atoms_replies(&ewmh_, ck, nullptr)) return;
  a_.UTF8_STRING = Intern(c_, "UTF8_STRING");
  a_.WM_PROTOCOLS = Intern(c_, "WM_PROTOCOLS");
  a_.WM_DELETE_WINDOW = Intern(c_, "WM_DELETE_WINDOW");
  a_.WM_STATE = Intern(c_, "WM_STATE");
  a_.WM_CHANGE_STATE = Intern(c_, "WM_CHANGE_STATE");
  a_.WM_CLIENT_MACHINE = Intern(c_, "WM_CLIENT_MACHINE");
  a_.CLIPBOARD = Intern(c_, "CLIPBOARD");
  a_.TARGETS = Intern(c_, "TARGETS");
  a_.INCR = Intern(c_, "INCR");
  a_.TEXT = Intern(c_, "TEXT");
  a_.TIMESTAMP = Intern(c_, "TIMESTAMP");
  a_.TV_CLIP = Intern(c_, "TOLVANES_CLIPBOARD");
  a_.MOTIF_WM_HINTS = Intern(c_, "_MOTIF_WM_HINTS");
  // A window of our own to receive the clipboard's answers.
  clipWindow_ = xcb_generate_id(c_);
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, clipWindow_, root_, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  SetupKeyboard();
  dpi_ = ReadResolution();
  xcb_flush(c_);
  ready_ = true;
  // A Ctrl-C is for a thread that runs the script, never one of these.
  worker_ = doscalls::StartHelperThread([this] { WorkLoop(); });
  worker_.detach();
  events_ = doscalls::StartHelperThread([this] { EventLoop(); });
  events_.detach();
}

X11Driver::~X11Driver() {
  // A driver in use lives to the end of the process (another thread may be inside a call);
  // only one that never got ready is destroyed, and its connection with it.
  if (!ready_) {
    if (ewmh_.connection) xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(c_);
  }
}

void X11Driver::SetupKeyboard() {
  uint16_t major = 0, minor = 0;
  uint8_t base = 0, err = 0;
  if (!xkb_x11_setup_xkb_extension(c_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &base,
                                   &err))
    return;
  xkbEvent_ = base;
  xkbCtx_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!xkbCtx_) return;
  kbDevice_ = xkb_x11_get_core_keyboard_device_id(c_);
  if (kbDevice_ < 0) return;
  keymap_ = xkb_x11_keymap_new_from_device(xkbCtx_, c_, kbDevice_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_) kbState_ = xkb_x11_state_new_from_device(keymap_, c_, kbDevice_);
  // Hear of keymap changes and of the modifier state, so the state follows the server's.
  const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                          XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  const uint16_t maps = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                        XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                        XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                        XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  xcb_xkb_select_events(c_, uint16_t(kbDevice_), events, 0, events, maps, maps, nullptr);
}

double ResourceDpi(std::string_view db) {
  double found = 0;
  while (!db.empty()) {
    size_t eol = db.find('\n');
    std::string_view line = db.substr(0, eol);
    db = eol == std::string_view::npos ? std::string_view() : db.substr(eol + 1);
    auto trim = [](std::string_view t) {
      while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
      return t;
    };
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    if (name != "Xft.dpi" && name != "Xft*dpi") continue;
    // Digits with an optional fraction, read by hand: the C library's reading follows the
    // locale's decimal point, and the database's never does.
    double v = 0, scale = 0;
    size_t i = 0, digits = 0;
    for (; i < value.size(); ++i) {
      char ch = value[i];
      if (ch == '.' && scale == 0) {
        scale = 1;
        continue;
      }
      if (ch < '0' || ch > '9' || v >= 100000) break;
      if (scale != 0) v += (ch - '0') * (scale /= 10);
      else v = v * 10 + (ch - '0');
      ++digits;
    }
    // A value the database cannot mean (no digits, text after them, out of reason) is as if
    // it were not written: the later fallback still applies.
    if (digits == 0 || i != value.size() || !(v > 0) || v >= 100000) continue;
    found = v;
  }
  return found;
}

LONG X11Driver::ReadResolution() {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  xcb_screen_t* first = xcb_setup_roots_iterator(setup).data;
  xcb_atom_t type = XCB_NONE;
  uint8_t format = 0;
  std::string db;
  if (first && Property(first->root, XCB_ATOM_RESOURCE_MANAGER, &type, &format, &db) &&
      (type == XCB_ATOM_STRING || type == a_.UTF8_STRING) && format == 8)
    if (double dpi = ResourceDpi(db); dpi > 0) return std::max<LONG>(1, std::lround(dpi));
  if (screen_->height_in_millimeters > 0)
    return std::max<LONG>(1, std::lround(screen_->height_in_pixels * 25.4 /
                                         screen_->height_in_millimeters));
  return 96;
}

SIZEL X11Driver::DesktopSize() {
  if (!screen_) return SIZEL{1024, 768};
  return SIZEL{screen_->width_in_pixels, screen_->height_in_pixels};
}

RECTL X11Driver::WorkArea() {
  SIZEL s = DesktopSize();
  RECTL all{0, 0, s.cx, s.cy};
  uint32_t desk = 0;
  if (!xcb_ewmh_get_current_desktop_reply(&ewmh_, xcb_ewmh_get_current_desktop(&ewmh_, screenNum_),
                                          &desk, nullptr))
    desk = 0;
  xcb_ewmh_get_workarea_reply_t wa{};
  if (!xcb_ewmh_get_workarea_reply(&ewmh_, xcb_ewmh_get_workarea(&ewmh_, screenNum_), &wa, nullptr))
    return all;
  if (wa.workarea_len == 0) {
    xcb_ewmh_get_workarea_reply_wipe(&wa);
    return all;
  }
  if (desk >= wa.workarea_len) desk = 0;
  xcb_ewmh_geometry_t g = wa.workarea[desk];
  xcb_ewmh_get_workarea_reply_wipe(&wa);
  // X counts rows from the top; the desktop from the bottom. An area outside the screen, or
  // none at all, leaves the screen.
  RECTL r{LONG(g.x), s.cy - LONG(g.y) - LONG(g.height), LONG(g.x) + LONG(g.width), s.cy - LONG(g.y)};
  r.xLeft = std::max(r.xLeft, all.xLeft);
  r.yBottom = std::max(r.yBottom, all.yBottom);
  r.xRight = std::min(r.xRight, all.xRight);
  r.yTop = std::min(r.yTop, all.yTop);
  if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return all;
  return r;
}

bool X11Driver::WmRunning() {
  // The window the window manager names on the root names itself: one left behind by a
  // window manager that has gone does not.
  xcb_window_t w = 0, self = 0;
  if (!xcb_ewmh_get_supporting_wm_check_reply(
          &ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, root_), &w, nullptr) || !w)
    return false;
  return xcb_ewmh_get_supporting_wm_check_reply(&ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, w),
                                                &self, nullptr) &&
         self == w;
}

bool X11Driver::FrameExtents(xcb_window_t xid, display::Insets* insets) {
  xcb_ewmh_get_extents_reply_t e{};
  if (!xcb_ewmh_get_frame_extents_reply(&ewmh_, xcb_ewmh_get_frame_extents(&ewmh_, xid), &e, nullptr))
    return false;
  // Anything larger than the screen is no decoration.
  SIZEL s = DesktopSize();
  if (e.left > uint32_t(s.cx) || e.right > uint32_t(s.cx) || e.top > uint32_t(s.cy) ||
      e.bottom > uint32_t(s.cy))
    return false;
  insets->left = LONG(e.left);
  insets->right = LONG(e.right);
  insets->top = LONG(e.top);
  insets->bottom = LONG(e.bottom);
  return true;
}

void X11Driver::SetSizeHints(Native& n) {
  // Where the program put it, not where the window manager would, and that place is the
  // whole frame's top left corner (north-west gravity): the window manager puts its
  // decoration there and the X window inside it.
  xcb_size_hints_t hints{};
  xcb_icccm_size_hints_set_position(&hints, 1, int32_t(n.x), int32_t(DesktopSize().cy - (n.y + n.cy)));
  xcb_icccm_size_hints_set_size(&hints, 1, int32_t(n.xw), int32_t(n.xh));
  xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_NORTH_WEST);
  // A frame without a sizing border keeps its size; one that may be maximized is left to
  // the window manager's functions, since a fixed size would forbid maximizing too.
  if (n.decorated && !n.decoration.sizeBorder && !n.decoration.maximize &&
      !(n.granted & kMwmFuncMaximize)) {
    xcb_icccm_size_hints_set_min_size(&hints, int32_t(n.xw), int32_t(n.xh));
    xcb_icccm_size_hints_set_max_size(&hints, int32_t(n.xw), int32_t(n.xh));
  }
  xcb_icccm_set_wm_normal_hints(c_, n.xid, &hints);
}

void X11Driver::ConfigureInside(Native& n) {
  LONG w = std::max<LONG>(n.cx - n.insets.left - n.insets.right, 1);
  LONG h = std::max<LONG>(n.cy - n.insets.top - n.insets.bottom, 1);
  if (w != n.xw || h != n.xh) {
    n.xw = w;
    n.xh = h;
    cairo_xcb_surface_set_size(n.surface, int(w), int(h));
  }
  n.askedSizes.emplace_back(w, h);
  if (n.askedSizes.size() > 8) n.askedSizes.erase(n.askedSizes.begin());
  SetSizeHints(n);
  uint32_t values[4] = {uint32_t(int32_t(n.x)), uint32_t(int32_t(DesktopSize().cy - (n.y + n.cy))),
                        uint32_t(std::min<LONG>(w, 32767)), uint32_t(std::min<LONG>(h, 32767))};
  xcb_configure_window(c_, n.xid,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  if (n.mapped) {
    n.askX = n.x;
    n.askY = n.y;
    n.askTime = NowMs();
  }
}

void X11Driver::PutMotifHints(Native& n) {
  // The frame's controls as the window manager's: its title and menu, its buttons, its
  // border and what the user may do with the window. Without a title bar, nothing at all.
  const display::Decoration& d = n.decoration;
  uint32_t hints[5] = {kMwmDecorations, 0, 0, 0, 0};
  if (d.titleBar) {
    hints[0] |= kMwmFunctions;
    // A maximize is a new size: window managers allow none without the resize function.
    hints[1] = kMwmFuncMove | (d.sizeBorder || d.maximize ? kMwmFuncResize : 0) |
               (d.minimize ? kMwmFuncMinimize : 0) | (d.maximize ? kMwmFuncMaximize : 0) |
               (d.sysMenu ? kMwmFuncClose : 0) | n.granted;
    hints[2] = kMwmDecorBorder | kMwmDecorTitle | (d.sizeBorder ? kMwmDecorResize : 0) |
               (d.sysMenu ? kMwmDecorMenu : 0) | (d.minimize ? kMwmDecorMinimize : 0) |
               (d.maximize ? kMwmDecorMaximize : 0);
  }
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, n.xid, a_.MOTIF_WM_HINTS, a_.MOTIF_WM_HINTS, 32,
                      5, hints);
}

bool X11Driver::Decorate(HWND hwnd, const display::Decoration& d, display::Insets* insets) {
  *insets = display::Insets{};
  xcb_window_t xid = 0;
  bool mapped = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = natives_.find(hwnd);
    if (it == natives_.end()) return false;
    it->second.decoration = d;
    PutMotifHints(it->second);
    xid = it->second.xid;
    mapped = it->second.mapped;
  }
  bool decorated = d.titleBar && WmRunning();
  display::Insets guess;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = natives_.find(hwnd);
    if (it == natives_.end()) return false;
    if (decorated) {
      auto known = knownExtents_.find(d.sizeBorder);
      guess = known != knownExtents_.end() ? known->second : display::Insets{1, 1, 22, 1};
    }
  }
  if (decorated && !mapped) {
    // The window manager says beforehand how large the decoration will be, when it can; the
    // frame then shows at its size from the start.
    xcb_ewmh_get_atoms_reply_t sup{};
    bool asks = false;
    if (xcb_ewmh_get_supported_reply(&ewmh_, xcb_ewmh_get_supported(&ewmh_, screenNum_), &sup, nullptr)) {
      for (uint32_t i = 0; i < sup.atoms_len; ++i)
        if (sup.atoms[i] == ewmh_._NET_REQUEST_FRAME_EXTENTS) asks = true;
      xcb_ewmh_get_atoms_reply_wipe(&sup);
    }
    if (asks) {
      xcb_delete_property(c_, xid, ewmh_._NET_FRAME_EXTENTS);
      xcb_ewmh_request_frame_extents(&ewmh_, screenNum_, xid);
      xcb_flush(c_);
      display::Insets got;
      for (uint64_t end = NowMs() + kExtentsWaitMs; NowMs() < end;) {
        if (FrameExtents(xid, &got)) {
          guess = got;
          break;
        }
        usleep(2000);
      }
    }
  } else if (decorated) {
    display::Insets got;
    if (FrameExtents(xid, &got)) guess = got;
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = natives_.find(hwnd);
    if (it == natives_.end()) return false;
    Native& n = it->second;
    n.decorated = decorated;
    n.insets = decorated ? guess : display::Insets{};
    if (decorated) knownExtents_.emplace(d.sizeBorder, guess);
    if (n.state == FrameState::Restored) ConfigureInside(n);
    else SetSizeHints(n);
    *insets = n.insets;
  }
  xcb_flush(c_);
  return decorated;
}

void X11Driver::OnExtents(xcb_window_t xid) {
  display::Insets now;
  if (!FrameExtents(xid, &now)) return;
  HWND hwnd = 0;
  LONG wholeCx = 0, wholeCy = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    Native* n = FindByXid(xid);
    if (!n || !n->decorated) return;
    knownExtents_[n->decoration.sizeBorder] = now;
    if (now == n->insets) return;
    // The whole frame keeps its place and size; the X window inside it takes what is left.
    // A maximized one is the window manager's to size: the whole frame is what it gave and
    // the new decoration.
    n->insets = now;
    if (n->state == FrameState::Restored) {
      ConfigureInside(*n);
    } else {
      SetSizeHints(*n);
      LONG cx = n->xw + now.left + now.right, cy = n->xh + now.top + now.bottom;
      if (n->state == FrameState::Maximized && (cx != n->cx || cy != n->cy)) {
        n->cx = cx;
        n->cy = cy;
        wholeCx = cx;
        wholeCy = cy;
      }
    }
    hwnd = n->hwnd;
  }
  xcb_flush(c_);
  sink_->Decorated(hwnd, now);
  if (wholeCx) sink_->Configure(hwnd, wholeCx, wholeCy);
}

Native* X11Driver::FindByXid(xcb_window_t xid) {
  auto it = byXid_.find(xid);
  if (it == byXid_.end()) return nullptr;
  auto n = natives_.find(it->second);
  return n == natives_.end() ? nullptr : &n->second;
}

HWND X11Driver::HandleOf(xcb_window_t xid) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = byXid_.find(xid);
  return it == byXid_.end() ? HWND(xid) : it->second;
}

xcb_window_t X11Driver::XidOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = natives_.find(hwnd);
  return it == natives_.end() ? 0 : it->second.xid;
}

void X11Driver::CreateNative(HWND hwnd, const RECTL& rect, const std::string& title) {
  LONG cx = std::max<LONG>(rect.xRight - rect.xLeft, 1), cy = std::max<LONG>(rect.yTop - rect.yBottom, 1);
  xcb_window_t xid = xcb_generate_id(c_);
  uint32_t values[2] = {screen_->white_pixel,
                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                            XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE |
                            XCB_EVENT_MASK_PROPERTY_CHANGE};
  LONG top = DesktopSize().cy - rect.yTop;
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, xid, root_, int16_t(rect.xLeft), int16_t(top),
                    uint16_t(std::min<LONG>(cx, 32767)), uint16_t(std::min<LONG>(cy, 32767)), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_atom_t protocols[] = {a_.WM_DELETE_WINDOW};
  xcb_icccm_set_wm_protocols(c_, xid, a_.WM_PROTOCOLS, 1, protocols);
  static const char kClass[] = "tolvanes\0Tolvanes";
  xcb_icccm_set_wm_class(c_, xid, sizeof kClass, kClass);
  xcb_ewmh_set_wm_pid(&ewmh_, xid, uint32_t(getpid()));
  char host[256] = {0};
  if (gethostname(host, sizeof host - 1) == 0)
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid, a_.WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        uint32_t(strlen(host)), host);
  cairo_surface_t* s = cairo_xcb_surface_create(c_, xid, visual_, int(cx), int(cy));
  {
    std::lock_guard<std::mutex> lock(m_);
    Native& n = natives_[hwnd];
    n.hwnd = hwnd;
    n.xid = xid;
    n.surface = s;
    n.x = rect.xLeft;
    n.y = rect.yBottom;
    n.cx = cx;
    n.cy = cy;
    n.xw = cx;
    n.xh = cy;
    n.seenW = cx;
    n.seenH = cy;
    n.layerX = rect.xLeft;
    n.layerY = rect.yBottom;
    byXid_[xid] = hwnd;
    SetSizeHints(n);
  }
  SetTitle(hwnd, title);
}

void X11Driver::DestroyNative(HWND hwnd) {
  cairo_surface_t* s = nullptr;
  xcb_window_t xid = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = natives_.find(hwnd);
    if (it == natives_.end()) return;
    s = it->second.surface;
    xid = it->second.xid;
    byXid_.erase(xid);
    natives_.erase(it);
  }
  if (s) cairo_surface_destroy(s);
  xcb_destroy_window(c_, xid);
  xcb_flush(c_);
}

void X11Driver::SetTitle(HWND hwnd, const std::string& title) {
  xcb_window_t xid = XidOf(hwnd);
  if (!xid) return;
  xcb_ewmh_set_wm_name(&ewmh_, xid, uint32_t(title.size()), title.data());
  xcb_icccm_set_wm_name(c_, xid, a_.UTF8_STRING, 8, uint32_t(title.size()), title.data());
  xcb_flush(c_);
}

bool X11Driver::PutIcon(xcb_window_t xid, HPOINTER icon) {
  SIZEL size{};
  if (!pmgpi::QueryPointerSize(icon, &size) || size.cx < 1 || size.cy < 1) return false;
  // The icon at its own size and at 32 pels, the size window managers ask for most.
  std::vector<uint32_t> data;
  for (LONG side : {std::min<LONG>(std::max(size.cx, size.cy), 256), LONG(32)}) {
    if (!data.empty() && side == 32 && std::max(size.cx, size.cy) == 32) break;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(side), int(side));
    pmgpi::DeviceHooks hooks;
    HDC hdc = pmgpi::CreateDCOnSurface(img, side, side, 96, "9.DejaVu Sans", hooks, true);
    bool ok = false;
    if (hdc) {
      RECTL r{0, 0, side, side};
      HPS hps = pmgpi::CreateWindowPS(hdc, &r, &r);
      if (hps) {
        ok = pmgpi::DrawPointerInRect(hps, icon, &r, 0);
        GpiDestroyPS(hps);
      }
      pmgpi::DestroyDC(hdc);
    }
    if (ok) {
      cairo_surface_flush(img);
      const uint8_t* p = cairo_image_surface_get_data(img);
      int stride = cairo_image_surface_get_stride(img);
      data.push_back(uint32_t(side));
      data.push_back(uint32_t(side));
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          uint32_t v;
          std::memcpy(&v, p + y * stride + x * 4, 4);
          // Cairo keeps premultiplied colours; the property wants them plain.
          uint32_t a = v >> 24;
          if (a && a < 255) {
            uint32_t r = ((v >> 16) & 0xFF) * 255 / a, g = ((v >> 8) & 0xFF) * 255 / a,
                     b = (v & 0xFF) * 255 / a;
            v = (a << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
          }
          data.push_back(v);
        }
    }
    cairo_surface_destroy(img);
  }
  if (data.empty()) return false;
  xcb_void_cookie_t ck = xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, xid, ewmh_._NET_WM_ICON,
                                                     XCB_ATOM_CARDINAL, 32, uint32_t(data.size()),
                                                     data.data());
  xcb_generic_error_t* e = xcb_request_check(c_, ck);
  free(e);
  return e == nullptr;
}

void X11Driver::SetIcon(HWND hwnd, HPOINTER icon) {
  xcb_window_t xid = XidOf(hwnd);
  if (!xid) return;
  if (icon) PutIcon(xid, icon);
  else xcb_delete_property(c_, xid, ewmh_._NET_WM_ICON);
  xcb_flush(c_);
}

void X11Driver::SetTransient(Native& n, HWND ownerFrame) {
  // The owner's frame, when it is shown too.
  auto it = ownerFrame && ownerFrame != n.hwnd ? natives_.find(ownerFrame) : natives_.end();
  if (it != natives_.end()) xcb_icccm_set_wm_transient_for(c_, n.xid, it->second.xid);
  else xcb_delete_property(c_, n.xid, XCB_ATOM_WM_TRANSIENT_FOR);
}

void X11Driver::OwnerChanged(HWND hwnd, HWND ownerFrame) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) return;
  SetTransient(it->second, ownerFrame);
  xcb_flush(c_);
}

void X11Driver::OnStateChanged(xcb_window_t xid) {
  HWND hwnd = 0;
  FrameState known = FrameState::Restored;
  {
    std::lock_guard<std::mutex> lock(m_);
    Native* n = FindByXid(xid);
    if (!n || !n->mapped) return;
    hwnd = n->hwnd;
    known = n->state;
  }
  int wm = WmState(xid);
  FrameState now = wm == XCB_ICCCM_WM_STATE_ICONIC ? FrameState::Minimized
                   : HasNetState(xid, ewmh_._NET_WM_STATE_MAXIMIZED_VERT, ewmh_._NET_WM_STATE_MAXIMIZED_HORZ)
                       ? FrameState::Maximized
                       : FrameState::Restored;
  if (wm < 0 || now == known) return;
  {
    // Known first, so the layer's change does not go back to the window manager as a request.
    std::lock_guard<std::mutex> lock(m_);
    if (Native* n = FindByXid(xid)) n->state = now;
  }
  sink_->StateChanged(hwnd, now);
}

void X11Driver::SetVisible(HWND hwnd, bool visible, HWND ownerFrame) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) return;
  Native& n = it->second;
  if (visible == n.mapped) return;
  n.mapped = visible;
  if (visible) {
    SetTransient(n, ownerFrame);
    Map(n);
  } else {
    Withdraw(n.xid);
  }
  xcb_flush(c_);
}

void X11Driver::Map(Native& n) {
  xcb_icccm_wm_hints_t hints{};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  if (n.state == FrameState::Minimized) xcb_icccm_wm_hints_set_iconic(&hints);
  else xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(c_, n.xid, &hints);
  if (n.state == FrameState::Maximized) {
    xcb_atom_t st[] = {ewmh_._NET_WM_STATE_MAXIMIZED_VERT, ewmh_._NET_WM_STATE_MAXIMIZED_HORZ};
    xcb_ewmh_set_wm_state(&ewmh_, n.xid, 2, st);
  }
  xcb_map_window(c_, n.xid);
}

void X11Driver::Withdraw(xcb_window_t xid) {
  xcb_unmap_window(c_, xid);
  // A withdrawn window is announced to the window manager as ICCCM asks.
  xcb_unmap_notify_event_t ev{};
  ev.response_type = XCB_UNMAP_NOTIFY;
  ev.event = root_;
  ev.window = xid;
  xcb_send_event(c_, 0, root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

void X11Driver::SetState(HWND hwnd, FrameState state) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) return;
  Native& n = it->second;
  if (n.state == state) return;
  FrameState old = n.state;
  n.state = state;
  // The program may minimize or maximize its own frame even where the user has no button
  // for it: the window manager is allowed to from now on.
  uint32_t need = state == FrameState::Maximized   ? kMwmFuncMaximize
                  : state == FrameState::Minimized ? kMwmFuncMinimize
                                                   : 0;
  if (n.decorated && need && !(n.granted & need) &&
      !(need == kMwmFuncMaximize ? n.decoration.maximize : n.decoration.minimize)) {
    // A maximize is a new size too.
    n.granted |= need | (need == kMwmFuncMaximize ? kMwmFuncResize : 0);
    SetSizeHints(n);
    PutMotifHints(n);
  }
  if (!n.mapped) return;  // SetVisible gives the state to the window manager at mapping
  auto maximize = [&](xcb_ewmh_wm_state_action_t action) {
    xcb_ewmh_request_change_wm_state(&ewmh_, 0, n.xid, action, ewmh_._NET_WM_STATE_MAXIMIZED_VERT,
                                     ewmh_._NET_WM_STATE_MAXIMIZED_HORZ,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
  };
  if (state == FrameState::Minimized) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = n.xid;
    ev.type = a_.WM_CHANGE_STATE;
    ev.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  } else {
    if (old == FrameState::Minimized) xcb_map_window(c_, n.xid);
    maximize(state == FrameState::Maximized ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE);
  }
  xcb_flush(c_);
}

void X11Driver::SetRect(HWND hwnd, const RECTL& rect) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = natives_.find(hwnd);
  if (it == natives_.end()) return;
  Native& n = it->second;
  LONG cx = std::max<LONG>(rect.xRight - rect.xLeft, 1), cy = std::max<LONG>(rect.yTop - rect.yBottom, 1);
  n.layerX = rect.xLeft;
  n.layerY = rect.yBottom;
  // A minimized frame keeps its size in the layer; the window manager shows it as an icon.
  if (n.state == FrameState::Minimized) return;
  bool moved = rect.xLeft != n.x || rect.yBottom != n.y;
  bool sized = cx != n.cx || cy != n.cy;
  n.x = rect.xLeft;
  n.y = rect.yBottom;
  n.cx = cx;
  n.cy = cy;
  // A maximized frame is placed and sized by the window manager; the layer's news are only
  // what it will come back to.
  if (n.state == FrameState::Maximized || !(moved || sized)) return;
  // The X window is the whole frame less the decoration (when the window manager draws one),
  // asked for at the whole frame's corner.
  uint64_t pending = n.askTime;
  ConfigureInside(n);
  if (!moved) n.askTime = pending;  // a new size alone is no move to wait for
  xcb_flush(c_);
}

void X11Driver::Invalidate(HWND, const RECTL&) {
  // The layer repaints on the window's thread and presents the result.
}

void X11Driver::Present(HWND hwnd, cairo_surface_t* src, const RECTL& dirty) {
  if (!src) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = natives_.find(hwnd);
    if (it != natives_.end() && it->second.mapped) {
      Native& n = it->second;
      int h = cairo_image_surface_get_height(src);
      // The X window shows the picture inside the decoration's insets.
      const display::Insets& in = n.insets;
      cairo_t* cr = cairo_create(n.surface);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, src, -in.left, -in.top);
      cairo_rectangle(cr, dirty.xLeft - in.left, h - dirty.yTop - in.top,
                      dirty.xRight - dirty.xLeft, dirty.yTop - dirty.yBottom);
      cairo_fill(cr);
      cairo_destroy(cr);
      cairo_surface_flush(n.surface);
      xcb_flush(c_);
    }
  }
}

// --- Events ---

void X11Driver::EventLoop() {
  while (xcb_generic_event_t* ev = xcb_wait_for_event(c_)) {
    uint8_t type = ev->response_type & 0x7F;
    bool clip = type == XCB_SELECTION_NOTIFY ||
                (type == XCB_PROPERTY_NOTIFY &&
                 reinterpret_cast<xcb_property_notify_event_t*>(ev)->window == clipWindow_);
    if (clip) {
      // Answers a reader of the clipboard is waiting for, whatever the layer is doing.
      OnClipboardEvent(ev);
      free(ev);
      continue;
    }
    std::lock_guard<std::mutex> lock(workLock_);
    work_.push_back(ev);
    workCv_.notify_one();
  }
  // The connection is lost (the server has gone, or an I/O error): the worker tells the layer,
  // after the events that came before.
  std::lock_guard<std::mutex> lock(workLock_);
  work_.push_back(nullptr);
  workCv_.notify_one();
}

void X11Driver::WorkLoop() {
  for (;;) {
    xcb_generic_event_t* ev;
    {
      std::unique_lock<std::mutex> lock(workLock_);
      workCv_.wait(lock, [this] { return !work_.empty(); });
      ev = work_.front();
      work_.pop_front();
    }
    if (!ev) break;
    OnEvent(ev);  // in the order they came, keyboard state changes among them
    free(ev);
  }
  // The windows stay in the layer, painting into memory; the process goes on without a
  // display. This driver stays alive for calls under way, which now fail on the connection.
  sink_->Lost([this] {
    std::vector<HWND> shown;
    std::lock_guard<std::mutex> lock(m_);
    for (const auto& n : natives_) shown.push_back(n.first);
    return shown;
  });
}

HWND X11Driver::FrameOf(xcb_window_t xid) {
  std::lock_guard<std::mutex> lock(m_);
  Native* n = FindByXid(xid);
  return n ? n->hwnd : 0;
}

void X11Driver::OnEvent(xcb_generic_event_t* ev) {
  uint8_t type = ev->response_type & 0x7F;
  switch (type) {
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
      HWND hwnd = 0;
      LONG top = 0, left = 0;  // the X window's top row and left column in the frame
      {
        std::lock_guard<std::mutex> lock(m_);
        if (Native* n = FindByXid(e->window)) {
          hwnd = n->hwnd;
          top = n->cy - n->insets.top;
          left = n->insets.left;
        }
      }
      if (hwnd) {
        RECTL r{left + e->x, top - (e->y + e->height), left + e->x + e->width, top - e->y};
        sink_->Expose(hwnd, &r);
      }
      return;
    }
    case XCB_CONFIGURE_NOTIFY:
      OnConfigure(reinterpret_cast<xcb_configure_notify_event_t*>(ev), (ev->response_type & 0x80) != 0);
      return;
    case XCB_MAP_NOTIFY: {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
      if (HWND hwnd = FrameOf(e->window)) sink_->Expose(hwnd, nullptr);
      return;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
      if (e->type == a_.WM_PROTOCOLS && e->format == 32 && e->data.data32[0] == a_.WM_DELETE_WINDOW)
        if (HWND hwnd = FrameOf(e->window)) sink_->Close(hwnd);
      return;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(ev);
      OnPointer(e->event,
                type == XCB_BUTTON_PRESS ? display::PointerEvent::Press
                                         : display::PointerEvent::Release,
                e->detail, e->event_x, e->event_y, e->state, e->time);
      return;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
      OnPointer(e->event, display::PointerEvent::Motion, 0, e->event_x, e->event_y, e->state,
                e->time);
      return;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
      OnKey(e->event, type == XCB_KEY_PRESS, e->detail, e->state);
      return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      auto* e = reinterpret_cast<xcb_focus_in_event_t*>(ev);
      // The focus a grab moves for its while is not the user's choice of window.
      if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) return;
      if (HWND hwnd = FrameOf(e->event)) {
        if (type == XCB_FOCUS_IN) sink_->FocusIn(hwnd);
        else sink_->FocusOut(hwnd);
      }
      return;
    }
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
      if (e->window == clipWindow_) OnClipboardEvent(ev);
      else if (e->atom == a_.WM_STATE || e->atom == ewmh_._NET_WM_STATE) OnStateChanged(e->window);
      else if (e->atom == ewmh_._NET_FRAME_EXTENTS) OnExtents(e->window);
      return;
    }
    case XCB_SELECTION_NOTIFY:
      OnClipboardEvent(ev);
      return;
    default:
      break;
  }
  if (xkbEvent_ && type == xkbEvent_) {
    // The keyboard's events share one code; the kind is in the second byte.
    uint8_t kind = reinterpret_cast<uint8_t*>(ev)[1];
    std::lock_guard<std::mutex> lock(kbLock_);
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) {
      xkb_keymap* km = xkb_x11_keymap_new_from_device(xkbCtx_, c_, kbDevice_, XKB_KEYMAP_COMPILE_NO_FLAGS);
      if (km) {
        xkb_state* st = xkb_x11_state_new_from_device(km, c_, kbDevice_);
        if (st) {
          if (kbState_) xkb_state_unref(kbState_);
          if (keymap_) xkb_keymap_unref(keymap_);
          keymap_ = km;
          kbState_ = st;
        } else {
          xkb_keymap_unref(km);
        }
      }
    } else if (kind == XCB_XKB_STATE_NOTIFY && kbState_) {
      auto* s = reinterpret_cast<xcb_xkb_state_notify_event_t*>(ev);
      xkb_state_update_mask(kbState_, s->baseMods, s->latchedMods, s->lockedMods,
                            s->baseGroup, s->latchedGroup, s->lockedGroup);
    }
  }
}

void X11Driver::OnConfigure(const xcb_configure_notify_event_t* e, bool synthetic) {
  HWND hwnd = 0;
  bool sized = false, moved = false;
  LONG cx = 0, cy = 0, x = 0, y = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    Native* n = FindByXid(e->window);
    if (!n) return;
    hwnd = n->hwnd;
    const display::Insets& in = n->insets;
    // The size from the server's own reports only: the window manager's repeat what it saw,
    // which may be from before a size we asked for since (it sends one as it works out the
    // decoration of a window it has not yet taken).
    bool ours = false, same = false;
    if (!synthetic) {
      auto asked = std::find(n->askedSizes.begin(), n->askedSizes.end(),
                             std::make_pair(LONG(e->width), LONG(e->height)));
      ours = asked != n->askedSizes.end();
      if (ours) n->askedSizes.erase(n->askedSizes.begin(), asked + 1);
      same = e->width == n->seenW && e->height == n->seenH;
      n->seenW = e->width;
      n->seenH = e->height;
      if (e->width != n->xw || e->height != n->xh) {
        n->xw = e->width;
        n->xh = e->height;
        cairo_xcb_surface_set_size(n->surface, int(n->xw), int(n->xh));
      }
    }
    cx = n->xw + in.left + in.right;
    cy = n->xh + in.top + in.bottom;
    // A size of ours coming back is the layer's already, even when the insets have changed
    // since (a size for the new ones is on its way too).
    sized = !synthetic && !ours && !same && (cx != n->cx || cy != n->cy);
    // The last of our sizes came back but the frame wants another by now (the window
    // manager carried out an old request after sizing the window itself): asked again.
    if (ours && n->askedSizes.empty() && n->mapped && n->state == FrameState::Restored &&
        (cx != n->cx || cy != n->cy)) {
      ConfigureInside(*n);
      xcb_flush(c_);
    }
    if (sized) {
      // A frame the window manager resized keeps its top left corner, as X does; the
      // layer's Configure does the same.
      if (n->state == FrameState::Restored) {
        n->y += n->cy - cy;
        n->layerY = n->y;
      }
      n->cx = cx;
      n->cy = cy;
    }
    // Only the window manager's own reports (sent events) give the place on the screen; the
    // server's are relative to the window manager's frame around ours.
    if (synthetic && n->mapped && n->state == FrameState::Restored) {
      x = LONG(e->x) - in.left - LONG(e->border_width);
      y = DesktopSize().cy - (LONG(e->y) - in.top) - n->cy;
      bool stale = false;
      if (n->askTime) {
        if (x == n->askX && y == n->askY) n->askTime = 0;
        else if (NowMs() - n->askTime < kStaleMoveMs) stale = true;
        else n->askTime = 0;
      }
      if (!stale && (x != n->x || y != n->y)) {
        n->x = n->layerX = x;
        n->y = n->layerY = y;
        moved = true;
      }
    }
  }
  if (sized) sink_->Configure(hwnd, cx, cy);
  if (moved) sink_->Moved(hwnd, x, y);
}

void X11Driver::OnPointer(xcb_window_t xid, display::PointerEvent::Kind kind, int button, int x,
                          int y, uint16_t state, uint32_t time) {
  display::PointerEvent ev;
  {
    std::lock_guard<std::mutex> lock(m_);
    Native* n = FindByXid(xid);
    if (!n) return;
    ev.frame = n->hwnd;
    // X counts rows from the top; the desktop from the bottom. The X window starts inside
    // the decoration.
    ev.x = n->layerX + n->insets.left + x;
    ev.y = n->layerY + (n->cy - n->insets.top - 1 - y);
  }
  ev.kind = kind;
  ev.button = button;
  ev.modifiers = Modifiers(state);
  ev.time = time;
  sink_->Pointer(ev);
}

void X11Driver::OnKey(xcb_window_t xid, bool press, uint8_t keycode, uint16_t state) {
  HWND frame = FrameOf(xid);
  if (!frame) return;
  xkb_keysym_t sym = XKB_KEY_NoSymbol;
  {
    std::lock_guard<std::mutex> lock(kbLock_);
    if (kbState_) sym = xkb_state_key_get_one_sym(kbState_, keycode);
  }
  if (sym == XKB_KEY_NoSymbol) return;
  display::KeyEvent ev;
  ev.frame = frame;
  ev.press = press;
  ev.keysym = sym;
  ev.text = xkb_keysym_to_utf32(sym);
  ev.scancode = keycode;
  ev.modifiers = Modifiers(state);
  sink_->Key(ev);
}

}  // namespace x11

namespace display {

std::unique_ptr<DisplayDriver> OpenX11Driver(DriverEvents* events) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  int screen = 0;
  xcb_connection_t* c = xcb_connect(display, &screen);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  auto d = std::make_unique<x11::X11Driver>(c, screen, events);
  if (!d->Ready()) return nullptr;
  return d;
}

}  // namespace display
