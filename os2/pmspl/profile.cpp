// The user profile: an INI file read and written with GKeyFile.
//
// Every write is a read-modify-write of the whole file under an exclusive lock on a lock
// file beside it, and the new content replaces the old with a rename, so two writers in
// different processes never lose each other's keys and a reader never sees half a file. A
// file that does not parse is moved aside (profile.ini.damaged-<time>) before a new one is
// written, so nothing a user had is lost silently. The profile says where print jobs go, so
// its folder must be the user's own: one that is someone else's, or that others may write,
// is not read (the profile reads as empty) and not written.
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "base/errors.h"
#include "base/syscalls.h"
#include "os2err.h"
#include "os2spl.h"
#include "os2thread.h"
#include "pmspl/spooler.h"

namespace os2 {

namespace {

// Where the last damaged profile was put aside, so the package can tell the user
// (PrfTvRecoveredProfile).
std::mutex g_recovered_mutex;
std::string g_recovered;

// The XDG place for a user's settings, as every desktop program keeps them.
std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tolvanes";
  std::string home = pmspl::HomeFolder();
  return home.empty() ? std::string() : home + "/.config/tolvanes";
}

// Whether the profile's folder is the user's own (made first when `make`).
bool OwnFolder(const std::string& profile, bool make) {
  if (profile.empty() || profile[0] != '/') return false;
  int fd = pmspl::OpenOwnFolder(profile.substr(0, profile.rfind('/')), make);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Loads the profile, or an empty one when its folder is not the user's own.
GKeyFile* LoadOwn(const std::string& path, bool* damaged);

// GKeyFile refuses group and key names with these; such a name cannot be kept.
bool Storable(const char* name, bool group) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    if (*p == '\n' || *p == '\r') return false;
    if (group && (*p == '[' || *p == ']')) return false;
    if (!group && (*p == '=' || *p == '[' || *p == ']')) return false;
  }
  return !(!group && (std::isspace((unsigned char)name[0]) ||
                      std::isspace((unsigned char)name[std::strlen(name) - 1])));
}

// Loads the profile. *damaged when the file is there but does not parse.
// A file that is not there is an empty profile, not a damaged one; comments are kept, so a profile
// the user edited by hand keeps its notes through our writes.
GKeyFile* Load(const std::string& path, bool* damaged) {
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  *damaged = false;
  if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
    *damaged = !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    g_error_free(error);
    g_key_file_free(file);
    file = g_key_file_new();
  }
  return file;
}

// The lock every writer takes; readers need none, since the file is replaced whole. Another
// process may keep it for long (a stopped one, for ever): the wait looks for it in short
// steps, so that a thread being killed or a program being halted stops waiting, and the
// write then fails.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    fd_ = base::RobustOpen((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd_ < 0) return;
    for (ULONG step = 1;; step = step < 16 ? step * 2 : step) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      // A file system without locks: written without one, as it always was.
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (DosSleep(step) == ERROR_INTERRUPT) break;
    }
    close(fd_);
    fd_ = -1;
  }
  ~WriteLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// glib's objects freed when they go out of scope, so that running out of memory in our own
