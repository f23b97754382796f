// Ours, beside the old window services of os2win.h: pictures of windows, as PNG files and
// on a printer's page.
#pragma once

#include "os2win.h"

// Paints every invalid window of hwnd's tree (each on its own thread) and saves hwnd's
// part of the picture as a PNG file. FALSE when the window has no picture or the file cannot
// be written.
BOOL WinTvSaveWindowPNG(HWND hwnd, PCSZ pszPath);
// Has hwnd and its shown descendants paint themselves onto the device of hps (a
// printer's page) with the code that paints them on screen: each window's WM_PAINT runs on
// its own thread while WinBeginPaint hands it a PS on that device. The window keeps its
// proportions, placed at the page's top left inside a margin of half an inch, at its size on
// screen or smaller to fit. The screen picture is left as it is. FALSE when hwnd is no window
// or hps has no device.
BOOL WinTvPaintInto(HWND hwnd, HPS hps);
