// Drives, paths and names: thin layers over one platform service each.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "os2err.h"
#include "tv/files.h"
#include "os2file.h"

// type = RxQueryDriveType('c')
// The file system serving a drive as the system names it (ext4, tmpfs, nfs4, ...), or
// NOTREADY. 'c', ' c ' and 'C:' all name drive C:.
TV_FUNCTION(RxQueryDriveType) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  if (call.HasZero(0)) {
    call.Set("NOTREADY");  // no drive has a zero byte in its name
    return tv::kHandled;
  }
  const char* arg = call.Text(0);
  while (*arg == ' ') ++arg;
  std::string device(arg, std::min<size_t>(std::char_traits<char>::length(arg), 14));
  tv::UpperInPlace(device);
  while (!device.empty() && device.back() == ' ') device.pop_back();
  if (device.empty() || device.back() != ':') device += ':';

  std::vector<unsigned char> block(4096);
  auto* info = reinterpret_cast<FSQBUFFER2*>(block.data());
  ULONG length = ULONG(block.size());
  DosError(FERR_DISABLEHARDERR);
  APIRET rc = DosQueryFSAttach(device.c_str(), 0, FSAIL_QUERYNAME, info, &length);
  DosError(FERR_ENABLEHARDERR);
  if (rc != NO_ERROR) {
    call.Set("NOTREADY");
    return tv::kHandled;
  }
  call.Set(reinterpret_cast<const char*>(block.data()) + info->cbName + 9);
  return tv::kHandled;
}

// label = RxVolumeLabel('c:')
// Only the first character counts, and it must be a letter.
TV_FUNCTION(RxVolumeLabel) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  char letter = tv::Upper(call.Text(0)[0]);
  if (letter < 'A' || letter > 'Z') return tv::kIncorrectCall;
  unsigned char block[72] = {};
  APIRET rc = DosQueryFSInfo(ULONG(letter - 64), FSIL_VOLSER, block, sizeof block);
  if (rc != NO_ERROR) {
    call.Set("Error Querying drive label");
    return tv::kHandled;
  }
  const auto* info = reinterpret_cast<const FSINFO*>(block);
  if (info->vol.cch == 0) {
    call.Set("NO LABEL");
    return tv::kHandled;
  }
  // The service never reports more than the block holds.
  call.Set(std::string_view(info->vol.szVolLabel, info->vol.cch));
  return tv::kHandled;
}

// drive = RxBootDrive()
// Any arguments are ignored.
TV_FUNCTION(RxBootDrive) {
  uint32_t drive = 0;
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR)
    return tv::kIncorrectCall;
  char letter[2] = {char(drive + 64), 0};
  call.Set(letter);
  return tv::kHandled;
}

// found = RxFileExists('c:\config.sys')  or  RxFileExists('*.txt')
// 1 when at least one file (never a directory) matches.
TV_FUNCTION(RxFileExists) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  // No file has a zero byte in its name; cut there, the name would be another file's.
  if (call.HasZero(0)) {
    call.Set("0");
    return tv::kHandled;
  }
  // The first match of the search DosFindFirst would make, without taking a search handle
  // (left open, every call would use up one) or filling in the entry, which is not used.
  APIRET rc = os2::FindAny(call.Text(0), FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  call.Set(rc == NO_ERROR ? "1" : "0");
  return tv::kHandled;
}

// full = RxSearchPath('C:\OS2;C:\BIN', 'cmd.exe')
// The current directory first, then the list (upper-cased, which the platform's names
// forgive); empty when the file is nowhere.
TV_FUNCTION(RxSearchPath) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  if (call.AnyHasZero(2)) return tv::kHandled;  // found nowhere: no name holds a zero byte
  // The list goes as written: a folder there in the caller's spelling is searched in that
  // spelling (one stat), any other through its upper-case spelling, which the platform's
  // names forgive; a full name of any length is answered whole.
  std::string full;
  APIRET rc = os2::SearchPathAsWritten(call.Text(0), call.Text(1), &full);
  if (rc == NO_ERROR) {
    call.Set(full);
    return tv::kHandled;
  }
  if (rc == ERROR_FILE_NOT_FOUND) return tv::kHandled;
  return rc;
}

// name = RxMatchWildCard('report.txt', '*.bak')
// The result is left as the interpreter gave it until the arguments have passed.
TV_FUNCTION_RAW(RxMatchWildCard) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  if (call.AnyHasZero(2)) {
    call.Set("Invalid name");  // cut at the zero byte, it would be another name
    return tv::kHandled;
  }
  const char* source = call.Text(0);
  const char* edit = call.Text(1);
  // An edited name is never longer than source and pattern together.
  size_t size = std::char_traits<char>::length(source) + std::char_traits<char>::length(edit) + 1;
  std::vector<char> target(std::max<size_t>(size, 256));
  APIRET rc = DosEditName(1, source, edit, target.data(), ULONG(target.size()));
  switch (rc) {
    case NO_ERROR: call.Set(target.data()); break;
    case ERROR_INVALID_PARAMETER: call.Set("Invalid parameter"); break;
    case ERROR_INVALID_NAME: call.Set("Invalid name"); break;
    default: call.SetF("Unknown return code: %d", int(rc)); break;
  }
  return tv::kHandled;
}

// call RxSetFileHandles 40
// 0 and 1 are refused; a negative count reaches the system as a huge one.
TV_FUNCTION(RxSetFileHandles) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  uint32_t count = tv::ReadDecimal(call.Text(0));
  if (count <= 1) return tv::kIncorrectCall;
  APIRET rc = DosSetMaxFH(count);
  if (rc == ERROR_NOT_ENOUGH_MEMORY) call.Set("Not enough memory");
  else if (rc == ERROR_INVALID_PARAMETER) call.Set("Invalid parameter");
  return tv::kHandled;
}

// total = RxAddFileHandles(10)
// The new number of handles, formatted into the interpreter's own result buffer.
TV_FUNCTION_RAW(RxAddFileHandles) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  LONG change = tv::ReadDecimalSigned(call.Text(0));
  ULONG total = 0;
  DosSetRelMaxFH(&change, &total);
  size_t capacity = 0;
  char* buffer = call.InterpreterBuffer(&capacity);
  char local[32];
  if (!buffer || capacity == 0) {
    buffer = local;
    capacity = sizeof local;
  }
  int n = std::snprintf(buffer, capacity, "%lu", total);
  if (n < 0 || size_t(n) >= capacity) {
    // The number did not fit a very small buffer: it goes into a block of its own.
    std::snprintf(local, sizeof local, "%lu", total);
    call.Set(local);
    return tv::kHandled;
  }
  call.Set(std::string_view(buffer, size_t(n)));
  return tv::kHandled;
}
