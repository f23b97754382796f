// The clipboard on the display: the X CLIPBOARD selection.
//
// Reading asks the selection's owner for the text as UTF8_STRING, then STRING, then TEXT,
// and takes large texts in pieces (INCR). Setting hands the text to a small holder program of
// ours (tolvanes-clipholder), which takes the selection and serves it to every program that
// asks until another one takes it over. Because the holder is a process of its own, a text a
// script set stays on the clipboard after the script has ended.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "x11/internal.h"

extern char** environ;

namespace x11 {
namespace {

// How long another program may take to answer a request for the clipboard's text.
constexpr int kClipAnswerMs = 3000;

bool Usable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Writes to a socket: a holder that has gone answers an error, never a SIGPIPE that would end
// the host program.
void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

}  // namespace

std::string HolderPath() {
  static const std::string path = [] {
    const char* name = "tolvanes-clipholder";
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HolderPath), &info) && info.dli_fname) {
      std::string dir(info.dli_fname);
      size_t slash = dir.rfind('/');
      dir = slash == std::string::npos ? "." : dir.substr(0, slash);
      // Beside the library (a build folder), above it, and in the libexec folder of an
      // installed copy (lib/ or lib/<multiarch>/ next to libexec/tolvanes/).
      for (const std::string& d : {dir, dir + "/..", dir + "/../..", dir + "/../libexec/tolvanes",
                                   dir + "/../../libexec/tolvanes"})
        if (Usable(d + "/" + name)) return d + "/" + name;
    }
#ifdef TV_CLIPHOLDER_BUILD
    if (Usable(TV_CLIPHOLDER_BUILD)) return std::string(TV_CLIPHOLDER_BUILD);
#endif
#ifdef TV_CLIPHOLDER_INSTALL
    if (Usable(TV_CLIPHOLDER_INSTALL)) return std::string(TV_CLIPHOLDER_INSTALL);
#endif
    return std::string();
  }();
  return path;
}

void X11Driver::OnClipboardEvent(xcb_generic_event_t* ev) {
  uint8_t type = ev->response_type & 0x7F;
  xcb_window_t w = type == XCB_SELECTION_NOTIFY
                       ? reinterpret_cast<xcb_selection_notify_event_t*>(ev)->requestor
                       : reinterpret_cast<xcb_property_notify_event_t*>(ev)->window;
  if (w != clipWindow_) return;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(ev);
  std::lock_guard<std::mutex> lock(clipEvLock_);
  clipEvents_.emplace_back(p, p + 32);
  clipCv_.notify_all();
}

bool X11Driver::ClipboardText(std::string* text, bool* has) {
  *has = false;
  text->clear();
  std::lock_guard<std::mutex> transfer(clipLock_);
  xcb_get_selection_owner_reply_t* o =
      xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, a_.CLIPBOARD), nullptr);
  xcb_window_t owner = o ? o->owner : XCB_NONE;
  free(o);
  if (owner == XCB_NONE) return true;  // nobody holds a clipboard: no text

  // Waits for the next event the test accepts; false when none came in time.
  auto next = [&](const std::function<bool(const uint8_t*)>& accept, std::vector<uint8_t>* out) {
    std::unique_lock<std::mutex> lock(clipEvLock_);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClipAnswerMs);
    for (;;) {
      for (auto it = clipEvents_.begin(); it != clipEvents_.end(); ++it) {
        if (accept(it->data())) {
          *out = *it;
          clipEvents_.erase(clipEvents_.begin(), it + 1);
          return true;
        }
      }
      clipEvents_.clear();
      if (clipCv_.wait_until(lock, end) == std::cv_status::timeout) return false;
    }
  };
  for (xcb_atom_t target : {a_.UTF8_STRING, xcb_atom_t(XCB_ATOM_STRING), a_.TEXT}) {
    {
      std::lock_guard<std::mutex> lock(clipEvLock_);
      clipEvents_.clear();
    }
    xcb_delete_property(c_, clipWindow_, a_.TV_CLIP);
    xcb_convert_selection(c_, clipWindow_, a_.CLIPBOARD, target, a_.TV_CLIP, XCB_CURRENT_TIME);
    xcb_flush(c_);
    std::vector<uint8_t> ev;
    if (!next([](const uint8_t* e) { return (e[0] & 0x7F) == XCB_SELECTION_NOTIFY; }, &ev))
      return false;  // the owner did not answer
    auto* sn = reinterpret_cast<const xcb_selection_notify_event_t*>(ev.data());
    if (sn->property == XCB_NONE) continue;  // not in this format
    xcb_atom_t type;
    uint8_t format;
    std::string bytes;
    if (!Property(clipWindow_, a_.TV_CLIP, &type, &format, &bytes, true)) return false;
    xcb_flush(c_);
    // Some owners answer every request with what they hold (an image, say), whatever was
    // asked for: only a reply that says it is text is taken as text.
    auto isText = [this](xcb_atom_t t) {
      return t == a_.UTF8_STRING || t == xcb_atom_t(XCB_ATOM_STRING) || t == a_.TEXT;
    };
    if (type == a_.INCR) {
      // The owner sends the text in pieces, each when we have deleted the one before; an
      // empty piece ends it.
      std::string all;
      bool notText = false;
      for (;;) {
        auto isNew = [this](const uint8_t* e) {
          if ((e[0] & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
          auto* pn = reinterpret_cast<const xcb_property_notify_event_t*>(e);
          return pn->atom == a_.TV_CLIP && pn->state == XCB_PROPERTY_NEW_VALUE;
        };
        if (!next(isNew, &ev)) return false;
        std::string piece;
        if (!Property(clipWindow_, a_.TV_CLIP, &type, &format, &piece, true)) return false;
        xcb_flush(c_);
        if (piece.empty()) break;
        if (!isText(type) || format != 8) notText = true;  // still taken to its end
        all += piece;
      }
      if (notText) continue;
      bytes.swap(all);
    } else if (format != 8 || !isText(type)) {
      continue;  // not text
    }
    // Texts end at their first zero byte.
    size_t z = bytes.find('\0');
    if (z != std::string::npos) bytes.resize(z);
    text->swap(bytes);
    *has = true;
    return true;
  }
  return true;
}

bool X11Driver::SetClipboardText(const std::string& text, bool clear) {
  std::string holder = HolderPath();
  if (holder.empty()) return false;
  int in[2], out[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  char arg0[] = "tolvanes-clipholder";
  char argEmpty[] = "--empty";
  char* argv[] = {arg0, clear ? argEmpty : nullptr, nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, holder.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  bool ok = false;
  if (rc == 0) {
    if (!clear) WriteAll(in[1], text.data(), text.size());
    close(in[1]);
    in[1] = -1;
    // The holder answers once it owns the selection (or that it could not take it).
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
    while (true) {
      int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (ms <= 0) break;
      int n = poll(&p, 1, ms);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        ssize_t r = read(out[0], &c, 1);
        if (r < 0 && errno == EINTR) continue;
        ok = r == 1 && c == 'K';
      }
      break;
    }
    // The first holder process leaves at once, its worker carrying on alone.
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  return ok;
}

}  // namespace x11
