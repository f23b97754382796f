// Inside the platform layer only: the drive table and the pieces of the path translation
// that the file-system services share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "os2def.h"

namespace os2 {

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

// "X:" at the start of a name (X a letter): the upper-case letter, else 0.
char DriveOf(const std::string& name);

}  // namespace os2
