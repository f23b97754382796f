// DosSearchPath: a file looked for along a list of directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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
  if (list.find(';') == std::string::npos && !os2::DriveOf(list) &&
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
  return os2::DriveOf(name) || name[0] == '/' || name[0] == '\\';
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
    if (host[0] != '/') {
      os2::CText cwd(getcwd(nullptr, 0));
      if (!cwd) return ERROR_PATH_NOT_FOUND;
      std::string here(cwd.get());
      host = (here == "/" ? "" : here) + "/" + host;
    }
    if (host.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buffer, host.c_str(), host.size() + 1);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

APIRET DosSearchPath(ULONG flags, PCSZ path, PCSZ name, PVOID buffer, ULONG cb) {
  return os2::Guarded([&] { return SearchPath(flags, path, name, buffer, cb); });
}
