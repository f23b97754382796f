// tolvanes-clipholder: keeps a text on the X clipboard after the program that set it ends.
//
//   tolvanes-clipholder < text      takes the CLIPBOARD selection and serves the text
//   tolvanes-clipholder --empty     takes it and serves nothing (an emptied clipboard)
//
// It reads the whole text from standard input, then leaves its parent behind (so the setter
// can reap it at once) and answers 'K' on standard output once it owns the selection, 'F' if
// it could not take it. It serves UTF8_STRING, STRING and TEXT (the bytes unchanged) and
// TARGETS, in pieces (INCR) when a text is larger than one request can carry, and ends when
// another program takes the selection or the display goes away.
#include <fcntl.h>
#include <signal.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {


// A transfer in pieces to one requestor's property.
struct Incr {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  size_t offset;
  bool done;
};

void Answer(int fd, char c) {
  while (write(fd, &c, 1) < 0 && errno == EINTR) {
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  bool empty = argc > 1 && strcmp(argv[1], "--empty") == 0;
  signal(SIGPIPE, SIG_IGN);
  // Nothing of the host program's stays open here but our two pipes.
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    // Kernels before 5.9: the open descriptors as the process lists them.
    if (DIR* d = opendir("/proc/self/fd")) {
      std::vector<int> fds;
      while (dirent* e = readdir(d))
        if (e->d_name[0] >= '0' && e->d_name[0] <= '9') fds.push_back(atoi(e->d_name));
      int own = dirfd(d);
      for (int fd : fds)
        if (fd > 2 && fd != own) close(fd);
      closedir(d);
    }
  }

  std::string text;
  if (!empty) {
    char buf[65536];
    for (;;) {
      ssize_t n = read(0, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, size_t(n));
    }
  }
  // The setter reaps this process at once; the worker carries on in a session of its own.
  pid_t child = fork();
  if (child < 0) {
    Answer(1, 'F');
    return 1;
  }
  if (child > 0) return 0;
  setsid();
  int devnull = open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    dup2(devnull, 0);
    dup2(devnull, 2);
    if (devnull > 2) close(devnull);
  }

  int screenNum = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNum);
  if (xcb_connection_has_error(c)) {
    Answer(1, 'F');
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    Answer(1, 'F');
    return 1;
  }
  xcb_window_t root = it.data->root;
  // The names asked for at once, the answers read afterwards.
  const char* names[] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "TEXT", "INCR", "TIMESTAMP",
                         "TOLVANES_HOLDER_STAMP"};
  xcb_intern_atom_cookie_t cookies[7];
  for (int i = 0; i < 7; ++i) cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i])), names[i]);
  xcb_atom_t atoms[7];
  for (int i = 0; i < 7; ++i) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
    atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
  }
  xcb_atom_t CLIPBOARD = atoms[0], TARGETS = atoms[1], UTF8 = atoms[2], TEXT = atoms[3],
             INCR = atoms[4], TIMESTAMP = atoms[5], STAMP = atoms[6];
  xcb_window_t win = xcb_generate_id(c);
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  // A server time for taking the selection, as the selection rules ask: that of a property
  // change of our own.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, win, STAMP, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(c);
  xcb_timestamp_t stamp = XCB_CURRENT_TIME;
  while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
    bool got = (ev->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
    if (got) stamp = reinterpret_cast<xcb_property_notify_event_t*>(ev)->time;
    free(ev);
    if (got) break;
  }
  xcb_set_selection_owner(c, win, CLIPBOARD, stamp);
  xcb_get_selection_owner_reply_t* o =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, CLIPBOARD), nullptr);
  bool owner = o && o->owner == win;
  free(o);
  Answer(1, owner ? 'K' : 'F');
  if (!owner) return 1;
  dup2(0, 1);

  // Pieces of a quarter of what one request may carry, well below every server's limit.
  size_t maxReq = size_t(xcb_get_maximum_request_length(c)) * 4;
  size_t piece = maxReq / 4 > 65536 ? 65536 : maxReq / 4;
  std::list<Incr> incrs;
  const uint32_t kSelect = XCB_EVENT_MASK_PROPERTY_CHANGE, kNone = 0;

  while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
    uint8_t type = ev->response_type & 0x7F;
    if (type == XCB_SELECTION_CLEAR) {
      free(ev);
      break;  // another program holds the clipboard now
    }
    if (type == XCB_SELECTION_REQUEST) {
      auto* r = reinterpret_cast<xcb_selection_request_event_t*>(ev);
      xcb_atom_t prop = r->property == XCB_NONE ? r->target : r->property;
      bool ok = true;
      if (r->selection != CLIPBOARD) {
        ok = false;
      } else if (r->target == TARGETS) {
        xcb_atom_t targets[] = {TARGETS, TIMESTAMP, UTF8, XCB_ATOM_STRING, TEXT};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, prop, XCB_ATOM_ATOM, 32,
                            empty ? 2 : 5, targets);
      } else if (r->target == TIMESTAMP) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, prop, XCB_ATOM_INTEGER, 32, 1,
                            &stamp);
      } else if (!empty && (r->target == UTF8 || r->target == XCB_ATOM_STRING || r->target == TEXT)) {
        xcb_atom_t as = r->target == XCB_ATOM_STRING ? xcb_atom_t(XCB_ATOM_STRING) : UTF8;
        if (text.size() <= piece) {
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, prop, as, 8,
                              uint32_t(text.size()), text.data());
        } else {
          // Too large for one request: announce the size, then send a piece each time the
          // requestor deletes the property.
          xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &kSelect);
          uint32_t size = text.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(text.size());
          xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, prop, INCR, 32, 1, &size);
          incrs.push_back(Incr{r->requestor, prop, as, 0, false});
        }
      } else {
        ok = false;
      }
      xcb_selection_notify_event_t n{};
      n.response_type = XCB_SELECTION_NOTIFY;
      n.time = r->time;
      n.requestor = r->requestor;
      n.selection = r->selection;
      n.target = r->target;
      n.property = ok ? prop : XCB_NONE;
      xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
      xcb_flush(c);
    } else if (type == XCB_PROPERTY_NOTIFY) {
      auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
      if (p->state == XCB_PROPERTY_DELETE) {
        for (auto i = incrs.begin(); i != incrs.end(); ++i) {
          if (i->requestor != p->window || i->property != p->atom) continue;
          if (i->done) {
            // The empty piece has been taken: the transfer is over.
            xcb_change_window_attributes(c, i->requestor, XCB_CW_EVENT_MASK, &kNone);
            incrs.erase(i);
          } else {
            size_t n = text.size() - i->offset < piece ? text.size() - i->offset : piece;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, i->requestor, i->property, i->type, 8,
                                uint32_t(n), text.data() + i->offset);
            i->offset += n;
            if (n == 0) i->done = true;
          }
          xcb_flush(c);
          break;
        }
      }
    }
    free(ev);
  }
  xcb_disconnect(c);
  return 0;
}
