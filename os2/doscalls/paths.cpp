// The one translation of old-platform names to host paths, and the drive table behind it.
#include "doscalls/paths.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>

#include "base/errors.h"
#include "base/owners.h"
#include "os2err.h"
#include "tv/files.h"

using base::CText;
using base::DirPtr;
using base::FoldUpper;
using base::LowerCopy;

namespace doscalls {

char DriveOf(const std::string& name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  char c = FoldUpper(name[0]);
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

std::string DrivesFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/tolvanes/drives";
  const char* home = std::getenv("HOME");
  std::string h;
  if (home && home[0]) {
    h = home;
  } else {
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && pw.pw_dir)
      h = pw.pw_dir;
  }
  if (h.empty()) return std::string();
  return h + "/.config/tolvanes/drives";
}

// Resolves the link of one letter. NO_ERROR with the folder, ERROR_NOT_READY when the link
// is there but leads to no folder, ERROR_INVALID_DRIVE when there is no link.
static APIRET LinkedFolder(const std::string& links, char upper, std::string* folder) {
  if (links.empty()) return ERROR_INVALID_DRIVE;
  const char names[2][3] = {{char(upper - 'A' + 'a'), ':', 0}, {upper, ':', 0}};
  for (const char* n : names) {
    std::string link = links + "/" + n;
    struct stat st;
    if (lstat(link.c_str(), &st) != 0) continue;
    CText real(realpath(link.c_str(), nullptr));
    if (!real) return ERROR_NOT_READY;
    *folder = real.get();
    if (stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      folder->clear();
      return ERROR_NOT_READY;
    }
    return NO_ERROR;
  }
  return ERROR_INVALID_DRIVE;
}

static APIRET FolderOfDrive(char letter, std::string* folder) {
  folder->clear();
  letter = FoldUpper(letter);
  if (letter < 'A' || letter > 'Z') return ERROR_INVALID_DRIVE;
  APIRET rc = LinkedFolder(DrivesFolder(), letter, folder);
  if (rc == ERROR_INVALID_DRIVE && letter == 'C') {
    *folder = "/";
    return NO_ERROR;
  }
  return rc;
}

}  // namespace doscalls

namespace os2 {

APIRET DriveFolder(char letter, std::string* folder) {
  return base::Guarded([&] { return doscalls::FolderOfDrive(letter, folder); });
}

}  // namespace os2

