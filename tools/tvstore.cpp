// Lists the live named objects of the user's namespace, one a line: the kind, a blank, the
// name. Dead objects it meets on the way (their last holder was killed) are freed first.
//   tvstore [--folder DIR]
// A folder is only ever named by --folder: a mistyped word must not become a namespace
// folder (with a registry file the size of the whole namespace) wherever the user stood.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "store/store.h"

namespace {

const char kUsage[] =
    "usage: tvstore [--folder DIR]\n"
    "Lists the live globals, events and resources of this user, one a line: the kind\n"
    "(memory, event or mutex), a blank, the name. Objects whose last holder has died are\n"
    "freed on the way.\n"
    "  --folder DIR  the namespace folder to read (default /dev/shm/tolvanes-<uid>);\n"
    "                it must exist already\n"
    "  --help        this text\n";

int Refuse(const std::string& why) {
  std::fprintf(stderr, "tvstore: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--folder" && i + 1 < argc && argv[i + 1][0] != '\0') {
      folder = argv[++i];
    } else if (a.compare(0, 9, "--folder=") == 0 && a.size() > 9) {
      folder = a.substr(9);
    } else if (a == "--folder" || a == "--folder=") {
      return Refuse("--folder wants a folder");
    } else if (!a.empty() && a[0] == '-') {
      return Refuse("unknown option " + a);
    } else {
      return Refuse("unexpected argument " + a + " (a folder is named with --folder)");
    }
  }
  if (!folder.empty()) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return Refuse("no such folder: " + folder);
    store::SetRootForTesting(folder);
  }
  unsigned long count = 0;
  store::ForEachLive([&count](std::string_view name, store::Kind kind) {
    const char* k = kind == store::Kind::kMemory ? "memory"
                    : kind == store::Kind::kEvent ? "event"
                                                       : "mutex";
    std::printf("%s %.*s\n", k, int(name.size()), name.data());
    ++count;
  });
  // Said on the error stream, so a script that counts the lines of the listing still reads
  // none; a person at a terminal learns the listing is empty rather than broken.
  if (count == 0) std::fputs("tvstore: no live objects\n", stderr);
  return 0;
}
