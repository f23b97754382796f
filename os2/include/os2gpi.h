// Graphics services of the stand-in layer: presentation spaces, device contexts, text,
// lines and boxes, bitmaps, pointers and icons. Everything is drawn with cairo (text with
// pango); with no display a window's device context is a memory surface.
//
// Coordinates are page units of the presentation space, with the origin at the lower left
// corner and y growing upwards. A window's presentation space counts in pels (PU_PELS) from
// the window's lower left corner; pel (x, y) is the pixel whose lower left corner is (x, y).
//
// Every handle (HPS, HDC, HBITMAP, HPOINTER) is looked up in a table with a generation
// count, so a stale or made-up handle answers the failure value (GPI_ERROR, NULLHANDLE, FALSE)
// and sets PMERR_INVALID_HPS and the like as the thread's last error; nothing is ever
// dereferenced. All calls are safe from any thread.
//
// The helpers of ours that the window layer and the controls use (memory device contexts,
// window presentation spaces, text boxes, 3D borders, clipping, saving as PNG) are in
// namespace pmgpi in tv/gpi.h, which this header includes at its end.
#pragma once

#include <cstddef>

#include "os2def.h"

typedef const char* PCCH;

// --- Options of GpiCreatePS: one page unit, or'ed with GPIA_ASSOC / GPIA_NOASSOC ---
#define PU_ARBITRARY 0x0004  // device pels, like PU_PELS (our value)
#define PU_PELS      0x0008  // device pels (our value)
#define PU_LOMETRIC  0x000C  // 0.1 mm
#define PU_HIMETRIC  0x0010  // 0.01 mm (our value)
#define PU_LOENGLISH 0x0014  // 0.01 inch
#define PU_HIENGLISH 0x0018  // 0.001 inch (our value)
#define PU_TWIPS     0x001C  // 1/1440 inch (our value)
#define GPIA_NOASSOC 0x0000
#define GPIA_ASSOC   0x4000
#define GPIT_NORMAL  0x0000
#define GPIT_MICRO   0x1000  // accepted and ignored: every PS is the same kind here

// Answers of the Gpi* calls that return a LONG or BOOL.
#define GPI_ERROR     0L
#define GPI_OK        1L
#define GPI_ALTERROR  (-1L)

// --- Colours ---
// In the default index mode a colour is one of the CLR_* values below. After
// GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, NULL) every colour argument of that PS is
// an RGB value 0xRRGGBB instead (the usual way to paint in exact colours). The values are ours.
#define CLR_FALSE      (-5L)
#define CLR_TRUE       (-4L)
#define CLR_DEFAULT    (-3L)  // the PS's default: black for lines and text
#define CLR_WHITE      (-2L)
#define CLR_BLACK      (-1L)
#define CLR_BACKGROUND 0L     // white
#define CLR_BLUE       1L
#define CLR_RED        2L
#define CLR_PINK       3L
#define CLR_GREEN      4L
#define CLR_CYAN       5L
#define CLR_YELLOW     6L
#define CLR_NEUTRAL    7L     // black
#define CLR_DARKGRAY   8L
#define CLR_DARKBLUE   9L
#define CLR_DARKRED    10L
#define CLR_DARKPINK   11L
#define CLR_DARKGREEN  12L
#define CLR_DARKCYAN   13L
#define CLR_BROWN      14L
#define CLR_PALEGRAY   15L
#define LCOL_RESET     0x0001L
#define LCOLF_DEFAULT  0L
#define LCOLF_INDRGB   1L     // (accepted as LCOLF_DEFAULT)
#define LCOLF_RGB      2L

// GpiBox: outline, fill, or both.
#define DRO_FILL        1L
#define DRO_OUTLINE     2L
#define DRO_OUTLINEFILL 3L

// WinDrawBitmap flags.
#define DBM_NORMAL     0x0000
#define DBM_INVERT     0x0001
#define DBM_HALFTONE   0x0002
#define DBM_STRETCH    0x0004
#define DBM_IMAGEATTRS 0x0008

// WinDrawPointer flags (our values).
#define DP_NORMAL     0x0000
#define DP_HALFTONED  0x0001
#define DP_INVERTED   0x0002
#define DP_MINI       0x0004  // the small size (16 by 16) instead of the icon size (32 by 32)

