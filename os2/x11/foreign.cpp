// Other programs' windows on the display, and the desktop's switch list.
//
// Everything here comes from another program and is untrusted: properties may be missing,
// of the wrong type or format, or of any length, and a window may go at any moment. Every
// property is read whole, by length, and checked for its type and format before use; a
// request that fails reads as the window being gone (PMERR_INVALID_HWND).
//
// The relations are those the user sees: top-level windows are the window manager's client
// windows (not its frames), in the stacking order of _NET_CLIENT_LIST_STACKING, the topmost
// first, and their parent is the desktop.
#include <unistd.h>

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "os2desk.h"
#include "os2gpi.h"
#include "x11/internal.h"

namespace x11 {
namespace {

template <typename T>
struct Reply {
  T* p = nullptr;
  ~Reply() { free(p); }
  T* operator->() { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

bool X11Driver::Property(xcb_window_t xid, xcb_atom_t prop, xcb_atom_t* type, uint8_t* format,
                         std::string* bytes, bool remove) {
  bytes->clear();
  *type = XCB_NONE;
  *format = 0;
  uint32_t offset = 0;  // in 32-bit units
  for (;;) {
    xcb_generic_error_t* err = nullptr;
    Reply<xcb_get_property_reply_t> r;
    r.p = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, xid, prop, XCB_GET_PROPERTY_TYPE_ANY, offset, 1u << 18), &err);
    if (err || !r) {
      free(err);
      return false;
    }
    if (r->type == XCB_NONE) return true;
    if (r->format != 8 && r->format != 16 && r->format != 32) return true;  // malformed: none
    *type = r->type;
    *format = r->format;
    size_t n = size_t(xcb_get_property_value_length(r.p));
    bytes->append(static_cast<const char*>(xcb_get_property_value(r.p)), n);
    if (r->bytes_after == 0) break;
    // The next read starts on a 32-bit boundary; a reply that ends elsewhere is the last.
    if (bytes->size() % 4 != 0) break;
    offset = uint32_t(bytes->size() / 4);
  }
  if (remove) xcb_delete_property(c_, xid, prop);
  return true;
}

bool X11Driver::Exists(xcb_window_t xid) {
  if (xid == 0 || xid >= 0x80000000u) return false;
  xcb_generic_error_t* err = nullptr;
  Reply<xcb_get_window_attributes_reply_t> r;
  r.p = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, xid), &err);
  free(err);
  return bool(r);
}

std::vector<xcb_window_t> X11Driver::Stacking() {
  std::vector<xcb_window_t> out;
  for (xcb_atom_t list : {ewmh_._NET_CLIENT_LIST_STACKING, ewmh_._NET_CLIENT_LIST}) {
    xcb_atom_t type;
    uint8_t format;
    std::string bytes;
    if (!Property(root_, list, &type, &format, &bytes) || type != XCB_ATOM_WINDOW || format != 32)
      continue;
    size_t n = bytes.size() / 4;
    out.resize(n);
    if (n) std::memcpy(out.data(), bytes.data(), n * 4);
    // The stacking list runs from the bottom up.
    if (list == ewmh_._NET_CLIENT_LIST_STACKING) std::reverse(out.begin(), out.end());
    return out;
  }
  return out;
}

bool X11Driver::WaitFor(const std::function<bool()>& test) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWmAnswerMs);
  // Window managers mostly answer within a millisecond or two: look again soon at first,
  // then less and less often.
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (test()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
}

int X11Driver::WmState(xcb_window_t xid) {
  xcb_atom_t type;
  uint8_t format;
  std::string bytes;
  if (!Property(xid, a_.WM_STATE, &type, &format, &bytes)) return -1;
  if (type != a_.WM_STATE || format != 32 || bytes.size() < 4) return 0;
  uint32_t v;
  std::memcpy(&v, bytes.data(), 4);
  return int(v & 0xFF);
}

