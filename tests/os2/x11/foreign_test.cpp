// The X11 driver against an X server of the test's own (Xvfb on a display it picks with
// -displayfd, no window manager): our frame as an X window, and other programs' windows
// whose properties are missing, of the wrong type or format, or huge, read without a crash
// and without reading past what the server sent. Skipped when Xvfb cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "os2desk.h"
#include "os2win.h"

namespace {

pid_t g_server = -1;
std::string g_display;

// Starts Xvfb once for the whole program; its display number comes back on a pipe.
bool StartServer() {
  static bool tried = false, ok = false;
  if (tried) return ok;
  tried = true;
  int fds[2];
  if (pipe(fds) != 0) return false;
  g_server = fork();
  if (g_server == 0) {
    dup2(fds[1], 3);
    int null = open("/dev/null", 1);
    if (null >= 0) dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp",
           (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buf[32] = {0};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  if (n <= 0) return false;
  g_display = ":" + std::string(buf, strcspn(buf, "\n"));
  setenv("DISPLAY", g_display.c_str(), 1);
  ok = true;
  return ok;
}

class Environment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (g_server > 0) {
      kill(g_server, SIGTERM);
      waitpid(g_server, nullptr, 0);
    }
  }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new Environment);

class Foreign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StartServer()) GTEST_SKIP() << "Xvfb could not start: no X server to test against";
    c = xcb_connect(g_display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    WinThreadQueueSetup();
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
  }
  xcb_window_t Make() {
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, w);
    xcb_aux_sync();
    return w;
  }
  void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
  xcb_atom_t Atom(const char* n) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(n)), n), nullptr);
    xcb_atom_t a = r->atom;
    free(r);
    return a;
  }
  void Set(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint8_t format, const void* data,
           uint32_t units) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, format, units, data);
    xcb_aux_sync();
  }
  std::string Text(HWND h) {
    LONG n = WinQueryWindowTextLength(h);
    std::string t(size_t(n) + 1, '\0');
    LONG got = WinQueryWindowText(h, n + 1, t.data());
    t.resize(size_t(got));
    return t;
  }
  std::string Class(HWND h) {
    char buf[256];
    LONG n = WinQueryClassName(h, sizeof buf, buf);
    return std::string(buf, size_t(n > 0 ? n : 0));
  }
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
};

TEST_F(Foreign, PropertiesOfAnyShapeReadSafely) {
  xcb_window_t w = Make();
  HWND h = w;
  xcb_atom_t utf8 = Atom("UTF8_STRING"), netName = Atom("_NET_WM_NAME");
  const uint32_t junk32[] = {0xFFFFFFFFu, 0, 7};
  std::string huge(300000, 'h');
  huge[1000] = '\0';  // a zero inside a title
  struct {
    const char* what;
    xcb_atom_t prop, type;
    uint8_t format;
    const void* data;
    uint32_t units;
    std::string text, cls;
  } const cases[] = {
      {"nothing set", XCB_NONE, 0, 0, nullptr, 0, "", ""},
      {"WM_NAME in latin-1", XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, "caf\xe9", 4, "caf\xe9", ""},
      {"_NET_WM_NAME of 32-bit items", netName, XCB_ATOM_CARDINAL, 32, junk32, 3, "caf\xe9", ""},
      {"_NET_WM_NAME, UTF-8", netName, utf8, 8, "\xe4\xb8\xad", 3, "\xe4\xb8\xad", ""},
      {"WM_CLASS without zeros", XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, "solo", 4, "\xe4\xb8\xad", "solo"},
      {"WM_CLASS with an empty class", XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, "inst\0", 5, "\xe4\xb8\xad", ""},
      {"WM_CLASS of 16-bit items", XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 16, junk32, 3, "\xe4\xb8\xad", ""},
      {"a title of 300000 bytes", netName, utf8, 8, huge.data(), uint32_t(huge.size()), huge, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.prop) Set(w, k.prop, k.type, k.format, k.data, k.units);
    EXPECT_TRUE(WinIsWindow(0, h));
    std::string want = k.text.substr(0, k.text.find('\0')), got = Text(h);
    EXPECT_TRUE(got == want) << got.size() << " bytes read, " << want.size() << " expected";
    EXPECT_EQ(Class(h), k.cls);
    EXPECT_EQ(WinQueryWindow(h, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(WinQueryWindow(h, QW_OWNER), 0u);
  }
  // WM_TRANSIENT_FOR naming nothing, or too short: no owner.
  const uint32_t bogus = 0x1FFFFFF;
  Set(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &bogus, 1);
  EXPECT_EQ(WinQueryWindow(h, QW_OWNER), 0u);
  Set(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 8, "ab", 2);
  EXPECT_EQ(WinQueryWindow(h, QW_OWNER), 0u);
  // No window manager manages it: the frame actions fail without claiming success.
  WinGetLastError(0);
  EXPECT_FALSE(WinSetWindowPos(h, 0, 0, 0, 0, 0, SWP_MINIMIZE));
  EXPECT_NE(WinGetLastError(0), ERRORID(PMERR_INVALID_HWND));
  // Gone: every query answers the invalid handle.
  xcb_destroy_window(c, w);
  xcb_aux_sync();
  WinGetLastError(0);
  EXPECT_FALSE(WinIsWindow(0, h));
  EXPECT_EQ(Class(h), "");
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_HWND));
  EXPECT_EQ(WinQueryWindow(h, QW_PARENT), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_HWND));
  EXPECT_FALSE(WinSetWindowPos(h, 0, 0, 0, 0, 0, SWP_MAXIMIZE));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_HWND));
  EXPECT_EQ(Text(h), "");
}

