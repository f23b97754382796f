// tv_host: a program that embeds the REXX interpreter and carries its own sub-procedures.
//
//   tv_host script.rexx [arguments]
//
// It runs the script on its main thread, as any program embedding Regina does. Linked into
// it is a resource table built by tools/tvres from worker.rexx and printer.rexx, so a
// script it runs finds the sub-procedures WORKER and PRINTER there: RxThread('printer')
// starts the program text the table holds, and no SUBPROCS folder is needed.
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s script.rexx [arguments]\n", argv[0]);
    return 2;
  }
  std::string words;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) words += ' ';
    words += argv[i];
  }
  RXSTRING arg;
  MAKERXSTRING(arg, words.data(), ULONG(words.size()));
  RXSTRING result;
  MAKERXSTRING(result, nullptr, 0);
  SHORT rc = 0;
  APIRET started = RexxStart(1, &arg, argv[1], nullptr, "CMD", RXCOMMAND, nullptr, &rc, &result);
  if (result.strptr) RexxFreeMemory(result.strptr);
  if (started != 0) {
    std::fprintf(stderr, "%s: the interpreter could not run %s (%lu)\n", argv[0], argv[1],
                 static_cast<unsigned long>(started));
    return 1;
  }
  return rc;
}