bool X11Driver::HasNetState(xcb_window_t xid, xcb_atom_t a, xcb_atom_t b) {
  xcb_atom_t type;
  uint8_t format;
  std::string bytes;
  if (!Property(xid, ewmh_._NET_WM_STATE, &type, &format, &bytes) || type != XCB_ATOM_ATOM ||
      format != 32)
    return false;
  bool ha = false, hb = b == XCB_NONE;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    xcb_atom_t v;
    std::memcpy(&v, bytes.data() + i, 4);
    ha = ha || v == a;
    hb = hb || v == b;
  }
  return ha && hb;
}

xcb_window_t X11Driver::ActiveWindow() {
  xcb_atom_t type;
  uint8_t format;
  std::string bytes;
  if (!Property(root_, ewmh_._NET_ACTIVE_WINDOW, &type, &format, &bytes) || type != XCB_ATOM_WINDOW ||
      format != 32 || bytes.size() < 4)
    return 0;
  xcb_window_t w;
  std::memcpy(&w, bytes.data(), 4);
  return w;
}

bool X11Driver::Activate(xcb_window_t xid) {
  // A minimized window is brought back first: mapping an iconic client asks for its normal
  // state, and window managers restore a window they are asked to activate.
  if (WmState(xid) == XCB_ICCCM_WM_STATE_ICONIC) xcb_map_window(c_, xid);
  xcb_ewmh_request_change_active_window(&ewmh_, 0, xid, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                        XCB_CURRENT_TIME, XCB_NONE);
  xcb_flush(c_);
  return WaitFor([&] { return ActiveWindow() == xid && WmState(xid) != XCB_ICCCM_WM_STATE_ICONIC; });
}

// --- ForeignWindows ---

bool X11Driver::IsWindow(HWND hwnd) { return Exists(xcb_window_t(hwnd)); }