namespace doscalls {

std::vector<std::pair<char, std::string>> ListDrives() {
  std::vector<std::pair<char, std::string>> drives;
  std::string links = DrivesFolder();
  bool have[26] = {};
  if (!links.empty()) {
    if (DirPtr d{opendir(links.c_str())}) {
      while (struct dirent* e = readdir(d.get())) {
        char letter = DriveOf(e->d_name);
        if (letter && e->d_name[2] == 0) have[letter - 'A'] = true;
      }
    }
  }
  have['C' - 'A'] = true;  // C: is always a drive, / when nothing else is said
  for (int i = 0; i < 26; ++i) {
    if (!have[i]) continue;
    std::string folder;
    if (os2::DriveFolder(char('A' + i), &folder) == NO_ERROR)
      drives.emplace_back(char('A' + i), folder);
  }
  return drives;
}

// True when `path` is `folder` or lies below it.
static bool Within(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

char CurrentDrive() {
  CText cwd(getcwd(nullptr, 0));
  if (!cwd) return 'C';
  std::string here(cwd.get());
  char best = 'C';
  size_t depth = 0;
  for (const auto& [letter, folder] : ListDrives()) {
    if (Within(here, folder) && folder.size() > depth) {
      best = letter;
      depth = folder.size();
    }
  }
  return best;
}

char BootDrive() {
  for (const auto& [letter, folder] : ListDrives())
    if (folder == "/") return letter;
  return 'C';
}

namespace {

// What a folder held when it was read: for each name folded to lower case, the entries that
// fold to it, in byte order (nearly always one). Kept per folder (device and inode) while
// the folder's change time stays the same, so a name looked for again and again in a large
// folder (a path search along /usr/bin, say) does not read the folder each time, and a name
// that is not there costs no look-up of its own.
struct Listing {
  struct timespec mtime, ctime;
  std::map<std::string, std::vector<std::string>> names;
};

struct ListingKey {
  dev_t dev;
  ino_t ino;
  bool operator<(const ListingKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// At most this many names are kept over all folders (a few megabytes); when a listing
// would pass it, everything kept is dropped and gathering starts over.
constexpr size_t kNamesKept = 100000;
std::mutex g_listings_mu;
size_t g_names_kept = 0;
std::map<ListingKey, Listing>& Listings() {
  static auto* listings = new std::map<ListingKey, Listing>();  // lives to the end
  return *listings;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Lookup(const Listing& l, const std::string& name, std::string* found) {
  auto it = l.names.find(LowerCopy(name));
  if (it == l.names.end()) return false;
  *found = it->second.front();
  return true;
}

bool Holds(const std::vector<std::string>& spellings, const std::string& name) {
  for (const std::string& n : spellings)
    if (n == name) return true;
  return false;
}

}  // namespace

bool FindNoCase(const std::string& dir, const std::string& name, std::string* found) {
  const char* d = dir.empty() ? "." : dir.c_str();
  struct stat st;
  if (stat(d, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  {
    std::lock_guard<std::mutex> lock(g_listings_mu);
    auto it = Listings().find({st.st_dev, st.st_ino});
    if (it != Listings().end() && SameTime(it->second.mtime, st.st_mtim) &&
        SameTime(it->second.ctime, st.st_ctim))
      return Lookup(it->second, name, found);
  }
  DirPtr folder{opendir(d)};
  if (!folder) return false;
  // The stamp is taken from the folder as opened, so the listing belongs to what was read.
  if (fstat(dirfd(folder.get()), &st) != 0) return false;
  Listing l;
  l.mtime = st.st_mtim;
  l.ctime = st.st_ctim;
  size_t count = 0;
  while (struct dirent* e = readdir(folder.get())) {
    std::vector<std::string>& spellings = l.names[LowerCopy(e->d_name)];
    spellings.emplace_back(e->d_name);
    std::sort(spellings.begin(), spellings.end());
    ++count;
  }
  folder.reset();
  bool hit = Lookup(l, name, found);
  // A folder changed within the last two seconds may change again within the same tick of
  // a coarse clock without its stamp moving: such a listing is not kept.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec - st.st_mtim.tv_sec > 2 && count <= kNamesKept) {
    std::lock_guard<std::mutex> lock(g_listings_mu);
    auto& kept = Listings();
    auto old = kept.find({st.st_dev, st.st_ino});
    if (old != kept.end()) {
      g_names_kept -= old->second.names.size();
      kept.erase(old);
    }
    if (g_names_kept + l.names.size() > kNamesKept) {
      kept.clear();
      g_names_kept = 0;
    }
    g_names_kept += l.names.size();
    kept[{st.st_dev, st.st_ino}] = std::move(l);
  }
  return hit;
}

bool KeptSpellings(const struct stat& folder, const std::string& name, const std::string& lower,
                   Spellings* out) {
  std::lock_guard<std::mutex> lock(g_listings_mu);
  auto it = Listings().find({folder.st_dev, folder.st_ino});
  if (it == Listings().end() || !SameTime(it->second.mtime, folder.st_mtim) ||
      !SameTime(it->second.ctime, folder.st_ctim))
    return false;
  *out = Spellings();
  auto found = it->second.names.find(lower);
  if (found == it->second.names.end()) return true;
  out->exact = Holds(found->second, name);
  out->lower = Holds(found->second, lower);
  out->first = found->second.front();
  return true;
}

bool FolderSpellings(const std::string& dir, const struct stat& folder, const std::string& name,
                     const std::string& lower, Spellings* out) {
  if (KeptSpellings(folder, name, lower, out)) return true;
  std::string ignored;
  FindNoCase(dir, name, &ignored);  // reads the folder, and keeps the listing when it may
  return KeptSpellings(folder, name, lower, out);
}

static std::string Join(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

static std::string Joined(const std::string& base, const std::vector<std::string>& parts) {
  std::string path = base;
  for (const std::string& p : parts) path = Join(path, p);
  return path.empty() ? "." : path;
}

std::string HostForm(const std::string& name) {
  // Most names are host paths already: nothing to drop, one copy.
  bool plain = !name.empty() && name.back() != '/' && name.compare(0, 2, "./") != 0 &&
               name != "." && (name.size() < 2 || name.compare(name.size() - 2, 2, "/.") != 0);
  for (size_t i = 0; plain && i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\' || (c == '/' && i + 1 < name.size() &&
                       (name[i + 1] == '/' || (name[i + 1] == '.' && i + 2 < name.size() &&
                                               name[i + 2] == '/'))))
      plain = false;
  }
  if (plain) return name;
  // One pass: each part that counts is appended, with one slash before it.
  std::string path;
  path.reserve(name.size());
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) path = "/";
  for (size_t i = 0; i < name.size();) {
    size_t j = i;
    while (j < name.size() && name[j] != '/' && name[j] != '\\') ++j;
    size_t len = j - i;
    if (len > 0 && !(len == 1 && name[i] == '.')) {
      if (!path.empty() && path.back() != '/') path += '/';
      path.append(name, i, len);
    }
    i = j + 1;
  }
  return path.empty() ? "." : path;
}

static bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The path for parts that are not there as written. Names written on the old platform
// are mostly upper case and Linux names mostly lower case, so the lower-case spelling is
// tried first, whole and then part by part; only a part found in neither spelling costs a
// look at its folder's listing.
static std::string AnyCase(const std::string& base, const std::vector<std::string>& parts) {
  std::vector<std::string> lower;
  for (const std::string& p : parts) lower.push_back(LowerCopy(p));
  bool lower_tried = lower != parts;
  if (lower_tried) {
    std::string path = Joined(base, lower);
    if (Exists(path)) return path;
  }
  std::string path = base;
  bool walking = true;
  bool as_written = true, as_lower = true;  // the parts so far are spelt that way
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    std::string next = Join(path, p);
    if (walking && p != "..") {
      bool last = i + 1 == parts.size();
      // As written, then in lower case; a whole path already tried is not asked again.
      const std::string* tries[2] = {&p, &lower[i]};
      const std::string* hit = nullptr;
      for (const std::string* t : tries) {
        if (t == &lower[i] && lower[i] == p) continue;
        bool tried_whole = last && ((as_written && *t == p) || (lower_tried && as_lower && *t == lower[i]));
        if (!tried_whole && Exists(Join(path, *t))) {
          hit = t;
          break;
        }
      }
      std::string real;
      if (hit) {
        real = *hit;
      } else if (!FindNoCase(path, p, &real)) {
        walking = false;
      }
      if (walking) {
        next = Join(path, real);
        as_written = as_written && real == p;
        as_lower = as_lower && real == lower[i];
      }
    }
    path = std::move(next);
  }
  return path.empty() ? "." : path;
}

static APIRET HostPathOf(const char* name, std::string* host) {
  host->clear();
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  std::string s(name);
  if (s.empty()) return NO_ERROR;
  for (char& c : s)
    if (c == '\\') c = '/';

  // Where the name starts: a drive's folder, the root, or the current directory.
  std::string base;
  size_t start = 0;
  char letter = DriveOf(s);
  if (letter) {
    APIRET rc = os2::DriveFolder(letter, &base);
    if (rc != NO_ERROR) return rc;
    start = 2;  // "C:x" is relative to the drive's current directory, its folder here
  } else if (s[0] == '/') {
    base = "/";
  }
  bool trailing = s.size() > start && s.back() == '/';

  std::vector<std::string> parts;
  for (size_t i = start; i < s.size();) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string part = s.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (letter && part == "..") {
      // Within a drive ".." is a step up the name, as on the old platform, and stops at
      // the drive's folder: a name on D: never leads out of D:'s folder.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }

  std::string path = Joined(base, parts);
  if (!Exists(path)) path = AnyCase(base, parts);
  if (trailing && path.back() != '/') path += '/';
  if (path.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  *host = std::move(path);
  return NO_ERROR;
}

}  // namespace doscalls

namespace os2 {

APIRET HostPath(const char* name, std::string* host) {
  return base::Guarded([&] { return doscalls::HostPathOf(name, host); });
}

}  // namespace os2
