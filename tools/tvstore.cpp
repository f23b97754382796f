// Lists the live named objects of the user's namespace, one a line: the kind, a blank, the
// name. Dead objects it meets on the way (their last holder was killed) are freed first.
//   tvstore [folder]
#include <cstdio>
#include <string>

#include "store/store.h"

int main(int argc, char** argv) {
  if (argc > 1) os2::store::SetRootForTesting(argv[1]);
  os2::store::ForEachLive([](std::string_view name, os2::store::Kind kind) {
    const char* k = kind == os2::store::Kind::kMemory ? "memory"
                    : kind == os2::store::Kind::kEvent ? "event"
                                                       : "mutex";
    std::printf("%s %.*s\n", k, int(name.size()), name.data());
  });
  return 0;
}