HWND X11Driver::QueryWindow(HWND hwnd, LONG cmd) {
  xcb_window_t xid = xcb_window_t(hwnd);
  xcb_generic_error_t* err = nullptr;
  Reply<xcb_query_tree_reply_t> tree;
  tree.p = xcb_query_tree_reply(c_, xcb_query_tree(c_, xid), &err);
  if (err || !tree) {
    free(err);
    SetError(PMERR_INVALID_HWND);
    return 0;
  }
  std::vector<xcb_window_t> stack = Stacking();
  bool top = std::find(stack.begin(), stack.end(), xid) != stack.end() ||
             tree->parent == root_;
  // The client that holds xid (itself when it is one).
  auto mainOf = [&](xcb_window_t w) -> xcb_window_t {
    for (int depth = 0; w && depth < 64; ++depth) {
      if (std::find(stack.begin(), stack.end(), w) != stack.end()) return w;
      Reply<xcb_query_tree_reply_t> t;
      t.p = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (!t || t->parent == root_) return t ? w : 0;
      w = t->parent;
    }
    return 0;
  };
  auto children = [&](xcb_window_t w) {
    std::vector<xcb_window_t> out;
    Reply<xcb_query_tree_reply_t> t;
    t.p = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    if (t) {
      xcb_window_t* c = xcb_query_tree_children(t.p);
      out.assign(c, c + xcb_query_tree_children_length(t.p));
    }
    return out;  // from the bottom up
  };
  auto owner = [&]() -> xcb_window_t {
    xcb_atom_t type;
    uint8_t format;
    std::string bytes;
    if (!Property(xid, XCB_ATOM_WM_TRANSIENT_FOR, &type, &format, &bytes) ||
        type != XCB_ATOM_WINDOW || format != 32 || bytes.size() < 4)
      return 0;
    xcb_window_t o;
    std::memcpy(&o, bytes.data(), 4);
    return o != xid && o != root_ && Exists(o) ? o : 0;
  };
  switch (cmd) {
    case QW_PARENT:
      return top ? HWND_DESKTOP : HandleOf(tree->parent);
    case QW_OWNER:
      return HandleOf(owner());
    case QW_NEXT:
    case QW_PREV: {
      if (top) {
        auto it = std::find(stack.begin(), stack.end(), xid);
        if (it == stack.end()) return 0;
        if (cmd == QW_NEXT) return it + 1 == stack.end() ? 0 : HandleOf(*(it + 1));
        return it == stack.begin() ? 0 : HandleOf(*(it - 1));
      }
      std::vector<xcb_window_t> sib = children(tree->parent);
      auto it = std::find(sib.begin(), sib.end(), xid);
      if (it == sib.end()) return 0;
      // Siblings come from the bottom up: the next one below is the one before.
      if (cmd == QW_NEXT) return it == sib.begin() ? 0 : HandleOf(*(it - 1));
      return it + 1 == sib.end() ? 0 : HandleOf(*(it + 1));
    }
    case QW_TOP:
    case QW_BOTTOM: {
      xcb_window_t* c = xcb_query_tree_children(tree.p);
      int n = xcb_query_tree_children_length(tree.p);
      if (n <= 0) return 0;
      return HandleOf(cmd == QW_TOP ? c[n - 1] : c[0]);
    }
    case QW_NEXTTOP:
    case QW_PREVTOP: {
      xcb_window_t main = mainOf(xid);
      auto it = std::find(stack.begin(), stack.end(), main);
      if (it == stack.end() || stack.size() < 2) return 0;
      size_t i = size_t(it - stack.begin()), n = stack.size();
      return HandleOf(stack[cmd == QW_NEXTTOP ? (i + 1) % n : (i + n - 1) % n]);
    }
    case QW_FRAMEOWNER: {
      // The owner, taken up its parents until it is a sibling of the window.
      xcb_window_t o = owner();
      for (int depth = 0; o && depth < 64; ++depth) {
        bool otop = std::find(stack.begin(), stack.end(), o) != stack.end();
        if (top && otop) return HandleOf(o);
        Reply<xcb_query_tree_reply_t> t;
        t.p = xcb_query_tree_reply(c_, xcb_query_tree(c_, o), nullptr);
        if (!t) return 0;
        if (!top && t->parent == tree->parent) return HandleOf(o);
        if (t->parent == root_) return 0;
        o = t->parent;
      }
      return 0;
    }
    default:
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
  }
}

bool X11Driver::SetOwner(HWND hwnd, HWND owner) {
  xcb_window_t xid = xcb_window_t(hwnd);
  if (!Exists(xid)) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  xcb_window_t o = 0;
  if (owner & 0x80000000u) {
    // One of our frames (the layer gives the owner's top-level frame), which must be shown.
    o = XidOf(owner);
    if (!o) {
      SetError(PMERR_INVALID_HWND);
      return false;
    }
  } else if (owner > 4) {
    o = xcb_window_t(owner);
    if (!Exists(o)) {
      SetError(PMERR_INVALID_HWND);
      return false;
    }
  }
  if (o == xid) {
    SetError(PMERR_INVALID_PARAMETERS);
    return false;
  }
  xcb_void_cookie_t ck = o ? xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, xid,
                                                         XCB_ATOM_WM_TRANSIENT_FOR,
                                                         XCB_ATOM_WINDOW, 32, 1, &o)
                           : xcb_delete_property_checked(c_, xid, XCB_ATOM_WM_TRANSIENT_FOR);
  xcb_generic_error_t* err = xcb_request_check(c_, ck);
  if (err) {
    free(err);
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  return true;
}

bool X11Driver::Text(HWND hwnd, std::string* text) {
  xcb_window_t xid = xcb_window_t(hwnd);
  xcb_atom_t type;
  uint8_t format;
  text->clear();
  if (!Property(xid, ewmh_._NET_WM_NAME, &type, &format, text)) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  if (type == a_.UTF8_STRING && format == 8) return true;
  // The older name, in whatever text type the program gave it.
  if (!Property(xid, XCB_ATOM_WM_NAME, &type, &format, text)) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  if (format != 8) text->clear();
  return true;
}

