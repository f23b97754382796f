// The window layer of the stand-in platform: windows, classes, message queues, messages,
// focus, positions, accelerator tables and dialogs.
//
// Handles. HWND_DESKTOP (1) is the desktop window, parent of every top-level frame;
// HWND_OBJECT (2) is the parent of object windows. Every other window of the layer has a
// handle at 0x80000000 and up: the top bit, an 11-bit generation count and a 20-bit slot.
// A handle is looked up in a table, never dereferenced, and a slot's generation moves on when
// its window is destroyed, so a stale or made-up handle answers PMERR_INVALID_HWND.
//
// Threads. A window belongs to the thread that created it, and that thread needs a message
// queue (WinInitialize, WinCreateMsgQueue). WinSendMsg to a window of the calling thread calls
// its procedure at once; to a window of another thread it queues the message there and waits
// for the answer, serving messages sent to the caller's own windows meanwhile, so two threads
// sending to each other do not deadlock. A thread without a queue can send to any window; it
// only cannot own windows. When a thread's queue goes (WinDestroyMsgQueue, or the thread
// ends), its windows are destroyed and every sender still waiting on it gets 0.
//
// Constants that the package's callers pass are the old platform's values; the rest (marked
// "ours") are values of this layer, chosen to keep the old families' shapes.
#pragma once

#include "os2def.h"

#define EXPENTRY

typedef LHANDLE HACCEL;
typedef HWND* PHWND;
typedef ULONG ERRORID;
typedef BOOL32 BOOL;
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
// Insert-behind values of WinSetWindowPos and WinCreateWindow.
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// --- Packing of message parameters and results ---
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(HWND)(h))
#define MPFROMCHAR(c) ((MPARAM)(uintptr_t)(uint8_t)(c))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(uint16_t)(s))
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(uintptr_t)(((uint32_t)(uint16_t)(s1)) | (((uint32_t)(uint16_t)(s2)) << 16)))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(uint32_t)(l))
#define PVOIDFROMMP(mp) ((void*)(mp))
#define HWNDFROMMP(mp) ((HWND)(uint32_t)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)((uintptr_t)(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 24))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
// A 32-bit value, sign kept: the layer's list box answers -1, -2 and -3 come back this way.
#define LONGFROMMP(mp) ((LONG)(int32_t)(uint32_t)(uintptr_t)(mp))
#define ULONGFROMMP(mp) ((ULONG)(uint32_t)(uintptr_t)(mp))
#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(uint16_t)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)MPFROM2SHORT(s1, s2))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(uint32_t)(l))
#define PVOIDFROMMR(mr) ((void*)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((LONG)(int32_t)(uint32_t)(uintptr_t)(mr))
#define ULONGFROMMR(mr) ((ULONG)(uint32_t)(uintptr_t)(mr))

// --- Messages ---
#define WM_NULL 0x0000
#define WM_CREATE 0x0001          // mp1 control data, mp2 PCREATESTRUCT; reply TRUE refuses
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004          // mp1 TRUE enabled, FALSE disabled
#define WM_SHOW 0x0005            // mp1 TRUE shown, FALSE hidden
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007            // mp1 old (cx, cy), mp2 new (cx, cy) as two shorts
#define WM_ADJUSTWINDOWPOS 0x0008 // mp1 PSWP about to be applied
#define WM_SETWINDOWPARAMS 0x000A // mp1 PWNDPARAMS; reply TRUE when taken
#define WM_QUERYWINDOWPARAMS 0x000B
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F        // mp1 the other window, mp2 TRUE gaining / FALSE losing
#define WM_COMMAND 0x0020         // mp1 command id (short), mp2 (source, pointer) shorts
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030         // mp1 (id, notify code) shorts, mp2 control-specific
#define WM_INITDLG 0x003B         // mp1 focus window, mp2 create params
#define WM_FOCUSCHANGE 0x0045
#define WM_MINMAXFRAME 0x0046     // to a frame before SWP_MINIMIZE/MAXIMIZE/RESTORE; mp1 PSWP
#define WM_SETICON 0x0047         // mp1 HPOINTER; reply TRUE when taken
#define WM_QUERYICON 0x0048
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_CHAR 0x007A            // see the KC_* flags below
#define WM_PRESPARAMCHANGED 0x001E // mp1 the PP_* id that was set or removed
#define WM_USER 0x1000
// Ours: a request of the layer to its own procedures; never seen by a window procedure.
#define WM_TV_PRIVATE_FIRST 0x0F00
#define WM_TV_PRIVATE_LAST 0x0FFF