// pmgpi::DrawText flags: horizontal and vertical placement in the box, and options.
#define DT_LEFT           0x0000
#define DT_QUERYEXTENT    0x0002
#define DT_UNDERSCORE     0x0010
#define DT_STRIKEOUT      0x0020
#define DT_CENTER         0x0100
#define DT_RIGHT          0x0200
#define DT_TOP            0x0000
#define DT_VCENTER        0x0400
#define DT_BOTTOM         0x0800
#define DT_HALFTONE       0x1000
#define DT_MNEMONIC       0x2000  // "~x" underlines x; "~~" is a tilde
#define DT_ERASERECT      0x8000

// Errors the graphics calls leave as the thread's last error (our values, in the range of
// the window layer's PMERR_* codes), where WinGetLastError reads them.
#ifndef PMERR_INVALID_HPS
#define PMERR_INVALID_HPS        0x207FUL
#endif
#ifndef PMERR_INVALID_HDC
#define PMERR_INVALID_HDC        0x2080UL
#endif
#ifndef PMERR_INVALID_HBITMAP
#define PMERR_INVALID_HBITMAP    0x2081UL
#endif
#ifndef PMERR_INVALID_HPTR
#define PMERR_INVALID_HPTR       0x2082UL
#endif
#ifndef PMERR_INV_PS_PARAMETER
#define PMERR_INV_PS_PARAMETER   0x2083UL  // a bad argument to a graphics call
#endif
#ifndef PMERR_PS_NOT_ASSOCIATED
#define PMERR_PS_NOT_ASSOCIATED  0x2084UL  // drawing on a PS that has no device context
#endif
#ifndef PMERR_PS_IS_ASSOCIATED
#define PMERR_PS_IS_ASSOCIATED   0x2085UL  // GpiAssociate of a PS that already has one
#endif
#ifndef PMERR_RESOURCE_NOT_FOUND
#define PMERR_RESOURCE_NOT_FOUND 0x2086UL  // no such resource, or one that does not decode
#endif
#ifndef PMERR_INSUFFICIENT_MEMORY
#define PMERR_INSUFFICIENT_MEMORY 0x2087UL
#endif

// --- Font metrics, in the page units of the PS, for its current font ---
typedef struct _FONTMETRICS {
  CHAR szFamilyname[32];
  CHAR szFacename[32];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lEmHeight;          // the font's size (its em square)
  LONG lXHeight;
  LONG lMaxAscender;       // above the baseline
  LONG lMaxDescender;      // below the baseline, as a positive number
  LONG lLowerCaseAscent;
  LONG lLowerCaseDescent;
  LONG lInternalLeading;   // lMaxBaselineExt - lEmHeight, never below 0
  LONG lExternalLeading;   // the space the font wants between lines
  LONG lAveCharWidth;
  LONG lMaxCharInc;        // the widest advance among the printable ASCII characters
  LONG lEmInc;
  LONG lMaxBaselineExt;    // lMaxAscender + lMaxDescender
  SHORT sCharSlope;
  SHORT sInlineDir;
  SHORT sCharRot;
  USHORT usWeightClass;    // 1 to 9; 5 is normal, 7 bold
  USHORT usWidthClass;     // 5 is normal
  SHORT sXDeviceRes;       // device pels per inch
  SHORT sYDeviceRes;
  SHORT sFirstChar;
  SHORT sLastChar;
  SHORT sDefaultChar;
  SHORT sBreakChar;
  SHORT sNominalPointSize; // in tenths of a point
  SHORT sMinimumPointSize;
  SHORT sMaximumPointSize;
  USHORT fsType;           // FM_TYPE_FIXED for a monospaced font
  USHORT fsDefn;
  USHORT fsSelection;
  USHORT fsCapabilities;
  LONG lSubscriptXSize;
  LONG lSubscriptYSize;
  LONG lSubscriptXOffset;
  LONG lSubscriptYOffset;
  LONG lSuperscriptXSize;
  LONG lSuperscriptYSize;
  LONG lSuperscriptXOffset;
  LONG lSuperscriptYOffset;
  LONG lUnderscoreSize;
  LONG lUnderscorePosition;
  LONG lStrikeoutSize;
  LONG lStrikeoutPosition;
} FONTMETRICS, *PFONTMETRICS;
#define FM_TYPE_FIXED 0x0001