bool X11Driver::ClassName(HWND hwnd, std::string* name) {
  xcb_window_t xid = xcb_window_t(hwnd);
  xcb_atom_t type;
  uint8_t format;
  std::string bytes;
  if (!Property(xid, XCB_ATOM_WM_CLASS, &type, &format, &bytes)) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  if (type == XCB_NONE || format != 8 || bytes.empty()) {
    SetError(PMERR_INVALID_PARAMETERS);
    return false;
  }
  // Instance, zero, class, zero. A property without the zero is the class alone.
  size_t z = bytes.find('\0');
  if (z == std::string::npos) {
    *name = bytes;
  } else {
    size_t end = bytes.find('\0', z + 1);
    *name = bytes.substr(z + 1, end == std::string::npos ? std::string::npos : end - z - 1);
  }
  if (name->empty()) {
    SetError(PMERR_INVALID_PARAMETERS);
    return false;
  }
  return true;
}

bool X11Driver::SetPos(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  xcb_window_t xid = xcb_window_t(hwnd);
  int state = WmState(xid);
  if (state < 0) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  const ULONG states = SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE;
  ULONG st = fl & states;
  if (st && (st & (st - 1))) {
    SetError(PMERR_INVALID_FLAG);
    return false;
  }
  auto vert = ewmh_._NET_WM_STATE_MAXIMIZED_VERT, horz = ewmh_._NET_WM_STATE_MAXIMIZED_HORZ;
  auto maximized = [&] { return HasNetState(xid, vert, horz); };
  bool ok = true;
  if (st) {
    // Frame states belong to the window manager's clients; a window without WM_STATE is none.
    if (state == 0) {
      SetError(PMERR_CANNOT_MAXIMIZE);
      return false;
    }
    if (st == SWP_MINIMIZE) {
      xcb_client_message_event_t ev{};
      ev.response_type = XCB_CLIENT_MESSAGE;
      ev.format = 32;
      ev.window = xid;
      ev.type = a_.WM_CHANGE_STATE;
      ev.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
      xcb_send_event(c_, 0, root_,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&ev));
      xcb_flush(c_);
      ok = WaitFor([&] { return WmState(xid) == XCB_ICCCM_WM_STATE_ICONIC; });
    } else {
      if (state == XCB_ICCCM_WM_STATE_ICONIC) xcb_map_window(c_, xid);
      xcb_ewmh_request_change_wm_state(&ewmh_, 0, xid,
                                       st == SWP_MAXIMIZE ? XCB_EWMH_WM_STATE_ADD
                                                          : XCB_EWMH_WM_STATE_REMOVE,
                                       vert, horz, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
      xcb_flush(c_);
      ok = WaitFor([&] {
        return WmState(xid) == XCB_ICCCM_WM_STATE_NORMAL &&
               (st == SWP_MAXIMIZE ? maximized()
                                   : !HasNetState(xid, vert, XCB_NONE) && !HasNetState(xid, horz, XCB_NONE));
      });
    }
  }
  if (ok && (fl & (SWP_MOVE | SWP_SIZE))) {
    uint16_t mask = 0;
    uint32_t v[4];
    int i = 0;
    if (fl & SWP_MOVE) {
      mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
      v[i++] = uint32_t(int32_t(x));
      v[i++] = uint32_t(int32_t(DesktopSize().cy - y - std::max<LONG>(cy, 1)));
    }
    if (fl & SWP_SIZE) {
      mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
      v[i++] = uint32_t(std::clamp<LONG>(cx, 1, 32767));
      v[i++] = uint32_t(std::clamp<LONG>(cy, 1, 32767));
    }
    xcb_configure_window(c_, xid, mask, v);
  }
  if (ok && (fl & SWP_SHOW)) xcb_map_window(c_, xid);
  if (ok && (fl & SWP_HIDE)) xcb_unmap_window(c_, xid);
  xcb_flush(c_);
  if (ok && (fl & SWP_ACTIVATE)) ok = Activate(xid);
  if (!ok) SetError(Exists(xid) ? PMERR_WM_NO_ANSWER : PMERR_INVALID_HWND);
  return ok;
}

