// The floor for the switch list and switching: plain xcb from C++ doing what RxQuerySwitchList
// and RxSwitchTo do on a display (the client list, each title and process id; activating a
// window and waiting until the window manager reports it active). Run by bench/desktop.sh
// with DISPLAY set; prints microseconds per list and per switch.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* n) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(n)), n), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  free(r);
  return a;
}

std::string Prop(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
  std::string s;
  if (r) s.assign(static_cast<char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
  free(r);
  return s;
}

double Us(std::chrono::steady_clock::duration d, int n) {
  return std::chrono::duration<double, std::micro>(d).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("DISPLAY")) {
    std::puts("no DISPLAY: nothing to measure");
    return 0;
  }
  int n = argc > 1 ? atoi(argv[1]) : 200;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_atom_t list = Atom(c, "_NET_CLIENT_LIST"), name = Atom(c, "_NET_WM_NAME"),
             pid = Atom(c, "_NET_WM_PID"), active = Atom(c, "_NET_ACTIVE_WINDOW");
  size_t entries = 0;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<xcb_window_t> wins;
  for (int i = 0; i < n; ++i) {
    std::string l = Prop(c, root, list);
    wins.assign(reinterpret_cast<const xcb_window_t*>(l.data()),
                reinterpret_cast<const xcb_window_t*>(l.data()) + l.size() / 4);
    // All the questions first, then the answers: one wait for the server.
    std::vector<xcb_get_property_cookie_t> ck;
    for (xcb_window_t w : wins) {
      ck.push_back(xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16));
      ck.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16));
      ck.push_back(xcb_get_property(c, 0, w, pid, XCB_ATOM_CARDINAL, 0, 1));
    }
    for (auto& k : ck) {
      auto* r = xcb_get_property_reply(c, k, nullptr);
      if (r) entries += size_t(xcb_get_property_value_length(r)) + 1;
      free(r);
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  std::printf("list %.1f us (%zu windows)\n", Us(t1 - t0, n), wins.size());
  int switches = n / 4 > 0 ? n / 4 : 1;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < switches && wins.size() >= 2; ++i) {
    xcb_window_t w = wins[size_t(i) % 2];
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = active;
    ev.data.data32[0] = 2;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    for (;;) {
      std::string a = Prop(c, root, active);
      if (a.size() >= 4 && std::memcmp(a.data(), &w, 4) == 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  t1 = std::chrono::steady_clock::now();
  std::printf("switch %.1f us\n", Us(t1 - t0, switches));
  xcb_disconnect(c);
  return entries == 0;
}
