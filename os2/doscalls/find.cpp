// File searches: DosFindFirst, DosFindNext, DosFindClose over host directories.
//
// A search keeps its directory stream open until it is closed, as a search handle did on
// the old platform; the handles live in one table behind a lock, each search with a lock
// of its own so that threads searching apart never wait for one another.
#include "doscalls/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/errors.h"
#include "os2err.h"
#include "os2file.h"
#include "doscalls/paths.h"
#include "tv/files.h"

using base::FoldLower;
using base::Guarded;
using base::LowerCopy;
using os2::HostPath;

namespace doscalls {

static bool MatchFrom(const char* p, const char* n) {
  const char* star = nullptr;  // the last '*' seen, to fall back on
  const char* star_name = nullptr;
  while (*n) {
    if (*p == '*') {
      star = ++p;
      star_name = n;
    } else if (*p && (*p == '?' || FoldLower(*p) == FoldLower(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

bool MatchName(const char* pattern, const char* name) {
  if (MatchFrom(pattern, name)) return true;
  if (std::strchr(name, '.')) return false;
  std::string dotted = std::string(name) + ".";
  return MatchFrom(pattern, dotted.c_str());
}

namespace {

struct Entry {
  std::string name;
  struct stat st;
  uint32_t attr;
};

struct Search {
  std::mutex mu;
  DIR* dir = nullptr;  // null for a search of one name, or once the directory is read
  std::string pattern;
  ULONG attr = 0;
  std::optional<Entry> pending;  // found, but not yet handed out
  ~Search() {
    if (dir) closedir(dir);
  }
};

std::mutex g_table_mu;
std::map<HDIR, std::shared_ptr<Search>>& Table() {
  static auto* table = new std::map<HDIR, std::shared_ptr<Search>>();  // lives to the end
  return *table;
}

constexpr uint32_t kMayHave = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

uint32_t AttributesOf(const std::string& name, const struct stat& st) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= FILE_DIRECTORY;
  else if (!S_ISREG(st.st_mode))
    a |= FILE_SYSTEM;  // devices, pipes and sockets are what the system keeps for itself
  if (name[0] == '.' && name != "." && name != "..") a |= FILE_HIDDEN;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_READONLY;
  return a;
}

bool Wanted(uint32_t a, ULONG attr) {
  if (a & kMayHave & ~uint32_t(attr)) return false;
  uint32_t must = uint32_t(attr >> 8) & (kMayHave | FILE_READONLY | FILE_ARCHIVED);
  return (a & must) == must;
}

// Old dates count years from 1980 in 7 bits; times outside that range are pinned to it.
void Stamp(time_t t, FDATE* d, FTIME* tm) {
  struct tm lt;
  if (!localtime_r(&t, &lt) || lt.tm_year < 80) {
    *d = FDATE{1, 1, 0};
    *tm = FTIME{0, 0, 0};
    return;
  }
  if (lt.tm_year > 80 + 127) {
    *d = FDATE{31, 12, 127};
    *tm = FTIME{29, 59, 23};
    return;
  }
  d->day = USHORT(lt.tm_mday);
  d->month = USHORT(lt.tm_mon + 1);
  d->year = USHORT(lt.tm_year - 80);
  tm->twosecs = USHORT(lt.tm_sec / 2);
  tm->minutes = USHORT(lt.tm_min);
  tm->hours = USHORT(lt.tm_hour);
}

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }

constexpr size_t kNameOffset = offsetof(FILEFINDBUF3, achName);

// Writes one entry at `at` if it fits before `end`; its size, rounded to 4, or 0.
size_t Put(const Entry& e, unsigned char* at, size_t room) {
  size_t need = kNameOffset + e.name.size() + 1;
  if (e.name.size() > 255 || need > room) return 0;
  FILEFINDBUF3 h;
  std::memset(&h, 0, kNameOffset);
  // The host keeps no creation time we can rely on; the last change stands in for it.
  Stamp(e.st.st_mtime, &h.fdateCreation, &h.ftimeCreation);
  Stamp(e.st.st_atime, &h.fdateLastAccess, &h.ftimeLastAccess);
  Stamp(e.st.st_mtime, &h.fdateLastWrite, &h.ftimeLastWrite);
  h.cbFile = Clamp32(uint64_t(e.st.st_size));
  h.cbFileAlloc = Clamp32(uint64_t(e.st.st_blocks) * 512);
  h.attrFile = e.attr;
  h.cchName = UCHAR(e.name.size());
  std::memcpy(at, &h, kNameOffset);
  std::memcpy(at + kNameOffset, e.name.c_str(), e.name.size() + 1);
  return (need + 3) & ~size_t(3);
}

// The next wanted entry of the directory, if any.
std::optional<Entry> NextEntry(Search& s) {
  while (s.dir) {
    errno = 0;
    struct dirent* d = readdir(s.dir);
    if (!d) {
      closedir(s.dir);
      s.dir = nullptr;
      break;
    }
    if (!MatchName(s.pattern.c_str(), d->d_name)) continue;
    Entry e;
    e.name = d->d_name;
    // A link that leads nowhere names nothing that could be opened: it is passed over.
    if (fstatat(dirfd(s.dir), d->d_name, &e.st, 0) != 0) continue;
    e.attr = AttributesOf(e.name, e.st);
    if (Wanted(e.attr, s.attr)) return e;
  }
  return std::nullopt;
}

// Fills the caller's block with up to `want` entries; ERROR_NO_MORE_FILES when none are
// left, ERROR_BUFFER_OVERFLOW when not even the first fits (it stays for the next call).
APIRET Fill(Search& s, PVOID buffer, ULONG cb, PULONG count) {
  ULONG want = *count;
  *count = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t used = 0, last = 0;
  ULONG got = 0;
  while (got < want) {
    if (!s.pending) s.pending = NextEntry(s);
    if (!s.pending) break;
    size_t n = Put(*s.pending, out + used, cb > used ? cb - used : 0);
    if (n == 0) {
      if (got == 0) return ERROR_BUFFER_OVERFLOW;
      break;
    }
    if (got > 0) {
      uint32_t offset = uint32_t(used - last);
      std::memcpy(out + last, &offset, 4);
    }
    last = used;
    used += n;
    ++got;
    s.pending.reset();
  }
  *count = got;
  return got ? NO_ERROR : ERROR_NO_MORE_FILES;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// One name without a drive, found with the fewest system calls and the same answer as the
// translation gives: one stat when it is there as written. When it is not, and its folder is
// there as written, that folder's kept listing says which spelling the translation would
// take (the name as written when only a link that leads nowhere is there, else in lower case,
// else the first that folds to it), so a missing name costs one more stat, of the folder.
// False when the folder is not there as written: the caller translates the name part by
// part. Else *found says whether a file or folder answers, with its path and stat.
bool QuickFind(const std::string& wanted, std::string* host, struct stat* st, bool* found) {
  *found = false;
  std::string path = HostForm(wanted);
  if (stat(path.c_str(), st) == 0) {
    *host = std::move(path);
    *found = true;
    return true;
  }
  if (errno != ENOENT) return false;
  size_t cut = path.rfind('/');
  std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name == "..") return false;
  struct stat dir;
  if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return false;
  Spellings sp;
  std::string lower = LowerCopy(name);
  if (!FolderSpellings(folder, dir, name, lower, &sp)) return false;
  if (sp.exact) return true;  // a link that leads nowhere: what the name names cannot be opened
  std::string lower_path = LowerCopy(path);
  std::string pick;
  if (lower_path != path && LowerCopy(folder) != folder) {
    // The translation tries the whole name in lower case before anything else, and that
    // lies in another folder here.
    struct stat l;
    if (lstat(lower_path.c_str(), &l) == 0) {
      if (stat(lower_path.c_str(), st) == 0) {
        *host = std::move(lower_path);
        *found = true;
      }
      return true;
    }
  }
  if (sp.lower && lower != name) pick = lower;
  else if (!sp.first.empty()) pick = sp.first;
  else return true;  // no spelling of it: missing
  std::string candidate = cut == std::string::npos ? pick : path.substr(0, cut) + "/" + pick;
  if (stat(candidate.c_str(), st) == 0) {
    *host = std::move(candidate);
    *found = true;
  }
  return true;
}

// Opens the search itself: the folder, and the pattern within it.
APIRET Start(PCSZ wanted, ULONG attr, Search* s) {
  std::string name(wanted);
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t cut = name.rfind('/');
  std::string folder, pattern;
  if (cut != std::string::npos) {
    folder = name.substr(0, cut == 0 ? 1 : cut);
    if (DriveOf(name) && cut == 2) folder = name.substr(0, 3);  // "D:/x": the drive's root
    pattern = name.substr(cut + 1);
  } else if (DriveOf(name)) {
    folder = name.substr(0, 2);
    pattern = name.substr(2);
  } else {
    folder = ".";
    pattern = name;
  }
  if (pattern.empty()) {
    std::string host;
    APIRET rc = HostPath(folder.c_str(), &host);
    return rc != NO_ERROR ? rc : IsFolder(host) ? ERROR_NO_MORE_FILES : ERROR_PATH_NOT_FOUND;
  }
  s->attr = attr;

  // A name ending in a period may mean a name without one, which only a scan can find.
  if (!HasWildcards(pattern) && pattern.back() != '.') {
    // One name: the translation finds it in any case, and nothing else needs reading.
    std::string host;
    Entry e;
    bool found = false;
    if (!DriveOf(name) && QuickFind(name, &host, &e.st, &found)) {
      if (!found) return ERROR_NO_MORE_FILES;  // its folder is there
    } else {
      APIRET rc = HostPath(wanted, &host);
      if (rc != NO_ERROR) return rc;
      found = stat(host.c_str(), &e.st) == 0;
    }
    if (!found) {
      APIRET rc;
      rc = HostPath(folder.c_str(), &host);
      return rc != NO_ERROR ? rc : IsFolder(host) ? ERROR_NO_MORE_FILES : ERROR_PATH_NOT_FOUND;
    }
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    e.name = host.substr(host.rfind('/') + 1);
    e.attr = AttributesOf(e.name, e.st);
    if (!Wanted(e.attr, attr)) return ERROR_NO_MORE_FILES;
    s->pending = std::move(e);
    return NO_ERROR;
  }

  std::string host;
  APIRET rc = HostPath(folder.c_str(), &host);
  if (rc != NO_ERROR) return rc;
  s->pattern = pattern;
  s->dir = opendir(host.c_str());
  if (!s->dir) {
    if (errno == EMFILE || errno == ENFILE) return ERROR_NO_MORE_SEARCH_HANDLES;
    return ERROR_PATH_NOT_FOUND;
  }
  return NO_ERROR;
}

}  // namespace
}  // namespace doscalls

using doscalls::Search;

static APIRET FindFirst(PCSZ wanted, HDIR* phdir, ULONG attr, PVOID buffer, ULONG cb,
                        PULONG count, ULONG level) {
  if (!wanted || !phdir || !buffer || !count || *count == 0) return ERROR_INVALID_PARAMETER;
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  HDIR h = *phdir;
  if (h != HDIR_CREATE && h != HDIR_SYSTEM) {
    std::lock_guard<std::mutex> lock(doscalls::g_table_mu);
    if (!doscalls::Table().count(h)) return ERROR_INVALID_HANDLE;
  }
  auto s = std::make_shared<Search>();
  APIRET rc = doscalls::Start(wanted, attr, s.get());
  if (rc == NO_ERROR) rc = doscalls::Fill(*s, buffer, cb, count);
  else *count = 0;

  std::lock_guard<std::mutex> lock(doscalls::g_table_mu);
  auto& table = doscalls::Table();
  if (rc != NO_ERROR) {
    // A failed search leaves no handle behind, not even a reused one.
    if (h != HDIR_CREATE) table.erase(h);
    return rc;
  }
  if (h == HDIR_CREATE) {
    h = 2;  // 1 is the process's shared handle
    for (auto it = table.lower_bound(2); it != table.end() && it->first == h; ++it) ++h;
  }
  table[h] = std::move(s);
  *phdir = h;
  return NO_ERROR;
}

APIRET DosFindFirst(PCSZ wanted, HDIR* phdir, ULONG attr, PVOID buffer, ULONG cb,
                    PULONG count, ULONG level) {
  return base::Guarded([&] { return FindFirst(wanted, phdir, attr, buffer, cb, count, level); });
}

namespace os2 {
APIRET FindAny(const char* wanted, ULONG attr) {
  if (!wanted) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    // The search DosFindFirst starts, without a handle or a buffer to fill: the answer is
    // whether its first entry exists.
    Search s;
    APIRET rc = doscalls::Start(wanted, attr, &s);
    if (rc != NO_ERROR) return rc;
    if (!s.pending) s.pending = doscalls::NextEntry(s);
    return s.pending ? APIRET(NO_ERROR) : APIRET(ERROR_NO_MORE_FILES);
  });
}
}  // namespace os2

static APIRET FindNext(HDIR hdir, PVOID buffer, ULONG cb, PULONG count) {
  if (!buffer || !count || *count == 0) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<Search> s;
  {
    std::lock_guard<std::mutex> lock(doscalls::g_table_mu);
    auto it = doscalls::Table().find(hdir);
    if (it == doscalls::Table().end()) return ERROR_INVALID_HANDLE;
    s = it->second;
  }
  std::lock_guard<std::mutex> lock(s->mu);
  return doscalls::Fill(*s, buffer, cb, count);
}

APIRET DosFindNext(HDIR hdir, PVOID buffer, ULONG cb, PULONG count) {
  return base::Guarded([&] { return FindNext(hdir, buffer, cb, count); });
}

static APIRET FindClose(HDIR hdir) {
  std::shared_ptr<Search> s;  // released outside the table's lock
  std::lock_guard<std::mutex> lock(doscalls::g_table_mu);
  auto it = doscalls::Table().find(hdir);
  if (it == doscalls::Table().end()) return ERROR_INVALID_HANDLE;
  s = std::move(it->second);
  doscalls::Table().erase(it);
  return NO_ERROR;
}

APIRET DosFindClose(HDIR hdir) {
  return base::Guarded([&] { return FindClose(hdir); });
}
