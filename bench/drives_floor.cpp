// The floor for the drive and path benchmark (bench/drives.sh): plain C++ doing the same
// work as each measured call, with no interpreter and no name translation.
//   bench_drives_floor [iterations]  prints "<case> <microseconds per call>" lines.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2file.h"

template <class F>
static double PerCall(long n, F f) {
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) f();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / double(n);
}

static volatile int sink;

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 20000;
  struct stat st;
  std::printf("exists %.3f\n", PerCall(n, [&] { sink = stat("/etc/passwd", &st) == 0; }));
  // The cheapest case-forgiving lookup: as written, then in lower case.
  std::printf("exists_case %.3f\n", PerCall(n, [&] {
    sink = stat("/ETC/PASSWD", &st) == 0 || stat("/etc/passwd", &st) == 0;
  }));
  std::printf("wildcard %.3f\n", PerCall(n, [&] {
    DIR* d = opendir("/etc");
    bool any = false;
    while (struct dirent* e = readdir(d)) {
      size_t len = std::strlen(e->d_name);
      if (len > 5 && strcasecmp(e->d_name + len - 5, ".conf") == 0) { any = true; break; }
    }
    closedir(d);
    sink = any;
  }));
  // Case-sensitive: the least any search of this list can do.
  std::printf("search %.3f\n", PerCall(n, [&] {
    sink = stat("./ls", &st) == 0 || stat("/usr/local/bin/ls", &st) == 0 || stat("/usr/bin/ls", &st) == 0;
  }));
  // The fixture of bench/drives.sh: 20 folders, the name in the last, case-sensitive stats.
  std::string fixture = argc > 2 ? argv[2] : "/nonexistent";
  auto search20 = [&](const char* name) {
    bool hit = stat(name, &st) == 0;
    char path[4096];
    for (int i = 1; i <= 20 && !hit; ++i) {
      std::snprintf(path, sizeof path, "%s/f%02d/%s", fixture.c_str(), i, name);
      hit = stat(path, &st) == 0;
    }
    sink = hit;
  };
  std::printf("search20 %.3f\n", PerCall(n, [&] { search20("target"); }));
  std::printf("search20miss %.3f\n", PerCall(n, [&] { search20("absent"); }));
  std::string deep = fixture + "/a/b/c/d/missing.txt";
  std::printf("missing %.3f\n", PerCall(n, [&] { sink = stat(deep.c_str(), &st) == 0; }));
  std::printf("editname %.3f\n", PerCall(n, [&] {
    char out[256];
    sink = int(DosEditName(1, "report.txt", "*.bak", out, sizeof out));
  }));
  return 0;
}