TEST_F(Foreign, AJunkClientListOnTheRootIsNoList) {
  // No window manager: a client list someone wrote by hand, in every wrong shape.
  xcb_atom_t list = Atom("_NET_CLIENT_LIST");
  xcb_window_t w = Make();
  struct {
    const char* what;
    xcb_atom_t type;
    uint8_t format;
    std::vector<uint32_t> data;
    size_t others;  // entries besides our own frames
  } const cases[] = {
      {"bytes instead of windows", XCB_ATOM_STRING, 8, {0x41414141, 0x42}, 0},
      {"windows that do not exist and one that does", XCB_ATOM_WINDOW, 32, {0x1FFFFF0, w, 0}, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Set(root, list, k.type, k.format, k.data.data(),
        uint32_t(k.format == 8 ? k.data.size() * 4 - 1 : k.data.size()));
    ULONG need = WinQuerySwitchList(0, nullptr, 0);
    std::vector<char> buf(need);
    WinQuerySwitchList(0, reinterpret_cast<PSWBLOCK>(buf.data()), need);
    auto* b = reinterpret_cast<PSWBLOCK>(buf.data());
    size_t others = 0;
    for (ULONG i = 0; i < b->cswentry; ++i) others += (b->aswentry[i].swctl.hwnd & 0x80000000u) == 0;
    EXPECT_EQ(others, k.others);
  }
  xcb_delete_property(c, root, list);
  xcb_destroy_window(c, w);
  xcb_aux_sync();
}

TEST_F(Foreign, OurFrameIsAnXWindowWithItsTitle) {
  ULONG flags = FCF_TITLEBAR;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Tolvanes \xe2\x9c\x93",
                                  0, 0, 0, nullptr);
  ASSERT_NE(frame, 0u);
  // Our windows keep their own handles; the display holds a window named as the frame.
  EXPECT_GE(frame, 0x80000000u);
  xcb_atom_t netName = Atom("_NET_WM_NAME");
  bool found = false;
  // The driver maps the window from its own thread: wait for it by a time bound a busy
  // machine cannot outrun, not by a count of tries.
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!found && std::chrono::steady_clock::now() < until) {
    auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    ASSERT_NE(t, nullptr);
    xcb_window_t* kids = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t) && !found; ++i) {
      auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], netName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
      if (p) found = std::string(static_cast<char*>(xcb_get_property_value(p)),
                                 size_t(xcb_get_property_value_length(p))) == "Tolvanes \xe2\x9c\x93";
      free(p);
    }
    free(t);
    if (!found) usleep(20000);
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(WinDestroyWindow(frame));
}

// The driver hands a press in its X window up as a desktop point, and the layer's rules send
// it to the window under it in that window's own coordinates (X counts rows from the top,
// the layer from the bottom), and the release to the same window.
std::vector<std::pair<ULONG, MPARAM>> g_clicks;
MRESULT EXPENTRY ClickProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP) g_clicks.emplace_back(msg, mp1);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Foreign, APressInOurXWindowReachesTheWindowUnderIt) {
  WinRegisterClass(0, "TvX11Click", ClickProc, 0, 0);
  HWND frame = WinCreateWindow(HWND_DESKTOP, "TvX11Click", "Tolvanes click", WS_VISIBLE, 100, 50,
                               200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(frame, 0u);
  HWND child = WinCreateWindow(frame, "TvX11Click", "", WS_VISIBLE, 10, 10, 50, 40, frame,
                               HWND_TOP, 2, nullptr, nullptr);
  ASSERT_NE(child, 0u);
  xcb_atom_t netName = Atom("_NET_WM_NAME");
  xcb_window_t xid = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!xid && std::chrono::steady_clock::now() < until) {
    auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    ASSERT_NE(t, nullptr);
    xcb_window_t* kids = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t) && !xid; ++i) {
      auto* p = xcb_get_property_reply(
          c, xcb_get_property(c, 0, kids[i], netName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
      if (p && std::string(static_cast<char*>(xcb_get_property_value(p)),
                           size_t(xcb_get_property_value_length(p))) == "Tolvanes click")
        xid = kids[i];
      free(p);
    }
    free(t);
    if (!xid) usleep(20000);
  }
  ASSERT_NE(xid, 0u);
  // At (15, 17) of the frame from its lower left corner: (5, 7) of the child.
  for (uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
    xcb_button_press_event_t ev{};
    ev.response_type = type;
    ev.detail = 1;
    ev.root = root;
    ev.event = xid;
    ev.event_x = 15;
    ev.event_y = int16_t(100 - 1 - 17);
    ev.same_screen = 1;
    ev.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
    xcb_send_event(c, 0, xid, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                   reinterpret_cast<const char*>(&ev));
  }
  xcb_aux_sync();
  g_clicks.clear();
  QMSG q;
  until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (g_clicks.size() < 2 && std::chrono::steady_clock::now() < until) {
    if (WinPeekMsg(0, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &q);
    else usleep(5000);
  }
  ASSERT_EQ(g_clicks.size(), 2u);
  EXPECT_EQ(g_clicks[0].first, ULONG(WM_BUTTON1DOWN));
  EXPECT_EQ(g_clicks[1].first, ULONG(WM_BUTTON1UP));
  for (const auto& click : g_clicks) {
    EXPECT_EQ(SHORT1FROMMP(click.second), 5);
    EXPECT_EQ(SHORT2FROMMP(click.second), 7);
  }
  EXPECT_TRUE(WinDestroyWindow(frame));
}

}  // namespace