// --- Bitmap information ---
typedef struct _BITMAPINFOHEADER2 {
  ULONG cbFix;             // sizeof(BITMAPINFOHEADER2)
  ULONG cx;
  ULONG cy;
  USHORT cPlanes;          // 1
  USHORT cBitCount;        // 32: bitmaps are kept as 32-bit colour with alpha
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;

// --- Presentation spaces and device contexts ---
// hab is not examined. With GPIA_ASSOC and a device context the PS is associated with it.
// A size of 0 by 0 makes the page the size of the device in the PS's page units.
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL32 GpiDestroyPS(HPS hps);
// NULLHANDLE parts the PS from its device context; a device context associates it
// (FALSE with PMERR_PS_IS_ASSOCIATED when it already has one).
BOOL32 GpiAssociate(HPS hps, HDC hdc);
// The PS's options (page unit and GPIA_ASSOC when associated) and page size; GPI_ERROR for a
// bad handle.
ULONG GpiQueryPS(HPS hps, PSIZEL psizlSize);
HDC GpiQueryDevice(HPS hps);

// --- Attributes ---
BOOL32 GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);               // CLR_DEFAULT's value is answered as is
BOOL32 GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
// Only LCOLF_RGB and LCOLF_DEFAULT (with or without LCOL_RESET) are taken; the table
// arguments must be 0 and NULL.
BOOL32 GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart,
                              LONG lCount, PLONG alTable);

// --- Drawing at the current position ---
BOOL32 GpiMove(HPS hps, PPOINTL pptlPoint);
BOOL32 GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint);
// A line from the current position to the point, both ends included; the point becomes the
// current position. GPI_OK or GPI_ERROR.
LONG GpiLine(HPS hps, PPOINTL pptlEndPoint);
// A box with corners at the current position and at pptlPoint, both included; rounded
// corners are drawn square. GPI_OK or GPI_ERROR.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound);
// Text with its baseline at the current position; the position moves to the end of the
// text. Bytes that are not UTF-8 are read as Latin-1. GPI_OK or GPI_ERROR.
LONG GpiCharString(HPS hps, LONG lCount, PCCH pchString);
LONG GpiCharStringAt(HPS hps, PPOINTL pptlStart, LONG lCount, PCCH pchString);
// The metrics of the current font, as many bytes as lMetricsLength (at most the record).
BOOL32 GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
// Clears the whole page to the back colour.
BOOL32 GpiErase(HPS hps);

// --- Bitmaps ---
// A bitmap from a module's resources (type RT_BITMAP, BMP or PNG). Width and height 0 keep
// the bitmap's own size; otherwise it is scaled to them. NULLHANDLE when the module, the id
// or the image is bad (PMERR_RESOURCE_NOT_FOUND); hps is only checked when given.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG lWidth, LONG lHeight);
BOOL32 GpiDeleteBitmap(HBITMAP hbm);
BOOL32 GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
// Draws a bitmap (or the part pwrcSrc of it, in bitmap pels, lower-left origin) into the PS:
// at the point pptlDst (a PPOINTL), or stretched over the rectangle it points to when fl has
// DBM_STRETCH (then it is a PRECTL). Monochrome bitmaps take clrFore for their set pels and
// clrBack for the others, or the PS's image colours with DBM_IMAGEATTRS (see
// pmgpi::SetImageColors); colour bitmaps keep their own colours. Implemented here rather than in
// the window layer because it only draws.
BOOL32 WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore,
                     LONG clrBack, ULONG fl);

// --- Pointers and icons ---
// Draws the icon or pointer with its lower left corner at (x, y), at the icon size or,
// with DP_MINI, the small size.
BOOL32 WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);
BOOL32 WinDestroyPointer(HPOINTER hptr);

// The helpers of ours that the window layer and the controls use are in tv/gpi.h, included
// here for the callers that use both.
#include "tv/gpi.h"
