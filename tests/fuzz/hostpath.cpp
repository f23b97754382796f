// The translation of old-platform names (os2::HostPath) on any text a script may pass, in a
// scratch folder with a HOME of its own, so it only ever looks at the drives made for it:
// C:, D: and E: are folders, N: is a link that leads nowhere, no other letter is a drive.
// A name on a drive never leads out of its folder, through ".." or through the any-case
// lookup, and translating the answer again gives the answer.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "doscalls/paths.h"
#include "fuzz.h"
#include "os2err.h"
#include "scratch.h"
#include "tv/files.h"

namespace {

std::string g_top;
std::string g_folder[26];  // the resolved folder of each drive that has one

void MakeScratch() {
  if (!g_top.empty()) return;
  g_top = tv_fuzz::ScratchHome(
      "tv-fuzz-hostpath",
      {"c/OS2/Dll", "d/Data/Sub", "d/Dup/abc", "d/Dup/ABC", "d/Dup2/aBc", "d/Dup2/ABC", "e/x", "cwd/Here"},
      {"d/Data/Sub/File.TXT", "d/Data/readme", "e/x/a.b.c", "cwd/Here/f"});
  const std::string links = g_top + "/home/.config/tolvanes/drives";
  // Links inside a drive that stay inside it.
  TV_FUZZ_CHECK(symlink("Data", (g_top + "/d/data2").c_str()) == 0);
  TV_FUZZ_CHECK(symlink("../..", (g_top + "/d/Data/Sub/Top").c_str()) == 0);
  TV_FUZZ_CHECK(symlink((g_top + "/c").c_str(), (links + "/c:").c_str()) == 0);
  TV_FUZZ_CHECK(symlink((g_top + "/d").c_str(), (links + "/d:").c_str()) == 0);
  TV_FUZZ_CHECK(symlink("../../../../e", (links + "/E:").c_str()) == 0);
  TV_FUZZ_CHECK(symlink((g_top + "/missing").c_str(), (links + "/n:").c_str()) == 0);
  TV_FUZZ_CHECK(chdir((g_top + "/cwd").c_str()) == 0);
  g_folder['C' - 'A'] = g_top + "/c";
  g_folder['D' - 'A'] = g_top + "/d";
  g_folder['E' - 'A'] = g_top + "/e";
}

bool Within(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// The deepest part of `path` that exists, with every link resolved.
std::string RealPrefix(std::string path) {
  while (true) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string r = real;
      std::free(real);
      return r;
    }
    size_t cut = path.rfind('/');
    if (cut == std::string::npos || cut == 0) return "/";
    path.resize(cut);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeScratch();
  std::string name(reinterpret_cast<const char*>(data), size);
  name.resize(std::strlen(name.c_str()));  // a script's text ends at a zero byte here
  std::string host = "sentinel";
  APIRET rc = os2::HostPath(name.c_str(), &host);
  if (rc != NO_ERROR) TV_FUZZ_CHECK(host.empty());
  if (name.empty()) {
    TV_FUZZ_CHECK(rc == NO_ERROR && host.empty());
    return 0;
  }
  std::string slashed = name;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  char letter = doscalls::DriveOf(slashed);
  if (rc == ERROR_FILENAME_EXCED_RANGE) {
    TV_FUZZ_CHECK(name.size() >= PATH_MAX / 2);  // only a long name can pass the limit
    return 0;
  }
  if (!letter) {
    TV_FUZZ_CHECK(rc == NO_ERROR && !host.empty());
    return 0;
  }
  if (letter == 'N') {
    TV_FUZZ_CHECK(rc == ERROR_NOT_READY);
    return 0;
  }
  const std::string& folder = g_folder[letter - 'A'];
  if (folder.empty()) {
    TV_FUZZ_CHECK(rc == ERROR_INVALID_DRIVE);
    return 0;
  }
  TV_FUZZ_CHECK(rc == NO_ERROR);
  TV_FUZZ_CHECK(Within(host, folder));
  // Past the drive's folder: plain names only, no "." or ".." and no empty part (but for
  // the slash a name ending in one keeps).
  std::string rest = host.substr(folder.size());
  for (size_t i = 0; i < rest.size();) {
    TV_FUZZ_CHECK(rest[i] == '/');
    size_t j = rest.find('/', i + 1);
    if (j == std::string::npos) j = rest.size();
    std::string part = rest.substr(i + 1, j - i - 1);
    TV_FUZZ_CHECK(part != "." && part != "..");
    TV_FUZZ_CHECK(!part.empty() || (j == rest.size() && slashed.back() == '/'));
    i = j;
  }
  // The links in the scratch drives all stay inside them, so what exists does too.
  TV_FUZZ_CHECK(Within(RealPrefix(host), folder));
  std::string again;
  TV_FUZZ_CHECK(os2::HostPath(host.c_str(), &again) == NO_ERROR && again == host);
  return 0;
}
