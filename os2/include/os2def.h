// Base types of the stand-in platform layer.
//
// The REXX API header (rexxsaa.h) declares some of the same type names, guarded by
// *_TYPEDEFED macros; we use the same guards and the same underlying types so the two
// headers can be included in either order.
#pragma once

#include <cstdint>

#if !defined(VOID_TYPEDEFED) && !defined(VOID)
typedef void VOID;
#define VOID_TYPEDEFED
#endif
#ifndef PVOID_TYPEDEFED
typedef void* PVOID;
#define PVOID_TYPEDEFED
#endif
#ifndef CHAR_TYPEDEFED
typedef char CHAR;
#define CHAR_TYPEDEFED
#endif
#ifndef PCHAR_TYPEDEFED
typedef CHAR* PCHAR;
#define PCHAR_TYPEDEFED
#endif
#ifndef UCHAR_TYPEDEFED
typedef unsigned char UCHAR;
#define UCHAR_TYPEDEFED
#endif
#ifndef PUCHAR_TYPEDEFED
typedef UCHAR* PUCHAR;
#define PUCHAR_TYPEDEFED
#endif
#ifndef SHORT_TYPEDEFED
typedef short SHORT;
#define SHORT_TYPEDEFED
#endif
#ifndef USHORT_TYPEDEFED
typedef unsigned short USHORT;
#define USHORT_TYPEDEFED
#endif
#ifndef PUSHORT_TYPEDEFED
typedef USHORT* PUSHORT;
#define PUSHORT_TYPEDEFED
#endif
#ifndef LONG_TYPEDEFED
typedef long LONG;
#define LONG_TYPEDEFED
#endif
#ifndef PLONG_TYPEDEFED
typedef LONG* PLONG;
#define PLONG_TYPEDEFED
#endif
#ifndef ULONG_TYPEDEFED
typedef unsigned long ULONG;
#define ULONG_TYPEDEFED
#endif
typedef ULONG* PULONG;
typedef char* PSZ;
typedef const char* PCSZ;

// The old platform returned its service codes as 32-bit unsigned values. We keep them in
// ULONG, the type the REXX API uses for the same role.
#if !defined(APIRET)
#define APIRET ULONG
#endif

typedef uint32_t BOOL32;
typedef uint32_t LHANDLE;
typedef LHANDLE HWND;   // window handle: an unsigned 32-bit value
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HEV;    // event semaphore handle
typedef LHANDLE HMTX;   // mutex semaphore handle
typedef LHANDLE HDIR;   // directory search handle
typedef LHANDLE HMODULE;
typedef uint32_t TID;   // thread id
typedef uint32_t PID;   // process id

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Graphics: points, rectangles and sizes in the page units of a presentation space, and
// the handles of the graphics layer. Every handle is looked up in a table, never
// dereferenced; 0 (NULLHANDLE) is never a valid one.
#ifndef NULLHANDLE
#define NULLHANDLE 0
#endif
typedef LHANDLE HPS;       // presentation space
typedef LHANDLE HDC;       // device context
typedef LHANDLE HBITMAP;   // bitmap
typedef LHANDLE HPOINTER;  // pointer or icon
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;
// A rectangle with its lower left corner (xLeft, yBottom) and upper right (xRight, yTop),
// y growing upwards. For windows the right and top edges are outside the rectangle.
typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;
typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;

// Message parameters and results of the window layer: pointer-sized, so that a parameter can
// carry an address as well as a number (see the MPFROM* and *FROMMP macros in os2win.h).
typedef void* MPARAM;
typedef MPARAM* PMPARAM;
typedef void* MRESULT;
typedef MRESULT* PMRESULT;
