// DosFindFirst and DosFindNext on any search name, in a scratch folder that is the current
// directory (with a HOME of its own whose D: is that folder). Entries come back in blocks
// whose chain of offsets stays inside the caller's block, and for a name that is a plain
// pattern in the current folder they are exactly the folder's entries that match it.
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "doscalls/find.h"
#include "doscalls/paths.h"
#include "fuzz.h"
#include "os2err.h"
#include "os2file.h"
#include "scratch.h"

namespace {

std::string g_top;

void MakeScratch() {
  if (!g_top.empty()) return;
  g_top = tv_fuzz::ScratchHome("tv-fuzz-find", {"here/Dir1/inner"},
                               {"here/abc", "here/ABC.txt", "here/a.b.c", "here/.hidden",
                                "here/noext", "here/x y", "here/Dir1/inner/f.TXT"});
  TV_FUZZ_CHECK(symlink((g_top + "/here").c_str(),
                        (g_top + "/home/.config/tolvanes/drives/d:").c_str()) == 0);
  TV_FUZZ_CHECK(chdir((g_top + "/here").c_str()) == 0);
}

constexpr ULONG kAll = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// The names in one filled block, checking that its chain of entries stays inside it.
void Collect(const unsigned char* block, ULONG cb, ULONG count, std::vector<std::string>* names) {
  size_t at = 0;
  for (ULONG i = 0; i < count; ++i) {
    TV_FUZZ_CHECK(at + offsetof(FILEFINDBUF3, achName) < cb);
    FILEFINDBUF3 h;
    std::memcpy(&h, block + at, offsetof(FILEFINDBUF3, achName));
    const char* name = reinterpret_cast<const char*>(block + at + offsetof(FILEFINDBUF3, achName));
    TV_FUZZ_CHECK(at + offsetof(FILEFINDBUF3, achName) + h.cchName < cb);
    TV_FUZZ_CHECK(name[h.cchName] == 0 && std::strlen(name) == h.cchName);
    names->emplace_back(name);
    TV_FUZZ_CHECK((h.oNextEntryOffset == 0) == (i + 1 == count));
    at += h.oNextEntryOffset;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeScratch();
  if (size == 0) return 0;
  ULONG per_call = data[0] % 4 + 1;
  std::string wanted(reinterpret_cast<const char*>(data) + 1, size - 1);
  wanted.resize(std::strlen(wanted.c_str()));

  std::vector<unsigned char> block(per_call * sizeof(FILEFINDBUF3));
  ULONG cb = ULONG(block.size());
  HDIR h = HDIR_CREATE;
  ULONG count = per_call;
  std::vector<std::string> names;
  APIRET rc = DosFindFirst(wanted.c_str(), &h, kAll, block.data(), cb, &count, FIL_STANDARD);
  if (rc == NO_ERROR) {
    TV_FUZZ_CHECK(count >= 1 && count <= per_call);
    Collect(block.data(), cb, count, &names);
    while (true) {
      count = per_call;
      APIRET next = DosFindNext(h, block.data(), cb, &count);
      if (next == ERROR_NO_MORE_FILES) break;
      TV_FUZZ_CHECK(next == NO_ERROR && count >= 1 && count <= per_call);
      Collect(block.data(), cb, count, &names);
      TV_FUZZ_CHECK(names.size() < 10000000);  // a search that never ends
    }
    TV_FUZZ_CHECK(DosFindClose(h) == NO_ERROR);
  } else {
    TV_FUZZ_CHECK(count == 0);
    TV_FUZZ_CHECK(rc == ERROR_NO_MORE_FILES || rc == ERROR_PATH_NOT_FOUND ||
                  rc == ERROR_INVALID_DRIVE || rc == ERROR_FILENAME_EXCED_RANGE ||
                  rc == ERROR_INVALID_PARAMETER);
    if (wanted.empty()) return 0;
  }

  // A pattern with wildcards in the current folder, which is also D:'s: exactly the entries
  // that match.
  std::string pattern = wanted;
  if (doscalls::DriveOf(pattern) == 'D') {
    pattern.erase(0, 2);
    if (!pattern.empty() && (pattern[0] == '\\' || pattern[0] == '/')) pattern.erase(0, 1);
  }
  if (pattern.empty() || pattern.find_first_of("\\/") != std::string::npos ||
      doscalls::DriveOf(pattern))
    return 0;
  if (pattern.find_first_of("*?") == std::string::npos && pattern.back() != '.') return 0;
  std::multiset<std::string> expected;
  if (DIR* d = opendir(".")) {
    while (struct dirent* e = readdir(d))
      if (doscalls::MatchName(pattern.c_str(), e->d_name)) expected.insert(e->d_name);
    closedir(d);
  }
  TV_FUZZ_CHECK(std::multiset<std::string>(names.begin(), names.end()) == expected);
  TV_FUZZ_CHECK(rc == (expected.empty() ? ERROR_NO_MORE_FILES : NO_ERROR));
  return 0;
}