bool X11Driver::QueryPos(HWND hwnd, PSWP pswp) {
  xcb_window_t xid = xcb_window_t(hwnd);
  *pswp = SWP{};
  xcb_generic_error_t* err = nullptr;
  Reply<xcb_get_geometry_reply_t> g;
  g.p = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, xid), &err);
  Reply<xcb_translate_coordinates_reply_t> t;
  if (g) t.p = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, xid, root_, 0, 0), nullptr);
  Reply<xcb_get_window_attributes_reply_t> a;
  if (g) a.p = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, xid), nullptr);
  if (err || !g || !t || !a) {
    free(err);
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  int state = WmState(xid);
  pswp->hwnd = hwnd;
  pswp->cx = g->width;
  pswp->cy = g->height;
  pswp->x = t->dst_x;
  pswp->y = DesktopSize().cy - (t->dst_y + g->height);
  pswp->fl = (a->map_state == XCB_MAP_STATE_VIEWABLE || state == XCB_ICCCM_WM_STATE_ICONIC) ? SWP_SHOW : SWP_HIDE;
  if (state == XCB_ICCCM_WM_STATE_ICONIC) pswp->fl |= SWP_MINIMIZE;
  else if (HasNetState(xid, ewmh_._NET_WM_STATE_MAXIMIZED_VERT, ewmh_._NET_WM_STATE_MAXIMIZED_HORZ))
    pswp->fl |= SWP_MAXIMIZE;
  return true;
}

bool X11Driver::SetFocus(HWND hwnd) {
  xcb_window_t xid = xcb_window_t(hwnd);
  int state = WmState(xid);
  if (state < 0) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  if (state > 0) {
    if (Activate(xid)) return true;
    SetError(Exists(xid) ? PMERR_WM_NO_ANSWER : PMERR_INVALID_HWND);
    return false;
  }
  // A window inside a client takes the keyboard directly.
  xcb_generic_error_t* err =
      xcb_request_check(c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_PARENT, xid, XCB_CURRENT_TIME));
  if (err) {
    free(err);
    SetError(Exists(xid) ? PMERR_INVALID_PARAMETERS : PMERR_INVALID_HWND);
    return false;
  }
  return true;
}

bool X11Driver::SetForeignIcon(HWND hwnd, HPOINTER icon) {
  xcb_window_t xid = xcb_window_t(hwnd);
  if (!Exists(xid)) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  SIZEL size;
  if (icon == 0 || !pmgpi::QueryPointerSize(icon, &size)) return false;
  bool ok = PutIcon(xid, icon);
  xcb_flush(c_);
  return ok;
}

// --- The switch list ---

namespace {

// A connection of the switch list's own. On the driver's connection the event thread is the
// one reading from the server, so every reply another thread waits for is handed to it
// through a lock and a condition (two wake-ups a reply); on a connection that nobody else
// reads, the thread that asks reads its replies itself. Made at the first switch list, to
// the display the driver was opened on, and only ever asked for properties (it selects no
// events, so the server sends it nothing unasked). A process made by fork, or a connection
// that failed, makes a new one; when none can be made the driver's connection serves.
struct ListConnection {
  std::mutex m;  // one list at a time reads on it
  xcb_connection_t* c = nullptr;
  pid_t owner = 0;
};

ListConnection& LC() {
  static auto* lc = new ListConnection();  // lives to the end
  return *lc;
}

// The connection, LC().m held; null when none can be made.
xcb_connection_t* ListConn() {
  ListConnection& lc = LC();
  if (lc.c && (lc.owner != getpid() || xcb_connection_has_error(lc.c))) {
    // A child of fork shares its parent's socket: only forgotten, never shut.
    if (lc.owner == getpid()) xcb_disconnect(lc.c);
    lc.c = nullptr;
  }
  if (!lc.c) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (!c || xcb_connection_has_error(c)) {
      if (c) xcb_disconnect(c);
      return nullptr;
    }
    lc.c = c;
    lc.owner = getpid();
  }
  return lc.c;
}

}  // namespace