// code between their making and their freeing leaks nothing.
struct GlibFree {
  void operator()(gchar* p) const { g_free(p); }
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
using GlibText = std::unique_ptr<gchar, GlibFree>;
using KeyFile = std::unique_ptr<GKeyFile, GlibFree>;

// Synced before the rename, so a crash leaves the old profile or the new one, never an empty file
// under the profile's name. The temporary name is fixed: only the holder of the write lock writes
// it.
bool Save(GKeyFile* file, const std::string& path) {
  gsize size = 0;
  gchar* data = g_key_file_to_data(file, &size, nullptr);
  if (!data) return false;
  GlibText owned(data);  // freed however this ends (a name that cannot be built throws)
  std::string temp = path + ".new";
  int fd = base::RobustOpen(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  bool ok = fd >= 0;
  for (gsize done = 0; ok && done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += gsize(n);
  }
  if (fd >= 0) {
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

namespace {

GKeyFile* LoadOwn(const std::string& path, bool* damaged) {
  *damaged = false;
  if (!OwnFolder(path, false)) return g_key_file_new();
  return Load(path, damaged);
}

// Keeps a damaged profile under a name of its own (profile.ini.damaged-<time>, then -2, -3
// ...), never over an earlier one. "" when it could not be kept.
// A hard link, not a copy or a rename: the damaged bytes are kept exactly, and the profile's own
// name stays until the new file replaces it.
std::string KeepAside(const std::string& path) {
  std::string base = path + ".damaged-" + std::to_string(long(std::time(nullptr)));
  for (int n = 1; n < 10000; ++n) {
    std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (link(path.c_str(), aside.c_str()) == 0) return aside;
    if (errno != EEXIST) return "";
  }
  return "";
}

}  // namespace

std::string ProfilePath() {
  std::string folder = ConfigFolder();
  return folder.empty() ? std::string() : folder + "/profile.ini";
}

std::string PrfTvRecoveredProfile() {
  std::lock_guard<std::mutex> lock(g_recovered_mutex);
  return g_recovered;
}

}  // namespace os2

// A name the file cannot hold can never have been written, so it reads as missing (the default)
// rather than failing. The answer counts the terminating zero, as the old callers expect.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                            PVOID pBuffer, ULONG cchBufferMax) {
  return base::GuardedOr(ULONG(0), [&]() -> ULONG {
    if (hini != HINI_PROFILE && hini != HINI_USERPROFILE) return 0;
    std::string value;
    bool found = false;
    if (os2::Storable(pszApp, true) && os2::Storable(pszKey, false)) {
      bool damaged;
      os2::KeyFile file(os2::LoadOwn(os2::ProfilePath(), &damaged));
      os2::GlibText v(g_key_file_get_string(file.get(), pszApp, pszKey, nullptr));
      if (v) {
        value = v.get();
        found = true;
      }
    }
    if (!found) {
      if (!pszDefault) return 0;
      value = pszDefault;
    }
    if (!pBuffer || cchBufferMax == 0) return 0;
    size_t n = std::min<size_t>(value.size(), cchBufferMax - 1);
    std::memcpy(pBuffer, value.data(), n);
    static_cast<char*>(pBuffer)[n] = '\0';
    return ULONG(n + 1);
  });
}

BOOL32 PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
  return base::GuardedOr(BOOL32(FALSE), [&]() -> BOOL32 {
    if (hini != HINI_PROFILE && hini != HINI_USERPROFILE) return FALSE;
    if (!os2::Storable(pszApp, true) || (pszKey && !os2::Storable(pszKey, false))) return FALSE;
    if (pszData && std::strchr(pszData, '\n')) {
      // GKeyFile escapes line ends itself; nothing to refuse.
    }
    std::string path = os2::ProfilePath();
    if (!os2::OwnFolder(path, true)) return FALSE;
    os2::WriteLock lock(path);
    if (!lock.ok()) return FALSE;
    bool damaged;
    os2::KeyFile owned(os2::Load(path, &damaged));
    GKeyFile* file = owned.get();
    if (damaged) {
      std::string aside = os2::KeepAside(path);
      if (aside.empty()) return FALSE;  // never write over a file we could not keep
      std::lock_guard<std::mutex> l(os2::g_recovered_mutex);
      os2::g_recovered = aside;
    }
    if (!pszKey) g_key_file_remove_group(file, pszApp, nullptr);
    else if (!pszData) g_key_file_remove_key(file, pszApp, pszKey, nullptr);
    else g_key_file_set_string(file, pszApp, pszKey, pszData);
    return os2::Save(file, path) ? TRUE : FALSE;
  });
}

// Keys in the file's order, which is the order of the queues the user wrote.
std::vector<std::pair<std::string, std::string>> pmspl::ProfileSection(const char* app) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!os2::Storable(app, true)) return out;
  bool damaged;
  GKeyFile* file = os2::LoadOwn(os2::ProfilePath(), &damaged);
  gsize n = 0;
  gchar** keys = g_key_file_get_keys(file, app, &n, nullptr);
  for (gsize i = 0; keys && i < n; ++i) {
    gchar* v = g_key_file_get_string(file, app, keys[i], nullptr);
    out.emplace_back(keys[i], v ? v : "");
    g_free(v);
  }
  g_strfreev(keys);
  g_key_file_free(file);
  return out;
}
