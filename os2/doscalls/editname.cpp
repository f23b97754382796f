// DosEditName: a name built from a source name and an edit pattern, as a copy command
// builds target names ("copy *.txt *.bak").
//
// The pattern is read left to right against a position in the source:
//   '?'  copies the source character there and steps on, unless it is a period or the
//        source has ended (then it copies nothing);
//   '*'  copies source characters up to the first one that equals (ignoring case) the
//        pattern character after the '*', or to the end of the source;
//   '.'  writes a period and moves the source position past the source's next period, so
//        the periods of pattern and source pair up counting from the left;
//   any other character is written as it stands in the pattern, and the source position
//        steps over one character (never over a period), so it takes that character's
//        place. The pattern's case therefore wins where the two differ.
#include <cstring>
#include <string>

#include "base/errors.h"
#include "os2err.h"
#include "os2file.h"
#include "doscalls/paths.h"

static APIRET EditName(ULONG level, PCSZ source, PCSZ edit, PVOID target, ULONG cb) {
  if (level != 1 || !source || !edit || !target) return ERROR_INVALID_PARAMETER;
  // Both texts are single names: a path part in either is no name to edit.
  if (std::strpbrk(source, "\\/") || std::strpbrk(edit, "\\/")) return ERROR_INVALID_NAME;
  std::string out;
  const char* s = source;
  for (const char* e = edit; *e; ++e) {
    switch (*e) {
      case '?':
        if (*s && *s != '.') out += *s++;
        break;
      case '*': {
        char until = e[1];
        while (*s && !(until && base::FoldLower(*s) == base::FoldLower(until))) out += *s++;
        break;
      }
      case '.':
        while (*s && *s != '.') ++s;
        if (*s) ++s;
        out += '.';
        break;
      default:
        out += *e;
        if (*s && *s != '.') ++s;
        break;
    }
  }
  if (out.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(target, out.c_str(), out.size() + 1);
  return NO_ERROR;
}

APIRET DosEditName(ULONG level, PCSZ source, PCSZ edit, PVOID target, ULONG cb) {
  return base::Guarded([&] { return EditName(level, source, edit, target, cb); });
}