bool X11Driver::SwitchList(std::vector<SwitchItem>* out) {
  out->clear();
  int answer;
  {
    std::lock_guard<std::mutex> own(LC().m);
    xcb_connection_t* c = ListConn();
    answer = c ? ReadSwitchList(c, out) : -1;
    if (answer < 0 && c && xcb_connection_has_error(c)) out->clear();
  }
  // The connection failed, or the list was too long for one answer: the driver's own.
  if (answer < 0) answer = ReadSwitchList(c_, out);
  if (answer <= 0) {
    out->clear();
    return false;  // no window manager that keeps the list
  }
  return true;  // our own frames untitled: the layer keeps their titles
}

// The list read on connection c: 1 when read, 0 when no window manager keeps one, -1 when
// c cannot give it (it failed, or the list is longer than one answer carries). Frames of
// ours go into the list untitled.
int X11Driver::ReadSwitchList(xcb_connection_t* c, std::vector<SwitchItem>* out) {
  std::vector<xcb_window_t> wins;
  if (c == c_) {
    xcb_atom_t type;
    uint8_t format;
    std::string bytes;
    if (!Property(root_, ewmh_._NET_CLIENT_LIST, &type, &format, &bytes) ||
        type != XCB_ATOM_WINDOW || format != 32)
      return 0;
    wins.resize(bytes.size() / 4);
    if (!wins.empty()) std::memcpy(wins.data(), bytes.data(), wins.size() * 4);
  } else {
    // The whole list in one answer (65,536 windows).
    Reply<xcb_get_property_reply_t> list;
    list.p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root_, ewmh_._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr);
    if (!list || list->bytes_after != 0) return -1;
    if (list->type != XCB_ATOM_WINDOW || list->format != 32) return 0;
    wins.resize(size_t(xcb_get_property_value_length(list.p)) / 4);
    if (!wins.empty()) std::memcpy(wins.data(), xcb_get_property_value(list.p), wins.size() * 4);
  }
  // Every window's title and process id asked for at once, the answers read afterwards: one
  // wait for the server instead of three a window.
  struct Asked {
    xcb_get_property_cookie_t name, oldName, pid;
  };
  std::vector<Asked> asked(wins.size());
  for (size_t i = 0; i < wins.size(); ++i) {
    if (HandleOf(wins[i]) & 0x80000000u) continue;
    asked[i].name = xcb_get_property(c, 0, wins[i], ewmh_._NET_WM_NAME, a_.UTF8_STRING, 0, 1u << 20);
    asked[i].oldName = xcb_get_property(c, 0, wins[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20);
    asked[i].pid = xcb_get_property(c, 0, wins[i], ewmh_._NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1);
  }
  for (size_t i = 0; i < wins.size(); ++i) {
    SwitchItem item;
    item.hwnd = HandleOf(wins[i]);
    if (item.hwnd & 0x80000000u) {
      // Our own frame: our process; the layer, which keeps its title, adds that.
      item.pid = PID(getpid());
      out->push_back(std::move(item));
      continue;
    }
    Reply<xcb_get_property_reply_t> name, oldName, pid;
    xcb_generic_error_t* e1 = nullptr;
    name.p = xcb_get_property_reply(c, asked[i].name, &e1);
    oldName.p = xcb_get_property_reply(c, asked[i].oldName, nullptr);
    pid.p = xcb_get_property_reply(c, asked[i].pid, nullptr);
    if (e1 || !name) {
      free(e1);
      if (c != c_ && xcb_connection_has_error(c)) return -1;
      continue;  // gone meanwhile
    }
    // A title longer than one answer carries is read whole the slow way.
    bool whole = (name->type == a_.UTF8_STRING && name->format == 8 && name->bytes_after == 0) ||
                 (name->type == XCB_NONE && oldName && oldName->bytes_after == 0);
    if (!whole) {
      if (!Text(item.hwnd, &item.title)) continue;
    } else if (name->type == a_.UTF8_STRING) {
      item.title.assign(static_cast<const char*>(xcb_get_property_value(name.p)),
                        size_t(xcb_get_property_value_length(name.p)));
    } else if (oldName && oldName->format == 8) {
      item.title.assign(static_cast<const char*>(xcb_get_property_value(oldName.p)),
                        size_t(xcb_get_property_value_length(oldName.p)));
    }
    if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 &&
        xcb_get_property_value_length(pid.p) >= 4)
      std::memcpy(&item.pid, xcb_get_property_value(pid.p), 4);
    out->push_back(std::move(item));
  }
  return 1;
}

