// Turning the old platform's file names into host paths.
//
// Every service that takes a file name goes through HostPath, and so may any function that
// opens a file itself: "C:\CONFIG\a.txt", "d:x\y", ".\SUBPROCS\NAME" and plain Linux paths
// all come out as paths the host can open.
#pragma once

#include <string>

#include "os2def.h"

namespace os2 {

// The host path for an old-platform or host name. Both '\' and '/' separate parts; a
// leading drive letter maps to its folder; a name without a drive is relative to the
// current directory. Answers NO_ERROR, or the old platform's code for a name that cannot
// be mapped (for example ERROR_INVALID_DRIVE for a letter with no folder).
APIRET HostPath(const char* name, std::string* host);

}  // namespace os2