// WM_COMMAND sources (low short of mp2).
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// --- WM_CHAR: mp1 = fs (16 bits) | repeat (8) | scan code (8); mp2 = char (16) | vkey (16) ---
#define KC_NONE 0x0000
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080

// --- Window styles (QWL_STYLE): the high word is common, the low word the class's ---
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTIPLESEL 0x00040000UL

// Class styles (WinRegisterClass).
#define CS_MOVENOTIFY 0x00000001UL
#define CS_SIZEREDRAW 0x00000004UL
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL     // windows of the class take the frame states (min/max)
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

// Predefined classes. WinQueryClassName answers these names.
#define WC_FRAME "#1"
#define WC_BUTTON "#3"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"
#define WC_TITLEBAR "#9"
#define WC_SPINBUTTON "#32"
#define WC_DESKTOP "#32766"   // ours: the class of HWND_DESKTOP and HWND_OBJECT

// --- Frames ---
// Frame creation flags (WinCreateStdWindow, FRAMECDATA, dialog templates).
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
#define FCF_SYSMODAL 0x00010000UL
#define FCF_SCREENALIGN 0x00020000UL
#define FCF_MOUSEALIGN 0x00040000UL
#define FCF_AUTOICON 0x40000000UL
#define FCF_STANDARD 0x0000CC3FUL

// Frame styles (low word of a frame's QWL_STYLE).
#define FS_ICON 0x00000001UL
#define FS_ACCELTABLE 0x00000002UL
#define FS_SHELLPOSITION 0x00000004UL
#define FS_TASKLIST 0x00000008UL
#define FS_NOBYTEALIGN 0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL 0x00000040UL
#define FS_DLGBORDER 0x00000080UL
#define FS_BORDER 0x00000100UL
#define FS_SCREENALIGN 0x00000200UL
#define FS_MOUSEALIGN 0x00000400UL
#define FS_SIZEBORDER 0x00000800UL
#define FS_AUTOICON 0x00001000UL

// Frame control ids.
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

