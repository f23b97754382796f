// The desktop shared with other programs: the task switch list and the clipboard.
//
// With a display both are the display's: the switch list is the window manager's list of
// client windows (our own frames answered by their own handles), the clipboard is the X
// CLIPBOARD selection in the text formats other programs use. Without a display the switch
// list holds the frames of the calling process, and the clipboard is one per user, kept in a
// file of the user's own so that every process of the user sees it and it outlives the
// process that set it.
#pragma once

#include "os2win.h"

typedef LHANDLE HSWITCH;
typedef LHANDLE HPROGRAM;

// Ours: a request to the window manager that it did not carry out in time (a minimize that
// did not happen), as against a window that is not there (PMERR_INVALID_HWND).
#define PMERR_WM_NO_ANSWER 0x1020
// Ours: the clipboard holds something that could not be read (see WinQueryClipbrdData).
#define PMERR_CLIPBOARD_UNREADABLE 0x1021

// --- Switch list ---
// One entry. Titles are whole texts of any length (the old record held 63 characters): the
// title's bytes live in the same buffer, after the entries, and are not zero-terminated
// within the count cchSwtitle (a zero follows them all the same).
typedef struct _SWCNTRL {
  HWND hwnd;          // the task's main window
  HWND hwndIcon;
  HPROGRAM hprog;
  PID idProcess;      // 0 when the window does not say
  ULONG idSession;
  ULONG uchVisibility;
  ULONG fbJump;
  ULONG bProgType;
  ULONG cchSwtitle;   // the title's length in bytes
  PCSZ pszSwtitle;    // the title, in the caller's buffer
} SWCNTRL, *PSWCNTRL;

typedef struct _SWENTRY {
  HSWITCH hswitch;    // what WinSwitchToProgram takes
  SWCNTRL swctl;
} SWENTRY, *PSWENTRY;

typedef struct _SWBLOCK {
  ULONG cswentry;     // entries filled
  SWENTRY aswentry[1];
} SWBLOCK, *PSWBLOCK;

// Answers the bytes a buffer needs for the whole list as it is now (ours: the old service
// answered the number of entries). With a buffer, fills as many whole entries (titles
// included) as fit in cbBuf and sets cswentry to their number; a caller whose buffer was too
// small (the answer is larger than cbBuf) reads again with the size answered, so a list that
// grew between two reads loses nothing and overflows nothing.
ULONG WinQuerySwitchList(HAB hab, PSWBLOCK pswblk, ULONG cbBuf);
// Brings the entry's window to the front (restored when it was minimized) and makes it the
// active window; with a display through the window manager. 0 on success, else an error code.
ULONG WinSwitchToProgram(HSWITCH hswitch);

// --- Clipboard ---
#define CF_TEXT 1
#define CFI_POINTER 0x0400

// Serialises the package's users of the clipboard, across processes and threads: one opener
// at a time, waiting up to a few seconds for another to close it. A thread that holds it may
// open it again (each open needs its close).
BOOL WinOpenClipbrd(HAB hab);
BOOL WinCloseClipbrd(HAB hab);
// Removes everything on the clipboard. The clipboard must be open.
BOOL WinEmptyClipbrd(HAB hab);
// CF_TEXT with CFI_POINTER: ulData is the address of a zero-terminated text, read up to its
// first zero byte. The clipboard copies the text; with a display it stays available to other
// programs after this process ends. FALSE when the clipboard is not open or the text cannot
// be given to it.
BOOL WinSetClipbrdData(HAB hab, ULONG ulData, ULONG fmt, ULONG rgfFmtInfo);
// The address of the clipboard's text (zero-terminated), or 0 when it holds none. The text
// belongs to the clipboard and stays readable until the calling thread closes it. 0 with the
// last error PMERR_CLIPBOARD_UNREADABLE when the text could not be read: the program that
// holds the clipboard did not answer in time, or (without a display) the clipboard's file is
// not a regular file of the user's.
ULONG WinQueryClipbrdData(HAB hab, ULONG fmt);
