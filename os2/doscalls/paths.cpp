#include <cstring>

#include "os2err.h"
#include "os2path.h"

namespace os2 {

APIRET HostPath(const char* name, std::string* host) {
  host->clear();
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) {
    char letter = char(s[0] | 0x20);
    if (letter != 'c') return ERROR_INVALID_DRIVE;
    std::string rest = s.substr(2);
    // "C:x" is relative to the drive's current directory, which for C: is its root here.
    *host = (rest.empty() || rest[0] != '/') ? "/" + rest : rest;
    return NO_ERROR;
  }
  *host = s;
  return NO_ERROR;
}

}  // namespace os2
