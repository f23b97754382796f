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

#include <cstdio>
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

// A file looked for in the current directory and then along a list of folders, as
// DosSearchPath with SEARCH_CUR_DIRECTORY and SEARCH_IGNORENETERRS does for the list in upper
// case, but with the list as the caller wrote it: a folder that is there in the caller's
// spelling is taken in that spelling, and the name is found in it in any case from the
// folder's kept listing, so each folder costs one stat; a folder that is not there as
// written (or has a drive letter) is translated from its upper-case spelling as before.
// NO_ERROR with the absolute host path of the first match that is no folder,
// ERROR_FILE_NOT_FOUND, or the codes DosSearchPath answers.
APIRET SearchPathAsWritten(const char* list, const char* name, std::string* found);

// Whether DosFindFirst of the name or pattern with these attributes would find an entry:
// NO_ERROR when it would, else the code it would answer. No search handle is taken and no
// entry is filled in.
APIRET FindAny(const char* wanted, ULONG attr);

}  // namespace os2

// The hard-error switch DosError last set (FERR_* bits).
ULONG DosErrorState();

// --- text files ---
namespace os2 {

// Opens an old-platform or host name for reading bytes as text. A directory, and a character
// device (a terminal, /dev/zero, /dev/null), are no text files: ERROR_ACCESS_DENIED, for a
// device would be read without end. Other codes as HostPath and the open give them. A FIFO is
// read as its writer writes, waiting for a writer to come; a halt or a kill of the thread
// ends that wait, and the read then fails with EINTR.
APIRET OpenTextFile(const char* name, std::FILE** file);
// The same for readers that take a file in one piece (a dialog template): only a regular file
// is one. A FIFO, a device and a directory answer ERROR_ACCESS_DENIED, and the open never
// waits, so a FIFO that nobody writes to cannot hold the caller.
APIRET OpenRegularTextFile(const char* name, std::FILE** file);

// A file written from start to end, for writers that must never leave a file half written.
// A regular file (new, or one whose name is its only link) is written beside itself in the
// same folder and put in place by a rename only once Commit has flushed every byte, so a
// writer that fails or is killed halfway leaves the old file as it was. The new file keeps
// the old one's mode and owner; through a symbolic link the link's target is replaced and
// the link stays. What is not such a file (a FIFO, a device, a file with several links,
// whose other names must keep seeing the new content) is written straight through, as is a
// file whose folder cannot take another file or whose owner cannot be kept.
class FileWriter {
 public:
  FileWriter() = default;
  ~FileWriter();  // without a Commit, the old file stays and the new bytes are dropped
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Opens an old-platform or host name for writing; a file this user may not write is
  // refused as an open for writing would refuse it. The old platform's codes when it cannot
  // (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
  APIRET Open(const char* name);
  // Appends bytes; a failure sticks, and Commit then answers it.
  APIRET Write(const char* data, size_t size);
  // Puts the file in place. NO_ERROR only when every byte written has reached the file.
  APIRET Commit();

 private:
  void Drop();
  int fd_ = -1;
  std::string target_;  // the final host path, links resolved
  std::string temp_;    // the file being written, when it is put in place at the end
  APIRET failed_ = 0;
};

}  // namespace os2
