// This layer's own file services, beyond the old platform's (os2file.h): turning the old
// platform's file names into host paths, and the state of the hard-error switch.
//
// Every service that takes a file name goes through HostPath, and so may any function that
// opens a file itself: "C:\CONFIG\a.txt", "d:x\y", ".\SUBPROCS\NAME" and plain Linux paths
// all come out as paths the host can open.
//
// Drive letters map to folders the way Wine maps them: a folder of links named after the
// letters, $XDG_CONFIG_HOME/tolvanes/drives (by default ~/.config/tolvanes/drives), where
// the link "d:" (or "D:") points at the folder that serves as D:. C: is / unless a link
// says otherwise; a letter without a link is no drive.
#pragma once

#include <string>

#include "os2def.h"

namespace os2 {

// The host path for an old-platform or host name. Both '\' and '/' separate parts; a
// leading drive letter maps to its folder, and ".." never climbs above a drive's folder; a
// name without a drive is relative to the current directory and one starting with a
// separator is a host path. A part whose exact case is not found matches an entry of any
// case (letters A to Z), as on the old platform's file systems: its lower-case spelling
// when that exists, else the first such entry in byte order. Parts that exist in no case
// are kept as written, so a new file keeps the name it was given.
// Answers NO_ERROR, or the old platform's code for a name that cannot be mapped:
// ERROR_INVALID_DRIVE for a letter with no folder, ERROR_NOT_READY for a letter whose
// link leads nowhere, ERROR_FILENAME_EXCED_RANGE for a path longer than the host allows.
APIRET HostPath(const char* name, std::string* host);

// The host folder of a drive letter (a to z in either case), absolute and with links
// resolved. The same answers as HostPath.
APIRET DriveFolder(char letter, std::string* folder);

}  // namespace os2

// The hard-error switch DosError last set (FERR_* bits).
ULONG DosErrorState();
