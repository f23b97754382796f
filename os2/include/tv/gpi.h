// Ours, beside the old graphics services of os2gpi.h: the helpers the window layer and the
// controls draw with (memory device contexts, window presentation spaces, text boxes, 3D
// borders, clipping, images from bytes, saving as PNG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os2gpi.h"

namespace pmgpi {

// --- Images from bytes (what resource lookups hand over) ---
// Decoders take untrusted bytes: a damaged or oversized image answers NULLHANDLE (and sets
// PMERR_RESOURCE_NOT_FOUND), never reads outside the bytes given. Sides above kMaxImageSide
// and images of more than kMaxImagePels pels (64 MB) are refused, so a few bytes that claim a
// huge picture cannot make the layer allocate one.
constexpr LONG kMaxImageSide = 8192;
constexpr LONG kMaxImagePels = 4096 * 4096;
// A bitmap from BMP (all the usual header versions; 1, 4, 8, 16, 24 and 32 bits a pel,
// uncompressed or bit fields) or PNG bytes.
HBITMAP CreateBitmapFromBytes(const void* data, size_t size);
// A pointer or icon from ICO (every entry kept, BMP or PNG inside, AND masks applied), PNG or
// BMP bytes. hotX/hotY: the hot spot for a pointer, in pels from the lower left corner.
HPOINTER CreatePointerFromBytes(const void* data, size_t size, LONG hotX = 0, LONG hotY = 0);
// WinLoadPointer's decoding part: the resource of type `type` (RT_POINTER) and `id` in the
// module (0: the executable), decoded. NULLHANDLE when it is missing or damaged. The image is
// shared: loading the same resource of the same module again answers the same handle, and
// WinDestroyPointer ends it only when it has been called once for every load.
HPOINTER LoadPointer(HMODULE hmod, ULONG type, ULONG id);
// How many bitmaps and pointers are alive, so tests can see that repeated loads and draws
// leave nothing behind.
size_t LiveImages();
// How many device contexts are open (a window's picture is one), for the same kind of test.
size_t LiveDevices();
// A bitmap of the given size in pels, all transparent black; NULLHANDLE for sizes below 1 or
// beyond the image limits above.
HBITMAP CreateBitmap(LONG cx, LONG cy);
// The size of the pointer's largest image, in pels.
BOOL32 QueryPointerSize(HPOINTER hptr, PSIZEL psizl);
// Reads one pel of a bitmap (lower-left origin) as 0xAARRGGBB, not premultiplied.
BOOL32 QueryBitmapPel(HBITMAP hbm, LONG x, LONG y, ULONG* argb);

// --- Device contexts ---
// A memory device context of cx by cy pels, cleared to opaque white: what a window without a
// display paints into (at the screen's 96 pels an inch), or a page drawn at a printer's
// resolution. NULLHANDLE for sizes below 1 or above kMaxImageSide, or a resolution below 1.
HDC CreateMemoryDC(LONG cx, LONG cy, LONG resolution = 96);
// The same, standing in for a screen of any resolution (a window's picture on a display of
// 192 pels an inch): its text is hinted to whole pels as on every screen, where a memory DC
// above 120 pels an inch is taken for a page and set exactly.
HDC CreateScreenDC(LONG cx, LONG cy, LONG resolution);
// A new size for a memory DC; the old picture is kept where it overlaps the new one, the rest
// is white.
BOOL32 ResizeMemoryDC(HDC hdc, LONG cx, LONG cy);
// Closes any device context. Presentation spaces still associated with it are parted from it
// (their drawing then fails with PMERR_PS_NOT_ASSOCIATED).
BOOL32 DestroyDC(HDC hdc);
// The device's size in pels and its resolution in pels per inch.
BOOL32 QueryDCSize(HDC hdc, PSIZEL psizl);
LONG QueryDCResolution(HDC hdc);
// Reads one pel of a memory DC (lower-left origin) as 0xAARRGGBB, not premultiplied.
BOOL32 QueryPel(HDC hdc, LONG x, LONG y, ULONG* argb);
// Saves the whole device (rect NULL) or the part rect of it (device pels, lower-left
// origin, right and top outside) as a PNG file. FALSE when the file cannot be written.
BOOL32 SavePNG(HDC hdc, const RECTL* rect, const char* path);

// --- Presentation spaces for windows ---
// A PS in pels for a window whose rectangle in the device is `window` (device pels from the
// device's lower left corner, right and top outside): page (0, 0) is the window's lower left
// pel. Drawing is clipped to `clip` (device pels, the visible part of the window; NULL: the
// window rectangle). It is a normal HPS: GpiDestroyPS releases it.
HPS CreateWindowPS(HDC hdc, const RECTL* window, const RECTL* clip);
// The same for a window drawn on another device (a printer's page) at `scale` device units a
// window pel: the page is cx by cy pels with (0, 0) at device (x, y), text and unstretched
// images grow with it, and drawing is clipped to `clip` (device units; NULL: the window).
// Text is set as on a device of `pel_resolution` (the window's screen's pels an inch) times
// `scale`, so a window shrunk to fit the page keeps its texts inside their controls.
HPS CreateScaledWindowPS(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, double scale,
                         const RECTL* clip, double pel_resolution = 96);

// --- Helpers for painting controls (page units of the PS, colours in its colour mode) ---
// The RGB value 0xRRGGBB a CLR_* index stands for in the default colour table (the
// foreground's colour, black, for CLR_DEFAULT and any number the table does not hold).
ULONG RgbOfIndex(LONG index);
// Selects a font by the usual presentation-parameter text "points.Face name", with ".Bold"
// and/or ".Italic" after it ("9.DejaVu Sans", "10.DejaVu Sans Mono.Bold"). Unknown faces
// fall back to fontconfig's nearest match. FALSE for a text it cannot read.
BOOL32 SetFont(HPS hps, const char* spec);
// The width of the text and the font's ascent and descent, in page units.
BOOL32 QueryTextExtent(HPS hps, PCCH text, LONG len, LONG* width, LONG* ascent,
                       LONG* descent);
// Text placed in the box by the DT_* flags, clipped to the box; DT_ERASERECT fills the box
// with clrBack first. With DT_QUERYEXTENT nothing is drawn and box is set to the rectangle
// the text would cover. clrFore CLR_DEFAULT uses the PS's colour. Answers the characters
// drawn (the whole length), or -1 for a bad handle.
LONG DrawText(HPS hps, PCCH text, LONG len, PRECTL box, LONG clrFore, LONG clrBack,
              ULONG flags);
// The longest text, in bytes, handed to the text layout since the last reset (reset: answer
// it and start again from 0). Drawing lays out only what fits in its box, so tests can see
// that a huge text costs no more than a short one.
size_t LongestLaidOut(bool reset = false);
// Fills the rectangle (right and top outside, as windows count).
BOOL32 FillRect(HPS hps, const RECTL* rect, LONG color);
// A border `width` pels thick inside the rectangle: the top and left edges in clrTopLeft,
// the bottom and right ones in clrBottomRight (raised when the lighter colour is first).
BOOL32 Draw3DBorder(HPS hps, const RECTL* rect, LONG clrTopLeft, LONG clrBottomRight,
                    LONG width);
// Limits later drawing of the PS to the rectangle (page units, right and top outside), within
// any clip the PS was created with; NULL lifts the limit again.
BOOL32 SetClipRect(HPS hps, const RECTL* rect);
// The colours of the image bundle, for monochrome bitmaps drawn with DBM_IMAGEATTRS
// (defaults: CLR_NEUTRAL for set pels, CLR_BACKGROUND for the others).
BOOL32 SetImageColors(HPS hps, LONG clrFore, LONG clrBack);
// Draws a bitmap scaled to the rectangle, keeping its own colours and alpha.
BOOL32 DrawBitmapInRect(HPS hps, HBITMAP hbm, const RECTL* rect);
// Draws an icon scaled to the rectangle (the image nearest in size is chosen).
BOOL32 DrawPointerInRect(HPS hps, HPOINTER hptr, const RECTL* rect, ULONG fs);

// The calling thread's last error, as WinGetLastError would answer it but left in place.
ULONG LastError();

}  // namespace pmgpi