// Dialog results and ids.
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// Control data of a frame (pCtlData of WinCreateWindow for WC_FRAME).
typedef struct _FRAMECDATA {
  USHORT cb;
  ULONG flCreateFlags;
  USHORT hmodResources;
  USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;

// What WM_CREATE's mp2 points to.
typedef struct _CREATESTRUCT {
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

// WM_QUERYWINDOWPARAMS / WM_SETWINDOWPARAMS. WinQueryWindowText, WinSetWindowText and
// WinQueryWindowTextLength go through these, so a control can answer a text of its own
// (a spin button its current value). WinDefWindowProc answers the window's stored text, and
// its own presentation parameters as a PRESPARAMS block (WPM_CBPRESPARAMS its size;
// WPM_PRESPARAMS copies at most cbPresParams bytes of it).
#define WPM_TEXT 0x0001
#define WPM_CTLDATA 0x0002
#define WPM_PRESPARAMS 0x0004
#define WPM_CCHTEXT 0x0008
#define WPM_CBCTLDATA 0x0010
#define WPM_CBPRESPARAMS 0x0020
typedef struct _WNDPARAMS {
  ULONG fsStatus;     // WPM_* bits: what to query or set; a query clears the bits it answered
  ULONG cchText;      // text length (query WPM_CCHTEXT), or buffer size (query WPM_TEXT)
  PSZ pszText;
  ULONG cbPresParams;
  PVOID pPresParams;
  ULONG cbCtlData;
  PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;

// --- Positions ---
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

// x, y relative to the parent's lower left corner, y growing upwards.
typedef struct _SWP {
  ULONG fl;     // on query: SWP_MINIMIZE or SWP_MAXIMIZE for a frame in that state, and
                // SWP_SHOW/SWP_HIDE for visibility
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

// --- WinQueryWindow relations ---
#define QW_NEXT 0        // next sibling below in z-order
#define QW_PREV 1        // sibling above
#define QW_TOP 2         // topmost child
#define QW_BOTTOM 3      // bottom child
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6     // next main window (child of the desktop) below, round the list
#define QW_PREVTOP 7     // main window above, round the list
#define QW_FRAMEOWNER 8  // the owner, taken up its parents to a sibling of the window

// --- Window words: byte offsets 0 .. cbWindowData - 1 of the class, or these ---
#define QWS_ID (-1)       // the window's id (WinQueryWindowUShort)
#define QWL_STYLE (-2)    // the style bits (WinQueryWindowULong, WinSetWindowBits)
#define QWP_PFNWP (-3)    // the window procedure (WinQueryWindowPtr)
#define QWL_HMQ (-4)      // the owning queue (WinQueryWindowULong)
// Ours: a pointer slot that the predefined controls keep their state in.
#define QWP_CTLDATA (-5)

// --- Message queues ---
typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;   // milliseconds since the layer started
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// --- Errors (WinGetLastError: the code alone, 0 when none; reading it clears it) ---
#define PMERR_OK 0x0000
#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_HMQ 0x1002
#define PMERR_PARAMETER_OUT_OF_RANGE 0x1003
#define PMERR_INVALID_FLAG 0x1019
#define PMERR_NO_MSG_QUEUE 0x1004          // ours from here on
#define PMERR_MSG_QUEUE_ALREADY_EXISTS 0x1005
#define PMERR_INVALID_HACCEL 0x1006
#define PMERR_INVALID_PARAMETERS 0x1007
#define PMERR_WRONG_THREAD 0x1008          // the window belongs to another thread
#define PMERR_CLASS_NOT_FOUND 0x1009
#ifndef PMERR_RESOURCE_NOT_FOUND
#define PMERR_RESOURCE_NOT_FOUND 0x2086UL  // the graphics layer's value, shared
#endif
#define PMERR_INVALID_TEMPLATE 0x100B
#define PMERR_CANNOT_MAXIMIZE 0x100D       // a window without frame states
#define PMERR_DISPLAY_LOST 0x100E          // the display the frame was shown on has gone

// --- Accelerator tables ---
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100   // the key becomes WM_SYSCOMMAND instead of WM_COMMAND
#define AF_HELP 0x0200         // the key becomes WM_HELP

typedef struct _ACCEL {
  USHORT fs;
  USHORT key;
  USHORT cmd;
} ACCEL, *PACCEL;

// cAccel entries follow back to back: a table of n entries takes 4 + 6 n bytes.
typedef struct _ACCELTABLE {
  USHORT cAccel;
  USHORT codepage;
  ACCEL aaccel[1];
} ACCELTABLE, *PACCELTABLE;

// Bytes of a table of n entries.
#define ACCELTABLE_SIZE(n) (4u + 6u * (ULONG)(n))

// Virtual keys. The ones the accelerator texts name are the old platform's values; the rest ours.
#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ALTGRAF 0x0C
#define VK_PAUSE 0x0D
#define VK_CAPSLOCK 0x0E
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_SCRLLOCK 0x1C
#define VK_NUMLOCK 0x1D
#define VK_ENTER 0x1E
#define VK_SYSRQ 0x1F
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2A
#define VK_F12 0x2B
#define VK_F13 0x2C
#define VK_F14 0x2D
#define VK_F15 0x2E
#define VK_F16 0x2F
#define VK_F17 0x30
#define VK_F18 0x31
#define VK_F19 0x32
#define VK_F20 0x33
#define VK_F21 0x34
#define VK_F22 0x35
#define VK_F23 0x36
#define VK_F24 0x37

// ===================================================================================
// Anchor blocks and queues
// ===================================================================================
// One anchor block per thread: WinInitialize answers the same one until WinTerminate.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
// The calling thread's queue; a second one answers 0 with PMERR_MSG_QUEUE_ALREADY_EXISTS.
// cmsg is a hint only: queues grow as needed.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Destroys the thread's windows, then releases every sender still waiting with 0.
BOOL WinDestroyMsgQueue(HMQ hmq);
// The anchor block and queue of the calling thread in one step (0 each when none before);
// what a sub-procedure thread calls before its program runs. Answers the queue.
HMQ WinThreadQueueSetup(void);
ERRORID WinGetLastError(HAB hab);
HAB WinQueryAnchorBlock(HWND hwnd);

// Waits for the next message (sent messages to the thread's windows are served meanwhile);
// FALSE for WM_QUIT. hwndFilter 0 takes any window; first = last = 0 any message. A WM_CHAR
// that matches an accelerator of the window's frame (or of the queue) comes out as the
// entry's WM_COMMAND / WM_SYSCOMMAND / WM_HELP for the frame's client, or the frame.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast,
                ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// hwnd 0 posts to the calling thread's queue.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// 0 for a window that does not exist (PMERR_INVALID_HWND), or whose thread has gone.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// TRUE while the calling thread is inside a procedure called for another thread's send.
BOOL WinInSendMsg(HAB hab);

// ===================================================================================
// Classes and windows
// ===================================================================================
// Classes are the process's. Registering a name again replaces its procedure and style for
// windows created afterwards. The predefined classes cannot be replaced.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Answers the previous procedure, 0 when the window is not the caller's.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

// The calling thread must have a queue. hwndParent HWND_DESKTOP makes a top-level window,
// HWND_OBJECT an object window. A procedure that answers TRUE to WM_CREATE refuses the window.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                     LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
// A frame with the frame controls of *pflCreateFlags, and a client of pszClientClass (none
// when it is 0 or empty) with the id FID_CLIENT.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags,
                        PCSZ pszClientClass, PCSZ pszTitle, ULONG styleClient,
                        HMODULE hmod, ULONG idResources, PHWND phwndClient);
// Sends WM_DESTROY to the window, then destroys its children the same way. From another
// thread the destruction runs on the window's own thread.
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND WinQueryObjectWindow(HWND hwndDesktop);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
// The first child of hwnd, in z-order from the top, with that id; 0 when none.
HWND WinWindowFromID(HWND hwndParent, ULONG id);
// Answers the length copied, without the zero; 0 when the window is not a window.
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);

// Texts of any length. WinQueryWindowText copies at most cchBufferMax - 1 bytes and a zero.
LONG WinQueryWindowTextLength(HWND hwnd);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);

// Window words. ULONG and USHORT words are stored as 32 and 16 bits at their byte offset (the
// old layout); a pointer takes sizeof(void*) bytes.
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
// Sets the bits of flMask in the word to those of flData (QWL_STYLE or a 32-bit word).
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

// Presentation parameters: a window's own font and colours, each kept under a PP_* id as the
// bytes it was given. A window without one of its own takes its owner's (and so on up the
// owners), so the parameters of a dialog hold for its controls unless a control sets its own.
// The font is a text "points.face" ("8.Helv", "10.System Monospaced"); a colour is a 4-byte
// RGB value 0xRRGGBB, or with the ...INDEX ids a 4-byte CLR_* index.
#define PP_FOREGROUNDCOLOR 1L
#define PP_FOREGROUNDCOLORINDEX 2L
#define PP_BACKGROUNDCOLOR 3L
#define PP_BACKGROUNDCOLORINDEX 4L
#define PP_FONTNAMESIZE 15L
// WinQueryPresParam options: the owners are not searched; id1 (id2) is an index form whose
// value is answered as the RGB value it stands for; only an RGB value is wanted (accepted).
#define QPF_NOINHERIT 0x0001
#define QPF_ID1COLORINDEX 0x0002
#define QPF_ID2COLORINDEX 0x0004
#define QPF_PURERGBCOLOR 0x0008
#define QPF_VALIDFLAGS 0x000F
// The pPresParams of WinCreateWindow: cb bytes of PARAM records, each 8 bytes and its cb
// bytes (packed one after the other).
// The fields are 32 bits, as the old platform laid them out.
typedef struct _PARAM {
  uint32_t id;
  uint32_t cb;
  UCHAR ab[1];
} PARAM, *PPARAM;
typedef struct _PRESPARAMS {
  uint32_t cb;
  PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;
// Sets (replaces) one parameter and sends WM_PRESPARAMCHANGED; the window and every window
// below it are painted again. FALSE for a window that is not there or an empty parameter.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
// Looks for id1 or id2 (0: only id1) in the window, then in its owners (unless
// QPF_NOINHERIT); in one window id1 is taken before id2. Copies at most cbBuf bytes of the
// first one found into pbBuf, sets *pulId (when not null) to its id and answers the bytes
// copied; 0, and *pulId 0, when none is found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf,
                        PVOID pbBuf, ULONG fs);
// FALSE when the window has no such parameter of its own.
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// Positions, sizes, z-order and the frame states. SWP_MINIMIZE, SWP_MAXIMIZE and
// SWP_RESTORE apply to frames only (PMERR_CANNOT_MAXIMIZE elsewhere); a frame remembers its
// restored place while minimized or maximized. A frame that was shown on a display whose
// connection was lost answers them PMERR_DISPLAY_LOST: nothing can show its new state.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
// (0, 0, cx, cy) of the window.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
// Maps points from one window's coordinates to another's (HWND_DESKTOP for the screen).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);

// Painting. The window's invalid area is kept as one bounding rectangle; WinGetMsg makes
// WM_PAINT for an invalid window of the thread when nothing else waits.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
// FALSE when nothing is invalid; prcl may be 0.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);

// Presentation spaces of windows. A top-level window (a child of the desktop) paints into a
// memory device context of its size; its descendants paint into the same one, each clipped to
// the part of it that its parents leave visible. WinGetMsg makes WM_PAINT parents first and
// siblings from the bottom up, so what is on top is painted last.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
// hps 0 makes a PS for the window (released by WinEndPaint); the update rectangle, in window
// coordinates, goes to prclPaint. The window is valid afterwards.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
// The device context the window paints into (its top-level window's), 0 when it has none.
HDC WinOpenWindowDC(HWND hwnd);
HDC WinQueryWindowDC(HWND hwnd);

// Focus: one focus window for the process. WinSetFocus sends WM_SETFOCUS to the window
// losing it and the one gaining it; a disabled window cannot take it. hwnd HWND_DESKTOP or 0
// clears the focus.
// --- Pointers and icons ---
// An icon or pointer (resource type RT_POINTER) of a module (0: the executable's own table),
// decoded; 0 when the module has no such resource or it does not decode.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);

// ===================================================================================
// Accelerator tables
// ===================================================================================
// A table is copied in; its handle names an unchangeable table.
HACCEL WinCreateAccelTable(HAB hab, PACCELTABLE pAccelTable);
// With pAccelTable 0 (or cbCopyMax 0) answers the bytes the table takes; otherwise copies
// what fits (whole entries) and answers the bytes copied. 0 for an invalid handle.
ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopyMax);
BOOL WinDestroyAccelTable(HACCEL haccel);
// The table RT_ACCELTABLE `idAccelTable` of a module (0: the executable), stored as an
// ACCELTABLE record; 0 when it is missing or damaged.
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
// hwndFrame 0: the calling thread's queue (FALSE when it has none). haccel 0 removes.
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
// If *pqmsg is a WM_CHAR key press that matches an entry of haccel (0: the table of hwnd,
// then of the queue), rewrites it into the entry's command message and answers TRUE.
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg);

// ===================================================================================
// Dialogs
// ===================================================================================
// From a template in a module (0: the executable's own table), created hidden unless the
// template says visible; WM_INITDLG is sent to pfnDlgProc's window before it is shown.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Loads, runs the dialog modally until WinDismissDlg, destroys it, answers the result
// (DID_ERROR when it could not be made).
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);

// Our own window services (pictures of windows) are in tv/win.h, included here for the
// callers that use both.
#include "tv/win.h"