bool X11Driver::TakesFocus(xcb_window_t xid) {
  xcb_atom_t type;
  uint8_t format;
  std::string bytes;
  // WM_HINTS: flags, then the input field, which counts when flag bit 0 is set.
  if (!Property(xid, XCB_ATOM_WM_HINTS, &type, &format, &bytes) || format != 32 ||
      bytes.size() < 8)
    return true;
  uint32_t hints[2];
  std::memcpy(hints, bytes.data(), 8);
  if (!(hints[0] & 1u) || hints[1] != 0) return true;
  static const char kTakeFocus[] = "WM_TAKE_FOCUS";
  Reply<xcb_intern_atom_reply_t> atom;
  atom.p = xcb_intern_atom_reply(
      c_, xcb_intern_atom(c_, 1, uint16_t(sizeof kTakeFocus - 1), kTakeFocus), nullptr);
  if (!atom || atom->atom == XCB_NONE) return false;
  if (!Property(xid, a_.WM_PROTOCOLS, &type, &format, &bytes) || format != 32) return false;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    xcb_atom_t p;
    std::memcpy(&p, bytes.data() + i, 4);
    if (p == atom->atom) return true;
  }
  return false;
}

bool X11Driver::Raise(xcb_window_t xid) {
  auto place = [this, xid] {
    std::vector<xcb_window_t> stack = Stacking();
    auto it = std::find(stack.begin(), stack.end(), xid);
    return it == stack.end() ? stack.size() : size_t(it - stack.begin());
  };
  size_t before = place();
  if (before == 0 && WmState(xid) == XCB_ICCCM_WM_STATE_NORMAL) return true;
  if (WmState(xid) == XCB_ICCCM_WM_STATE_ICONIC) xcb_map_window(c_, xid);
  // Window managers raise a window they are asked to activate even when it takes no focus;
  // a restack request says the same to those that do not.
  xcb_ewmh_request_change_active_window(&ewmh_, 0, xid, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                        XCB_CURRENT_TIME, XCB_NONE);
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c_, xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(c_);
  return WaitFor([&] {
    size_t now = place();
    return WmState(xid) == XCB_ICCCM_WM_STATE_NORMAL && (now == 0 || now < before);
  });
}

bool X11Driver::SwitchTo(HWND hwnd) {
  xcb_window_t xid = (hwnd & 0x80000000u) ? XidOf(hwnd) : xcb_window_t(hwnd);
  if (!xid || !Exists(xid)) {
    SetError(PMERR_INVALID_HWND);
    return false;
  }
  // A client that takes no focus cannot become the active window: brought to the front, it
  // has been switched to as far as it can be.
  if (TakesFocus(xid) ? Activate(xid) : Raise(xid)) return true;
  SetError(Exists(xid) ? PMERR_WM_NO_ANSWER : PMERR_INVALID_HWND);
  return false;
}

}  // namespace x11
