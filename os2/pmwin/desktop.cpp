// The switch list and the clipboard: the display's when there is one, else the layer's own.
//
// Without a display the switch list is the process's frames, and the clipboard is a file in a
// folder of the user's own ($XDG_RUNTIME_DIR/tolvanes, else /tmp/tolvanes-<uid>, mode 0700,
// refused when it is a link or someone else's), replaced whole by a rename so a reader never
// sees half a text, and kept when the process that set it ends. WinOpenClipbrd takes a lock
// on a file beside it, so the package's users in every process take turns, with a display
// too.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "os2desk.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

// --- Switch list ---

// The frames of this process, the topmost first, with their titles; with `shownOnly` only
// those shown.
// The frames are listed under the tree's lock and their titles read after it, through the windows'
// procedures (a title is what a frame answers). A title that grew between asking its length and
// reading it is read again, so a title is never cut short.
std::vector<SwitchItem> OwnFrames(bool shownOnly) {
  std::vector<SwitchItem> items;
  std::vector<HWND> frames;
  {
    std::lock_guard<std::mutex> lock(TreeLock());
    Window* d = LookupLocked(HWND_DESKTOP);
    if (d)
      for (HWND h : d->children)
        if (Window* w = LookupLocked(h); w && IsFrameLocked(*w)) frames.push_back(h);
  }
  for (HWND h : frames) {
    if (shownOnly && !WinIsWindowVisible(h)) continue;
    SwitchItem item;
    item.hwnd = h;
    item.pid = PID(getpid());
    for (;;) {
      LONG n = WinQueryWindowTextLength(h);
      std::string t(size_t(n > 0 ? n : 0) + 1, '\0');
      LONG got = WinQueryWindowText(h, LONG(t.size()), t.data());
      if (got < LONG(t.size()) - 1 || WinQueryWindowTextLength(h) <= n) {
        t.resize(size_t(got > 0 ? got : 0));
        item.title = t;
        break;
      }
    }
    if (WinIsWindow(0, h)) items.push_back(std::move(item));
  }
  return items;
}

std::vector<SwitchItem> ReadSwitchList() {
  std::vector<SwitchItem> items;
  if (!Driver().SwitchList(&items)) return OwnFrames(false);
  // The display lists our frames untitled: their titles are the layer's, read here with no
  // lock of the driver held (a frame's thread may be the one asking for the list).
  std::vector<SwitchItem> own = OwnFrames(false);
  for (SwitchItem& i : items) {
    if (!(i.hwnd & 0x80000000u)) continue;
    for (const SwitchItem& o : own)
      if (o.hwnd == i.hwnd) i.title = o.title;
  }
  // The window manager lists a frame only some time after it has been shown: until then a
  // frame of ours is named all the same, after the others, so a script finds the dialog it
  // has just opened.
  for (SwitchItem& o : own) {
    if (!WinIsWindowVisible(o.hwnd)) continue;
    bool listed = false;
    for (const SwitchItem& i : items) listed = listed || i.hwnd == o.hwnd;
    if (!listed) items.push_back(std::move(o));
  }
  return items;
}

// --- Clipboard ---

// The user's clipboard folder, made when missing; "" when it cannot be trusted.
// XDG_RUNTIME_DIR is the user's own by design; the fallback in /tmp is anyone's to make first, so a
// folder that is not ours, or that others may enter, is refused rather than used (someone else
// could read or replace the clipboard there).
std::string ClipFolder() {
  std::string dir;
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') dir = std::string(xdg) + "/tolvanes";
  else dir = "/tmp/tolvanes-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0)
    return "";
  return dir;
}

// The clipboard is held by one thread at a time, as the old platform had it: the open takes this
// process's turn (threads wait on the condition variable) and then the user's (an exclusive flock
// on a file beside the clipboard, which the kernel drops with a process that dies holding it). A
// thread may open it again while it holds it; the count says when the last close lets go.
struct ClipState {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id holder;
  int depth = 0;
  int lockFd = -1;
};

ClipState& CS() {
  static ClipState* s = new ClipState;
  return *s;
}

