// A host program with a 100 MB writable data segment that runs one REXX program on its main
// thread: bighost PROGRAM [ARG]. Suspending threads must not cost in proportion to the
// host's size, nor depend on how fast the machine can look through it.
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstdio>
#include <cstring>

namespace {
// Writable and in the program's own data segment; touched so that it is not dropped.
__attribute__((used)) char g_big[100u << 20];
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bighost PROGRAM [ARG]\n");
    return 2;
  }
  g_big[0] = 1;
  g_big[sizeof g_big - 1] = 1;
  RXSTRING arg;
  MAKERXSTRING(arg, argc > 2 ? argv[2] : const_cast<char*>(""), argc > 2 ? std::strlen(argv[2]) : 0);
  char buf[256];
  RXSTRING result;
  MAKERXSTRING(result, buf, sizeof buf);
  SHORT rc = 0;
  LONG r = RexxStart(1, &arg, argv[1], nullptr, "SYSTEM", RXCOMMAND, nullptr, &rc, &result);
  if (result.strptr && result.strptr != buf) RexxFreeMemory(result.strptr);
  if (r != 0) {
    std::fprintf(stderr, "bighost: RexxStart answered %ld\n", long(r));
    return 2;
  }
  return rc;
}
