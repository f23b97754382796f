// Inside the platform layer only: the drive table and the pieces of the path translation
// that the file-system services share.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "os2def.h"

namespace doscalls {

// The folder of drive links: $XDG_CONFIG_HOME/tolvanes/drives when that is an absolute
// path, else $HOME/.config/tolvanes/drives (the account's home when HOME is unset).
std::string DrivesFolder();

// Every drive with a folder that exists, A to Z: (upper-case letter, resolved folder).
std::vector<std::pair<char, std::string>> ListDrives();

// The drive whose folder holds the current directory (the deepest one), else C.
char CurrentDrive();
// The first drive whose folder is /, else C.
char BootDrive();

// The entry of `dir` whose name equals `name` ignoring the case of A to Z; the first in
// byte order when several do. False when there is none or the folder cannot be read.
bool FindNoCase(const std::string& dir, const std::string& name, std::string* found);

// What a folder's kept listing says about a name, from the folder's stat as the caller just
// took it: whether the name is there as written (exact), in lower case (lower), and the first
// entry in byte order that folds to it (first, empty when none). A listing is only kept for
// a folder whose stamp has not moved for two seconds: false when none is kept for this one.
struct Spellings {
  bool exact = false;
  bool lower = false;
  std::string first;
};
// lower is the name in lower case (LowerCopy), which the caller has at hand.
bool KeptSpellings(const struct stat& folder, const std::string& name, const std::string& lower,
                   Spellings* out);
// The same, reading the folder (and keeping its listing) when no listing of it is kept.
bool FolderSpellings(const std::string& dir, const struct stat& folder, const std::string& name,
                     const std::string& lower, Spellings* out);
// A name without a drive as the translation joins it: backslashes as slashes, empty and "."
// parts dropped, "." for nothing. The host path the translation answers for a name that
// exists as written.
std::string HostForm(const std::string& name);

// "X:" at the start of a name (X a letter): the upper-case letter, else 0.
char DriveOf(const std::string& name);

}  // namespace doscalls
