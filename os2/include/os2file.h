// File-system, search, name-editing and file-handle services of the stand-in platform.
//
// Records that callers size by bytes (FSQBUFFER2, FSINFO, FILEFINDBUF3, ...) keep the old
// platform's layouts: its ULONG was 32 bits, so their 32-bit fields are uint32_t here, while
// the parameters of the services use this layer's ULONG like every other service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os2def.h"

// --- hard-error messages ---
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001
#define FERR_ENABLEEXCEPTION 0x0000
#define FERR_DISABLEEXCEPTION 0x0002

// Switches the system's hard-error messages for the calling process off or on. No message
// is ever shown on this platform; the switch is kept so DosErrorState (tv/files.h) can
// tell it.
APIRET DosError(ULONG error);

// --- what serves a drive ---
#define FSAIL_QUERYNAME 1
#define FSAIL_DEVNUMBER 2
#define FSAIL_DRVNUMBER 3

#define FSAT_CHARDEV 1
#define FSAT_PSEUDODEV 2
#define FSAT_LOCALDRV 3
#define FSAT_REMOTEDRV 4

// The answer of DosQueryFSAttach: four 16-bit counts, then the device name, the file-system
// name and the file system's data, each followed by a zero byte. The file-system name thus
// begins cbName + 9 bytes into the record; callers hand over a block far larger than this.
struct FSQBUFFER2 {
  USHORT iType;
  USHORT cbName;
  USHORT cbFSDName;
  USHORT cbFSAData;
  UCHAR szName[1];
  UCHAR szFSDName[1];
  UCHAR rgFSAData[1];
};
typedef FSQBUFFER2* PFSQBUFFER2;

// Level FSAIL_QUERYNAME: `device` is a drive name, a letter and a colon ("C:"). The
// file-system name is the type the host's mount table gives for the drive's folder (ext4,
// tmpfs, nfs4, ...); the data is the mount's source (a device path, a share, or a word).
// ERROR_INVALID_DRIVE for a letter without a folder or a name that is no drive name,
// ERROR_NOT_READY for a folder that is missing, ERROR_BUFFER_OVERFLOW when the answer does
// not fit *cbBuffer (which then holds the size needed).
APIRET DosQueryFSAttach(PCSZ device, ULONG ordinal, ULONG level, PFSQBUFFER2 buffer,
                        PULONG cbBuffer);

// --- drive information ---
#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

#pragma pack(push, 2)
struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
};
struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};
struct VOLUMELABEL {
  UCHAR cch;
  CHAR szVolLabel[12];  // a longer label runs on into the caller's block when it has room
};
struct FSINFO {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  VOLUMELABEL vol;
};
struct FSALLOCATE {
  uint32_t idFileSystem;
  uint32_t cSectorUnit;
  uint32_t cUnit;
  uint32_t cUnitAvail;
  USHORT cbSector;
};
#pragma pack(pop)
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "packed dates");
static_assert(offsetof(FSINFO, vol) == 4, "the label follows four bytes of date and time");
static_assert(sizeof(FSALLOCATE) == 18, "old layout");

// Drive number 0 is the current drive, 1 is A:, 26 is Z:. Level FSIL_VOLSER fills FSINFO:
// the label of the device behind the drive's folder (length 0 when the file system has no
// device or no label; the creation stamp is 0, as the host keeps none we can read).
// Level FSIL_ALLOC fills FSALLOCATE from the file system's block counts.
// ERROR_INVALID_DRIVE, ERROR_NOT_READY as for DosQueryFSAttach; ERROR_ACCESS_DENIED when
// the device may not be read by this user and the system's blkid cache does not know it;
// ERROR_INVALID_LEVEL; ERROR_BUFFER_OVERFLOW when the record (with the whole label and its
// zero byte) does not fit cb.
APIRET DosQueryFSInfo(ULONG disknum, ULONG level, PVOID buffer, ULONG cb);

// --- system values ---
#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_PAGE_SIZE 10
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTAVAILMEM 19
#define QSV_MAX_COMP_LENGTH 23
#define QSV_MAX 23

// Fills one 32-bit value per index from first to last. ERROR_INVALID_PARAMETER for an
// index outside 1..QSV_MAX, an index this platform has no value for, or first > last;
// ERROR_BUFFER_OVERFLOW when cb is smaller than 4 bytes per index.
APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG cb);

// --- file searches ---
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020
#define MUST_HAVE_READONLY (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED (FILE_ARCHIVED << 8)

