// Device contexts on cairo surfaces: the internal interface for the parts of the layer that
// bring their own surface (a display driver's window, a printer's PDF file). Only os2/ sees
// this header, since it names cairo.
//
// A device context is a cairo surface with a size in device units and a resolution. Memory
// DCs (pmgpi::CreateMemoryDC) are the first kind; a display driver or a printer DC creates its
// surface (cairo-xcb, PDF) and wraps it with CreateDCOnSurface. Presentation spaces then draw on
// it in their page units from its size and resolution, with no change to the drawing code. What
// only that device understands stays with its owner: a printer ends a page by calling
// cairo_show_page on DCSurface(hdc), and finishes the file in its close hook.
#pragma once

#include <cairo.h>

#include "os2gpi.h"

namespace pmgpi {

struct DeviceHooks {
  // Called with the DC's surface after the last drawing call on it; may be null.
  void (*flush)(cairo_surface_t* surface, void* context) = nullptr;
  // Called once when the DC is closed, after its last use; may be null.
  void (*close)(cairo_surface_t* surface, void* context) = nullptr;
  void* context = nullptr;
};

// Wraps a surface (a reference is taken) of cx by cy device units at `resolution` units per
// inch, with `font` ("10.DejaVu Sans Mono") as the default font of its presentation spaces.
// `screen`: text metrics are hinted to whole pels (crisp on a display); a page (PDF, printer)
// gets exact metrics instead. NULLHANDLE for a surface in error or sizes below 1.
HDC CreateDCOnSurface(cairo_surface_t* surface, LONG cx, LONG cy, LONG resolution,
                      const char* font, const DeviceHooks& hooks, bool screen = false);
// The DC's surface with a reference added (the caller destroys it), or null.
cairo_surface_t* DCSurface(HDC hdc);
// A bitmap's image surface (ARGB32, premultiplied) with a reference added, or null.
cairo_surface_t* BitmapSurface(HBITMAP hbm);

}  // namespace pmgpi
