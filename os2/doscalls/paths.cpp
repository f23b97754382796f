// The one translation of old-platform names to host paths, and the drive table behind it.
#include "paths.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os2err.h"
#include "os2path.h"

namespace os2 {

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldCase(*a) != FoldCase(*b)) return false;
  return *a == *b;
}

char DriveOf(const std::string& name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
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
    char* real = realpath(link.c_str(), nullptr);
    if (!real) return ERROR_NOT_READY;
    *folder = real;
    std::free(real);
    if (stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      folder->clear();
      return ERROR_NOT_READY;
    }
    return NO_ERROR;
  }
  return ERROR_INVALID_DRIVE;
}

APIRET DriveFolder(char letter, std::string* folder) {
  folder->clear();
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return ERROR_INVALID_DRIVE;
  APIRET rc = LinkedFolder(DrivesFolder(), letter, folder);
  if (rc == ERROR_INVALID_DRIVE && letter == 'C') {
    *folder = "/";
    return NO_ERROR;
  }
  return rc;
}

std::vector<std::pair<char, std::string>> ListDrives() {
  std::vector<std::pair<char, std::string>> drives;
  std::string links = DrivesFolder();
  bool have[26] = {};
  if (!links.empty()) {
    if (DIR* d = opendir(links.c_str())) {
      while (struct dirent* e = readdir(d)) {
        char letter = DriveOf(e->d_name);
        if (letter && e->d_name[2] == 0) have[letter - 'A'] = true;
      }
      closedir(d);
    }
  }
  have['C' - 'A'] = true;  // C: is always a drive, / when nothing else is said
  for (int i = 0; i < 26; ++i) {
    if (!have[i]) continue;
    std::string folder;
    if (DriveFolder(char('A' + i), &folder) == NO_ERROR) drives.emplace_back(char('A' + i), folder);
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
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return 'C';
  std::string here(cwd);
  std::free(cwd);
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

bool FindNoCase(const std::string& dir, const std::string& name, std::string* found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    if (std::strlen(e->d_name) != name.size() || !SameNoCase(e->d_name, name.c_str())) continue;
    if (!any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

static std::string Join(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

APIRET HostPath(const char* name, std::string* host) {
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
    APIRET rc = DriveFolder(letter, &base);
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

  std::string path = base;
  for (const std::string& p : parts) path = Join(path, p);
  if (path.empty()) path = ".";
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    // Not there as written: walk the parts, matching each one in any case while the
    // folders exist.
    path = base;
    bool walking = true;
    for (const std::string& p : parts) {
      std::string next = Join(path, p);
      if (walking && p != ".." && lstat(next.c_str(), &st) != 0) {
        std::string real;
        if (FindNoCase(path, p, &real)) {
          next = Join(path, real);
        } else {
          walking = false;
        }
      }
      path = std::move(next);
    }
    if (path.empty()) path = ".";
  }
  if (trailing && path.back() != '/') path += '/';
  if (path.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  *host = std::move(path);
  return NO_ERROR;
}

}  // namespace os2
