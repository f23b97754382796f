// DosSearchPath: a file looked for along a list of directories.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/owners.h"
#include "os2err.h"
#include "os2file.h"
#include "doscalls/paths.h"
#include "tv/files.h"

// The directories of a list. Lists are separated by semicolons; a Linux list such as
// "/usr/bin:/bin" (no semicolon, no drive letter) is separated by its colons instead.
static std::vector<std::string> SplitList(const std::string& list) {
  char sep = ';';
  if (list.find(';') == std::string::npos && !doscalls::DriveOf(list) &&
      list.find(':') != std::string::npos)
    sep = ':';
  std::vector<std::string> dirs;
  for (size_t i = 0; i <= list.size();) {
    size_t j = list.find(sep, i);
    if (j == std::string::npos) j = list.size();
    if (j > i) dirs.push_back(list.substr(i, j - i));
    i = j + 1;
  }
  return dirs;
}

// True when the name stands on its own: it has a drive or starts at the root.
static bool Rooted(const char* name) {
  return doscalls::DriveOf(name) || name[0] == '/' || name[0] == '\\';
}

// Makes a path found against the current folder absolute; false when that folder is unknown.
static bool Absolute(std::string* host) {
  if ((*host)[0] == '/') return true;
  base::CText cwd(getcwd(nullptr, 0));
  if (!cwd) return false;
  std::string here(cwd.get());
  *host = (here == "/" ? "" : here) + "/" + *host;
  return true;
}