#define HDIR_SYSTEM 1
#define HDIR_CREATE 0xFFFFFFFFu
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYEASFROMLIST 3
#define CCHMAXPATHCOMP 256

#pragma pack(push, 2)
struct FILEFINDBUF3 {
  uint32_t oNextEntryOffset;  // 0 in the last entry of a block
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  uint32_t cbFile;       // the size, or all ones for a file of 4 GiB or more
  uint32_t cbFileAlloc;  // likewise
  uint32_t attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
};
#pragma pack(pop)
static_assert(sizeof(FILEFINDBUF3) == 286, "old layout");

// Starts a search for the entries matching `wanted`: a name whose last part may hold the
// wildcards '*' (any run of characters) and '?' (one character); matching ignores case
// (letters A to Z), and a name without a period also matches as if it ended in one, so
// "*.*" matches every name. `attr` holds the attributes an entry may have: FILE_HIDDEN
// (names starting with a period), FILE_SYSTEM (devices, pipes, sockets), FILE_DIRECTORY;
// read-only (no owner write bit) and archived never keep an entry out. Its high byte holds
// attributes an entry must have (MUST_HAVE_*). *phdir is HDIR_CREATE for a new handle,
// HDIR_SYSTEM for the process's shared one, or a handle to reuse. Fills up to *count
// entries (level FIL_STANDARD) and sets *count to the number filled.
// ERROR_NO_MORE_FILES when nothing matches (no handle is made), ERROR_PATH_NOT_FOUND,
// ERROR_INVALID_DRIVE, ERROR_NOT_READY, ERROR_INVALID_LEVEL, ERROR_BUFFER_OVERFLOW (not even
// one entry fits), ERROR_INVALID_HANDLE, ERROR_NO_MORE_SEARCH_HANDLES.
APIRET DosFindFirst(PCSZ wanted, HDIR* phdir, ULONG attr, PVOID buffer, ULONG cb,
                    PULONG count, ULONG level);
// The next entries of a search; ERROR_NO_MORE_FILES at its end.
APIRET DosFindNext(HDIR hdir, PVOID buffer, ULONG cb, PULONG count);
// Ends a search and frees its handle; ERROR_INVALID_HANDLE for one that is not open.
APIRET DosFindClose(HDIR hdir);

// --- path search ---
#define SEARCH_PATH 0x0000
#define SEARCH_CUR_DIRECTORY 0x0001
#define SEARCH_ENVIRONMENT 0x0002
#define SEARCH_IGNORENETERRS 0x0004

// Looks for `name` in the current directory (with SEARCH_CUR_DIRECTORY) and then in each
// directory of `path`, a list separated by semicolons (with SEARCH_ENVIRONMENT, `path` names
// an environment variable holding such a list; a Linux list separated by colons works too).
// Writes the host path found, made absolute. A directory of the list that cannot be
// reached is passed over; one on a drive whose folder is missing ends the search with
// ERROR_NOT_READY unless SEARCH_IGNORENETERRS is given. ERROR_FILE_NOT_FOUND when found
// nowhere, ERROR_BUFFER_OVERFLOW when the name found does not fit cb.
APIRET DosSearchPath(ULONG flags, PCSZ path, PCSZ name, PVOID buffer, ULONG cb);

// --- name editing ---
// Level 1: builds a new name from `source` and the edit pattern `edit`: '?' copies one
// character of the source (none at a period or at the end), '*' copies the source up to the
// first character that equals (ignoring case) the character after the '*' in the pattern,
// a period moves the source on past its next period, any other character is taken from the
// pattern and steps over one source character (not over a period). ERROR_INVALID_PARAMETER
// for another level or a missing text, ERROR_INVALID_NAME when either text holds a path
// separator, ERROR_BUFFER_OVERFLOW when the name does not fit cb.
APIRET DosEditName(ULONG level, PCSZ source, PCSZ edit, PVOID target, ULONG cb);

// --- file handles ---
// The number of file handles the process may hold: the soft limit of open files, raised
// with the hard limit when that is allowed. ERROR_INVALID_PARAMETER for a count below the
// handles in use or above what the system can give any process; ERROR_NOT_ENOUGH_MEMORY
// when the system refuses more to this process.
APIRET DosSetMaxFH(ULONG count);
// Changes the number by *change (which may be negative) and writes the total in force
// afterwards into *total, whether or not the change was made.
APIRET DosSetRelMaxFH(PLONG change, PULONG total);