// The text WinQueryClipbrdData answered this thread, kept until it closes the clipboard.
// Kept as separate strings, so an earlier answer stays where it is when a later query adds one.
thread_local std::vector<std::unique_ptr<std::string>> t_queried;

bool HoldsClipboard() {
  ClipState& s = CS();
  std::lock_guard<std::mutex> lock(s.m);
  return s.depth > 0 && s.holder == std::this_thread::get_id();
}

bool ReadFileText(const std::string& path, std::string* text, bool* has) {
  *has = false;
  text->clear();
  // Only a regular file of the user's is the clipboard. The open never waits, so a FIFO put
  // in its place cannot hold the caller in open where no signal reaches it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, size_t(n));
  }
  close(fd);
  *has = true;
  return true;
}

// The temporary name is the process's and the thread's own, so two writers never write into one
// file; the rename replaces the old text in one step.
bool WriteFileText(const std::string& dir, const std::string* text) {
  std::string path = dir + "/clipboard";
  if (!text) return unlink(path.c_str()) == 0 || errno == ENOENT;
  std::string tmp = path + ".new." + std::to_string(getpid()) + "." +
                    std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const char* p = text->data();
  size_t left = text->size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace
}  // namespace pmwin

using namespace pmwin;

// The answer is always the size the whole list needs, so a caller with a short buffer learns how
// much to give; what is filled in is only whole entries, each with its whole title, and the count
// says how many.
ULONG WinQuerySwitchList(HAB, PSWBLOCK pswblk, ULONG cbBuf) {
  return base::GuardedOr<ULONG>(0, [&]() -> ULONG {
    std::vector<SwitchItem> items = ReadSwitchList();
    const size_t head = offsetof(SWBLOCK, aswentry);
    size_t need = head + items.size() * sizeof(SWENTRY);
    for (auto& i : items) need += i.title.size() + 1;
    if (pswblk && cbBuf >= head) {
      // Whole entries that fit, with their titles behind all the entries that fit.
      size_t fit = 0, titles = 0;
      for (size_t k = 0; k < items.size(); ++k) {
        size_t total = head + (k + 1) * sizeof(SWENTRY) + titles + items[k].title.size() + 1;
        if (total > cbBuf) break;
        titles += items[k].title.size() + 1;
        fit = k + 1;
      }
      char* base = reinterpret_cast<char*>(pswblk);
      char* text = base + head + fit * sizeof(SWENTRY);
      for (size_t k = 0; k < fit; ++k) {
        SWENTRY e{};
        e.hswitch = items[k].hwnd;
        e.swctl.hwnd = items[k].hwnd;
        e.swctl.idProcess = items[k].pid;
        e.swctl.uchVisibility = 1;
        e.swctl.cchSwtitle = ULONG(items[k].title.size());
        std::memcpy(text, items[k].title.data(), items[k].title.size());
        text[items[k].title.size()] = 0;
        e.swctl.pszSwtitle = text;
        text += items[k].title.size() + 1;
        std::memcpy(base + head + k * sizeof(SWENTRY), &e, sizeof e);
      }
      pswblk->cswentry = ULONG(fit);
    } else if (pswblk && cbBuf >= sizeof(ULONG)) {
      pswblk->cswentry = 0;
    }
    return ULONG(need);
  });
}

ULONG WinSwitchToProgram(HSWITCH hswitch) {
  return base::GuardedOr<ULONG>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> ULONG {
    HWND hwnd = HWND(hswitch);
    if (hwnd & 0x80000000u) {
      // Our own frame: brought back in the layer, then on the display.
      if (!WinIsWindow(0, hwnd)) {
        SetError(PMERR_INVALID_HWND);
        return PMERR_INVALID_HWND;
      }
      SWP swp;
      if (WinQueryWindowPos(hwnd, &swp) && (swp.fl & SWP_MINIMIZE))
        WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
      WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
      WinSetActiveWindow(HWND_DESKTOP, hwnd);
      if (Driver().Foreign() && !Driver().SwitchTo(hwnd)) return PMERR_WM_NO_ANSWER;
      return 0;
    }
    if (!Driver().Foreign()) {
      SetError(PMERR_INVALID_HWND);
      return PMERR_INVALID_HWND;
    }
    if (Driver().SwitchTo(hwnd)) return 0;
    return PMERR_WM_NO_ANSWER;
  });
}