static APIRET SearchPath(ULONG flags, PCSZ path, PCSZ name, PVOID buffer, ULONG cb) {
  if (!path || !name || !name[0] || !buffer) return ERROR_INVALID_PARAMETER;
  if (flags & ~ULONG(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS))
    return ERROR_INVALID_PARAMETER;
  std::string list;
  if (flags & SEARCH_ENVIRONMENT) {
    const char* value = std::getenv(path);
    if (value) list = value;
  } else {
    list = path;
  }
  std::vector<std::string> candidates;
  if (Rooted(name)) {
    candidates.push_back(name);
  } else {
    if (flags & SEARCH_CUR_DIRECTORY) candidates.push_back(name);
    for (const std::string& dir : SplitList(list)) candidates.push_back(dir + "/" + name);
  }

  for (const std::string& candidate : candidates) {
    std::string host;
    APIRET rc = os2::HostPath(candidate.c_str(), &host);
    if (rc == ERROR_NOT_READY && !(flags & SEARCH_IGNORENETERRS)) return rc;
    if (rc == ERROR_NOT_ENOUGH_MEMORY) return rc;
    if (rc != NO_ERROR) continue;  // a letter that is no drive, a name too long
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (!Absolute(&host)) return ERROR_PATH_NOT_FOUND;
    if (host.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buffer, host.c_str(), host.size() + 1);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

// The name within one folder of the list, by the folder's listing when it is there as
// written. The order of spellings is the translation's: in the current directory the name as
// written first, then in lower case; in a folder of the list (which the translation reaches
// through its upper-case spelling) the lower case first, then as written; then the first
// entry in byte order that folds to it. 1: found (*host), 0: not there, -1: the folder is not
// there as written, so the translation must decide.
static const std::string kCurrent = ".";

static int InFolderAsWritten(const std::string& entry, const std::string& name,
                             const std::string& lower, bool current, std::string* host) {
  const std::string& folder = current ? kCurrent : entry;  // entry: in host form
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  const std::string* order[2] = {current ? &name : &lower, current ? &lower : &name};
  const std::string* pick = nullptr;
  std::string other;
  doscalls::Spellings sp;
  if (doscalls::FolderSpellings(folder, st, name, lower, &sp)) {
    for (const std::string* n : order)
      if (!pick && (n == &name ? sp.exact : sp.lower)) pick = n;
    if (!pick && !sp.first.empty()) pick = &sp.first;
  } else {
    // A folder that changed a moment ago has no kept listing: ask for each spelling.
    for (const std::string* n : order) {
      struct stat l;
      if (!pick && lstat((current ? *n : folder + "/" + *n).c_str(), &l) == 0) pick = n;
    }
    if (!pick && doscalls::FindNoCase(folder, name, &other)) pick = &other;
  }
  if (!pick) return 0;
  std::string path = current ? *pick : folder == "/" ? "/" + *pick : folder + "/" + *pick;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  *host = std::move(path);
  return 1;
}

// The folders of the list last searched, split and in host form: a script that searches
// one list again and again (the usual case) does not split it each time.
struct SplitFolders {
  std::string list;
  std::vector<std::string> folders;  // as written, and in host form
  std::vector<std::string> host;
};
static std::mutex g_last_mu;
static std::shared_ptr<const SplitFolders>& LastList() {
  static auto* last = new std::shared_ptr<const SplitFolders>();  // lives to the end
  return *last;
}

static std::shared_ptr<const SplitFolders> FoldersOf(const char* list) {
  {
    std::lock_guard<std::mutex> lock(g_last_mu);
    const auto& last = LastList();
    if (last && last->list == list) return last;
  }
  auto made = std::make_shared<SplitFolders>();
  made->list = list;
  made->folders = SplitList(made->list);
  for (const std::string& f : made->folders) made->host.push_back(doscalls::HostForm(f));
  std::lock_guard<std::mutex> lock(g_last_mu);
  LastList() = made;
  return made;
}

static APIRET SearchAsWritten(const char* list, const char* name, std::string* found) {
  found->clear();
  if (!list || !name || !name[0]) return ERROR_INVALID_PARAMETER;
  std::string n(name);
  if (Rooted(name) || n.find_first_of("/\\") != std::string::npos || n == "." || n == "..") {
    // A name with folders of its own: the translation, part by part.
    std::string upper(list);
    for (char& c : upper) c = base::FoldUpper(c);
    std::vector<char> buffer(PATH_MAX + 1);
    APIRET rc = SearchPath(SEARCH_CUR_DIRECTORY | SEARCH_IGNORENETERRS, upper.c_str(), name,
                           buffer.data(), ULONG(buffer.size()));
    if (rc == NO_ERROR) *found = buffer.data();
    return rc;
  }
  std::shared_ptr<const SplitFolders> split = FoldersOf(list);
  const std::vector<std::string>& folders = split->folders;
  std::string lower = base::LowerCopy(n);
  static const std::string kNone;
  for (size_t i = 0; i <= folders.size(); ++i) {
    bool current = i == 0;
    const std::string& entry = current ? kNone : folders[i - 1];
    std::string host;
    int r = -1;
    if (current || (!doscalls::DriveOf(entry) && entry.find('\\') == std::string::npos))
      r = InFolderAsWritten(current ? kNone : split->host[i - 1], n, lower, current, &host);
    if (r == 0) continue;
    if (r < 0) {
      std::string upper = entry;
      for (char& c : upper) c = base::FoldUpper(c);
      APIRET rc = os2::HostPath(current ? name : (upper + "/" + n).c_str(), &host);
      if (rc == ERROR_NOT_ENOUGH_MEMORY) return rc;
      if (rc != NO_ERROR) continue;  // a letter that is no drive, a name too long
      struct stat st;
      if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    }
    if (!Absolute(&host)) return ERROR_PATH_NOT_FOUND;
    *found = std::move(host);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

namespace os2 {
APIRET SearchPathAsWritten(const char* list, const char* name, std::string* found) {
  return base::Guarded([&] { return SearchAsWritten(list, name, found); });
}
}  // namespace os2

APIRET DosSearchPath(ULONG flags, PCSZ path, PCSZ name, PVOID buffer, ULONG cb) {
  return base::Guarded([&] { return SearchPath(flags, path, name, buffer, cb); });
}