// Ten seconds, then FALSE: a process that keeps the clipboard open (hung, or stopped in a debugger)
// must not hold every other user of it for ever. The file lock is tried without blocking and again
// every 5 ms, since a blocking flock could not be given up at the deadline.
BOOL WinOpenClipbrd(HAB) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    ClipState& s = CS();
    std::unique_lock<std::mutex> lock(s.m);
    auto me = std::this_thread::get_id();
    if (s.depth > 0 && s.holder == me) {
      ++s.depth;
      return TRUE;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Other threads of this process first, then other processes.
    while (s.depth > 0) {
      if (s.cv.wait_until(lock, end) == std::cv_status::timeout && s.depth > 0) return FALSE;
    }
    std::string dir = ClipFolder();
    if (dir.empty()) return FALSE;
    int fd = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return FALSE;
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        close(fd);
        return FALSE;
      }
      if (std::chrono::steady_clock::now() >= end) {
        close(fd);
        return FALSE;
      }
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lock.lock();
      if (s.depth > 0) {  // another thread got in meanwhile through the same wait
        close(fd);
        return WinOpenClipbrd(0);
      }
    }
    s.holder = me;
    s.depth = 1;
    s.lockFd = fd;
    return TRUE;
  });
}

BOOL WinCloseClipbrd(HAB) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    ClipState& s = CS();
    std::lock_guard<std::mutex> lock(s.m);
    if (s.depth == 0 || s.holder != std::this_thread::get_id()) return FALSE;
    if (--s.depth == 0) {
      t_queried.clear();
      if (s.lockFd >= 0) close(s.lockFd);  // drops the lock
      s.lockFd = -1;
      s.holder = std::thread::id();
      s.cv.notify_all();
    }
    return TRUE;
  });
}

BOOL WinEmptyClipbrd(HAB) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!HoldsClipboard()) return FALSE;
    if (Driver().HasClipboard()) return Driver().SetClipboardText(std::string(), true) ? TRUE : FALSE;
    std::string dir = ClipFolder();
    return !dir.empty() && WriteFileText(dir, nullptr) ? TRUE : FALSE;
  });
}

BOOL WinSetClipbrdData(HAB, ULONG ulData, ULONG fmt, ULONG rgfFmtInfo) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!HoldsClipboard() || fmt != CF_TEXT || !(rgfFmtInfo & CFI_POINTER) || ulData == 0) return FALSE;
    std::string text(reinterpret_cast<const char*>(ulData));
    if (Driver().HasClipboard()) return Driver().SetClipboardText(text, false) ? TRUE : FALSE;
    std::string dir = ClipFolder();
    return !dir.empty() && WriteFileText(dir, &text) ? TRUE : FALSE;
  });
}

// The answer is a pointer the caller reads until it closes the clipboard, as the old platform's
// callers expect; the text is cut at its first zero, the end a CF_TEXT reader sees.
ULONG WinQueryClipbrdData(HAB, ULONG fmt) {
  return base::GuardedOr<ULONG>(0, [&]() -> ULONG {
    if (!HoldsClipboard() || fmt != CF_TEXT) return 0;
    std::string text;
    bool has = false;
    bool read;
    if (Driver().HasClipboard()) {
      read = Driver().ClipboardText(&text, &has);
    } else {
      std::string dir = ClipFolder();
      read = !dir.empty() && ReadFileText(dir + "/clipboard", &text, &has);
    }
    if (!read) {
      // Not the same as no text: a caller about to replace the text must not take it as empty.
      SetError(PMERR_CLIPBOARD_UNREADABLE);
      return 0;
    }
    if (!has) return 0;
    size_t z = text.find('\0');
    if (z != std::string::npos) text.resize(z);
    t_queried.push_back(std::make_unique<std::string>(std::move(text)));
    return reinterpret_cast<ULONG>(t_queried.back()->c_str());
  });
}
