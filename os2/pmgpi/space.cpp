// Device contexts and presentation spaces: the tables, the page units, attributes, the
// current position, lines and boxes, and the drawing helpers the controls paint with.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/errors.h"
#include "base/lasterror.h"
#include "base/syscalls.h"
#include "pmgpi/internal.h"
#include "pmgpi/printtext.h"

namespace pmgpi {
namespace {


// The sixteen indexed colours and the specials, as 0xRRGGBB.
// The table the old platform's programs were written against, so CLR_BLUE is the blue they expect.
// An unknown index draws in the default colour rather than failing the drawing call.
uint32_t IndexColor(LONG c, bool background) {
  static const uint32_t kTable[16] = {
      0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
      0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC};
  if (c >= 0 && c < 16) return kTable[c];
  switch (c) {
    case CLR_WHITE: return 0xFFFFFF;
    case CLR_BLACK: return 0x000000;
    case CLR_TRUE: return 0xFFFFFF;
    case CLR_FALSE: return 0x000000;
    default: return background ? 0xFFFFFF : 0x000000;  // CLR_DEFAULT and unknown values
  }
}

// PU_ARBITRARY is accepted and drawn as pels: nothing here scales a space to fit its device.
bool ValidUnits(ULONG u) {
  switch (u) {
    case PU_ARBITRARY: case PU_PELS: case PU_LOMETRIC: case PU_HIMETRIC:
    case PU_LOENGLISH: case PU_HIENGLISH: case PU_TWIPS:
      return true;
    default:
      return false;
  }
}

// The page size of a PS from its device: the device's size in page units.
SIZEL PageFromDevice(const Device& d, ULONG units) {
  double per = UnitsPerInch(units);
  if (per == 0) return SIZEL{d.cx, d.cy};
  return SIZEL{static_cast<LONG>(std::lround(d.cx * per / d.resolution)),
               static_cast<LONG>(std::lround(d.cy * per / d.resolution))};
}

// The pels of a memory DC live in a mapping of their own, unmapped with the surface. A
// window's picture is hundreds of kilobytes; from the heap, pictures freed when dialogs
// close stay with the process (the allocator keeps blocks of that size in its arenas once
// one has been freed), so a script that opened a hundred dialogs and closed them would keep
// their memory for good.
struct PelMapping {
  void* data;
  size_t bytes;
};
const cairo_user_data_key_t kPelMappingKey{};

void Unmap(void* p) {
  auto* m = static_cast<PelMapping*>(p);
  munmap(m->data, m->bytes);
  delete m;
}

cairo_surface_t* WhiteImage(LONG cx, LONG cy) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(cx));
  if (stride <= 0) return nullptr;
  size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(cy);
  auto* m = new (std::nothrow) PelMapping{nullptr, bytes};
  if (!m) return nullptr;
  m->data = base::Sys().mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0);
  if (m->data == MAP_FAILED) {
    delete m;
    return nullptr;
  }
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(m->data), CAIRO_FORMAT_ARGB32, static_cast<int>(cx),
      static_cast<int>(cy), stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPelMappingKey, m, Unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Unmap(m);
    return nullptr;
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// An empty result keeps a valid rectangle (right at left, top at bottom), so callers can test it
// for being empty without meeting an upside-down one.
void Intersect(RECTL* a, const RECTL& b) {
  a->xLeft = std::max(a->xLeft, b.xLeft);
  a->yBottom = std::max(a->yBottom, b.yBottom);
  a->xRight = std::min(a->xRight, b.xRight);
  a->yTop = std::min(a->yTop, b.yTop);
  if (a->xRight < a->xLeft) a->xRight = a->xLeft;
  if (a->yTop < a->yBottom) a->yTop = a->yBottom;
}

}  // namespace

// Kept in the layer's one place for last errors, where WinGetLastError reads it.
void Fail(ULONG code) { base::SetLastError(code); }

bool BadParam(bool bad) {
  if (bad) Fail(PMERR_INV_PS_PARAMETER);
  return bad;
}
ULONG LastError() { return base::PeekLastError(); }

// The tables live for the whole process: threads may still draw while it exits.
HandleTable<Device, base::HandleKind::kDevice>& Devices() {
  static auto* t = new HandleTable<Device, base::HandleKind::kDevice>;
  return *t;
}
HandleTable<Space, base::HandleKind::kSpace>& Spaces() {
  static auto* t = new HandleTable<Space, base::HandleKind::kSpace>;
  return *t;
}

std::shared_ptr<Device> DeviceOf(HDC hdc) {
  auto d = Devices().Get(hdc);
  if (!d) Fail(PMERR_INVALID_HDC);
  return d;
}

Device::~Device() {
  if (surface) {
    if (hooks.close && !closed) hooks.close(surface, hooks.context);
    cairo_surface_destroy(surface);
  }
}

double UnitsPerInch(ULONG units) {
  switch (units) {
    case PU_LOMETRIC: return 254;
    case PU_HIMETRIC: return 2540;
    case PU_LOENGLISH: return 100;
    case PU_HIENGLISH: return 1000;
    case PU_TWIPS: return 1440;
    default: return 0;  // pels
  }
}

void ColorOf(const Space& ps, LONG color, bool background, double rgb[3]) {
  uint32_t v;
  if (color == CLR_DEFAULT) v = background ? 0xFFFFFF : 0x000000;
  else if (ps.rgb) v = static_cast<uint32_t>(color) & 0xFFFFFF;
  else v = IndexColor(color, background);
  rgb[0] = (v >> 16 & 0xFF) / 255.0;
  rgb[1] = (v >> 8 & 0xFF) / 255.0;
  rgb[2] = (v & 0xFF) / 255.0;
}

void SetSource(Canvas& c, LONG color, bool background) {
  double rgb[3];
  ColorOf(*c.ps, color, background, rgb);
  cairo_set_source_rgb(c.cr, rgb[0], rgb[1], rgb[2]);
}

LockedSpace LockSpace(HPS hps) {
  LockedSpace l;
  l.ps = Spaces().Get(hps);
  if (!l.ps) {
    Fail(PMERR_INVALID_HPS);
    return l;
  }
  l.lock = std::unique_lock<std::mutex>(l.ps->m);
  return l;
}

Canvas::~Canvas() {
  if (cr) {
    cairo_destroy(cr);
    if (dev && dev->hooks.flush) dev->hooks.flush(dev->surface, dev->hooks.context);
    else if (dev) cairo_surface_flush(dev->surface);
  }
}

// The order of the locks (the space's is held by the caller, then the device's here) is the one
// internal.h names. A device closed while a space still names it leaves the space unassociated, as
// if GpiAssociate had been called with 0. A window's space draws from its window's corner and is
// clipped to what its parents leave visible; a space's own clip comes on top of that.
bool OpenCanvas(Space& ps, Canvas* c) {
  if (!ps.hdc) {
    Fail(PMERR_PS_NOT_ASSOCIATED);
    return false;
  }
  c->dev = Devices().Get(ps.hdc);
  if (!c->dev) {
    ps.hdc = 0;  // its device was closed under it
    Fail(PMERR_PS_NOT_ASSOCIATED);
    return false;
  }
  c->lock = std::unique_lock<std::mutex>(c->dev->m);
  Device& d = *c->dev;
  if (d.closed || !d.surface) {
    Fail(PMERR_PS_NOT_ASSOCIATED);
    return false;
  }
  // Anything drawn on a printer other than plain text is drawn by cairo, after the text so far.
  if (d.printed && d.printed->active()) d.printed->ToCairo(d.surface);
  c->ps = &ps;
  c->height = d.cy;
  double per = UnitsPerInch(ps.units);
  c->s = per == 0 ? 1.0 : d.resolution / per;
  RECTL clip{0, 0, d.cx, d.cy};
  if (ps.window && ps.hdcWindow == ps.hdc) {
    c->ox = ps.windowRect.xLeft;
    c->oy = ps.windowRect.yBottom;
    if (per == 0) c->s = ps.pelScale;
    c->pel = ps.pelScale;
    Intersect(&clip, ps.windowClip);
  }
  c->cr = cairo_create(d.surface);
  cairo_new_path(c->cr);
  cairo_rectangle(c->cr, clip.xLeft, d.cy - clip.yTop, clip.xRight - clip.xLeft,
                  clip.yTop - clip.yBottom);
  if (ps.hasClip) {
    double x0 = c->X(ps.clip.xLeft), x1 = c->X(ps.clip.xRight);
    double y0 = c->Y(ps.clip.yTop), y1 = c->Y(ps.clip.yBottom);
    cairo_clip(c->cr);
    cairo_rectangle(c->cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0),
                    std::fabs(y1 - y0));
  }
  cairo_clip(c->cr);
  return true;
}

// --- Device contexts ---

// The surface is the caller's (a driver's window, a printer's PDF); the device takes a reference of
// its own and calls the hooks to flush or close it, so the layer never needs to know what kind of
// surface it is.
HDC CreateDCOnSurface(cairo_surface_t* surface, LONG cx, LONG cy, LONG resolution,
                      const char* font, const DeviceHooks& hooks, bool screen) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cx < 1 || cy < 1 ||
      resolution < 1) {
    Fail(PMERR_INV_PS_PARAMETER);
    return NULLHANDLE;
  }
  auto d = std::make_shared<Device>();
  d->surface = cairo_surface_reference(surface);
  d->cx = cx;
  d->cy = cy;
  d->resolution = resolution;
  d->font = font && *font ? font : "9.DejaVu Sans";
  d->hooks = hooks;
  d->hinted = screen;
  HDC h = Devices().Add(d);
  if (!h) {
    d->hooks = DeviceHooks{};  // never handed out: its owner still has its surface
    Fail(PMERR_INSUFFICIENT_MEMORY);
  }
  return h;
}

// Sides above kMaxImageSide and resolutions above 10000 are refused, so a size a program got wrong
// never asks for gigabytes of pels.
namespace {
HDC MemoryDC(LONG cx, LONG cy, LONG resolution, bool screen) {
  if (cx < 1 || cy < 1 || cx > kMaxImageSide || cy > kMaxImageSide || resolution < 1 ||
      resolution > 10000) {
    Fail(PMERR_INV_PS_PARAMETER);
    return NULLHANDLE;
  }
  cairo_surface_t* s = WhiteImage(cx, cy);
  if (!s) {
    Fail(PMERR_INSUFFICIENT_MEMORY);
    return NULLHANDLE;
  }
  HDC h = CreateDCOnSurface(s, cx, cy, resolution, "9.DejaVu Sans", DeviceHooks{}, screen);
  cairo_surface_destroy(s);
  if (h) Devices().Get(h)->memory = true;
  return h;
}
}  // namespace

HDC CreateMemoryDC(LONG cx, LONG cy, LONG resolution) {
  // Memory DCs at a screen's usual resolution stand in for screens; others are pages.
  return MemoryDC(cx, cy, resolution, resolution <= 120);
}

HDC CreateScreenDC(LONG cx, LONG cy, LONG resolution) {
  return MemoryDC(cx, cy, resolution, true);
}

BOOL32 ResizeMemoryDC(HDC hdc, LONG cx, LONG cy) {
  auto d = Devices().Get(hdc);
  if (!d || !d->memory) {
    Fail(PMERR_INVALID_HDC);
    return FALSE;
  }
  if (BadParam(cx < 1 || cy < 1 || cx > kMaxImageSide || cy > kMaxImageSide)) return FALSE;
  std::lock_guard<std::mutex> lock(d->m);
  cairo_surface_t* s = WhiteImage(cx, cy);
  if (!s) {
    Fail(PMERR_INSUFFICIENT_MEMORY);
    return FALSE;
  }
  // The picture keeps its lower left corner, where the page origin is.
  cairo_t* cr = cairo_create(s);
  cairo_set_source_surface(cr, d->surface, 0, static_cast<double>(cy - d->cy));
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(d->surface);
  d->surface = s;
  d->cx = cx;
  d->cy = cy;
  return TRUE;
}

// The handle goes at once; the device itself lives on until the last space drawing on it lets go of
// its reference, and is marked closed so none draws on it again.
BOOL32 DestroyDC(HDC hdc) {
  auto d = Devices().Remove(hdc);
  if (!d) {
    Fail(PMERR_INVALID_HDC);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(d->m);
  if (d->hooks.close && d->surface) d->hooks.close(d->surface, d->hooks.context);
  d->closed = true;
  return TRUE;
}

BOOL32 QueryDCSize(HDC hdc, PSIZEL psizl) {
  auto d = Devices().Get(hdc);
  if (!d || !psizl) {
    Fail(d ? PMERR_INV_PS_PARAMETER : PMERR_INVALID_HDC);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(d->m);
  psizl->cx = d->cx;
  psizl->cy = d->cy;
  return TRUE;
}

LONG QueryDCResolution(HDC hdc) {
  auto d = DeviceOf(hdc);
  if (!d) return 0;
  return d->resolution;
}

BOOL32 QueryPel(HDC hdc, LONG x, LONG y, ULONG* argb) {
  auto d = Devices().Get(hdc);
  if (!d || !d->memory) {
    Fail(PMERR_INVALID_HDC);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(d->m);
  if (BadParam(!argb || x < 0 || y < 0 || x >= d->cx || y >= d->cy)) return FALSE;
  *argb = ReadPel(d->surface, x, y);
  return TRUE;
}

// The temporary name carries the process and an address of this call's stack, so two threads saving
// to the same path never write into one temporary file.
BOOL32 SavePNG(HDC hdc, const RECTL* rect, const char* path) {
  auto d = DeviceOf(hdc);
  if (!d) return FALSE;
  if (BadParam(!path || !*path)) return FALSE;
  std::lock_guard<std::mutex> lock(d->m);
  RECTL r{0, 0, d->cx, d->cy};
  if (rect) Intersect(&r, *rect);
  if (BadParam(r.xRight <= r.xLeft || r.yTop <= r.yBottom)) return FALSE;
  cairo_surface_t* out = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(r.xRight - r.xLeft),
      static_cast<int>(r.yTop - r.yBottom));
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, d->surface, static_cast<double>(-r.xLeft),
                           static_cast<double>(-(d->cy - r.yTop)));
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Written beside the target and renamed over it, so a reader never finds half a picture
  // and a failed save leaves the old file.
  std::string tmp = std::string(path) + ".tmp" + std::to_string(getpid()) + "." +
                    std::to_string(reinterpret_cast<uintptr_t>(&r));
  cairo_status_t st = cairo_surface_write_to_png(out, tmp.c_str());
  cairo_surface_destroy(out);
  if (st != CAIRO_STATUS_SUCCESS || std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    Fail(PMERR_INV_PS_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// A printer job still written as text is turned to its cairo surface first, so whoever reads the
// surface sees everything drawn so far.
cairo_surface_t* DCSurface(HDC hdc) {
  auto d = DeviceOf(hdc);
  if (!d) return nullptr;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->printed && d->printed->active()) d->printed->ToCairo(d->surface);
  return cairo_surface_reference(d->surface);
}

HPS CreateWindowPS(HDC hdc, const RECTL* window, const RECTL* clip) {
  auto d = DeviceOf(hdc);
  if (!d) return NULLHANDLE;
  if (BadParam(!window || window->xRight < window->xLeft || window->yTop < window->yBottom))
    return NULLHANDLE;
  auto ps = std::make_shared<Space>();
  ps->hdc = hdc;
  ps->units = PU_PELS;
  ps->page = SIZEL{window->xRight - window->xLeft, window->yTop - window->yBottom};
  ps->window = true;
  ps->hdcWindow = hdc;
  ps->windowRect = *window;
  ps->windowClip = *window;
  if (clip) Intersect(&ps->windowClip, *clip);
  {
    std::lock_guard<std::mutex> lock(d->m);
    ParseFont(d->font.c_str(), &ps->font);
  }
  HPS h = Spaces().Add(ps);
  if (!h) Fail(PMERR_INSUFFICIENT_MEMORY);
  return h;
}

// A window painted onto a page: its paint code keeps counting in its own pels, and text is laid out
// as on the screen's resolution scaled up, so lines break where they break on the screen.
HPS CreateScaledWindowPS(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, double scale,
                         const RECTL* clip, double pel_resolution) {
  if (BadParam(!(scale > 0) || cx < 0 || cy < 0)) return NULLHANDLE;
  RECTL window{x, y, x + LONG(std::lround(cx * scale)), y + LONG(std::lround(cy * scale))};
  HPS h = CreateWindowPS(hdc, &window, clip);
  if (!h) return NULLHANDLE;
  LockedSpace l = LockSpace(h);
  // The page stays in the window's own pels, so its paint code draws as it does on screen.
  l->page = SIZEL{cx, cy};
  l->pelScale = scale;
  l->textResolution = pel_resolution > 0 ? pel_resolution * scale : 0;
  return h;
}

// --- Drawing helpers ---

BOOL32 SetClipRect(HPS hps, const RECTL* rect) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  l->hasClip = rect != nullptr;
  if (rect) l->clip = *rect;
  return TRUE;
}

BOOL32 SetImageColors(HPS hps, LONG clrFore, LONG clrBack) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  l->imageFore = clrFore;
  l->imageBack = clrBack;
  return TRUE;
}

BOOL32 FillRect(HPS hps, const RECTL* rect, LONG color) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  if (BadParam(!rect)) return FALSE;
  // An empty or upside-down rectangle covers nothing (cairo would fill it the other way).
  if (rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom) return TRUE;
  Canvas c;
  if (!OpenCanvas(*l.ps, &c)) return FALSE;
  SetSource(c, color);
  double x0 = c.X(rect->xLeft), x1 = c.X(rect->xRight);
  double y0 = c.Y(rect->yTop), y1 = c.Y(rect->yBottom);
  cairo_rectangle(c.cr, x0, y0, x1 - x0, y1 - y0);
  cairo_fill(c.cr);
  return TRUE;
}

// A border wider than half the rectangle is narrowed to fit, so the two colours never overlap.
BOOL32 Draw3DBorder(HPS hps, const RECTL* rect, LONG clrTopLeft, LONG clrBottomRight,
                    LONG width) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  if (BadParam(!rect || width < 0)) return FALSE;
  if (rect->xRight <= rect->xLeft || rect->yTop <= rect->yBottom || width == 0) return TRUE;
  Canvas c;
  if (!OpenCanvas(*l.ps, &c)) return FALSE;
  LONG w = std::min(width, std::min((rect->xRight - rect->xLeft) / 2,
                                    (rect->yTop - rect->yBottom) / 2));
  double L = c.X(rect->xLeft), R = c.X(rect->xRight);
  double T = c.Y(rect->yTop), B = c.Y(rect->yBottom);
  double ws = w * c.s;
  // Each colour is one shape with mitred inner corners, so the two meet on the diagonals.
  SetSource(c, clrTopLeft);
  cairo_move_to(c.cr, L, B);
  cairo_line_to(c.cr, L, T);
  cairo_line_to(c.cr, R, T);
  cairo_line_to(c.cr, R - ws, T + ws);
  cairo_line_to(c.cr, L + ws, T + ws);
  cairo_line_to(c.cr, L + ws, B - ws);
  cairo_close_path(c.cr);
  cairo_fill(c.cr);
  SetSource(c, clrBottomRight);
  cairo_move_to(c.cr, R, T);
  cairo_line_to(c.cr, R, B);
  cairo_line_to(c.cr, L, B);
  cairo_line_to(c.cr, L + ws, B - ws);
  cairo_line_to(c.cr, R - ws, B - ws);
  cairo_line_to(c.cr, R - ws, T + ws);
  cairo_close_path(c.cr);
  cairo_fill(c.cr);
  return TRUE;
}

ULONG RgbOfIndex(LONG index) { return IndexColor(index, false); }

}  // namespace pmgpi

using pmgpi::Canvas;
using pmgpi::Fail;
using pmgpi::LockedSpace;
using pmgpi::LockSpace;

// --- Presentation spaces ---

// A size of 0 by 0 means the device's size in the space's units, taken again whenever the space is
// associated with another device.
HPS GpiCreatePS(HAB, HDC hdc, PSIZEL psizlSize, ULONG flOptions) {
  return base::GuardedOr<HPS>(0, [&]() -> HPS {
    ULONG units = flOptions & 0x00FC;
    if (units == 0) units = PU_PELS;
    if (!pmgpi::ValidUnits(units) || (flOptions & ~0x50FCUL) ||
        (psizlSize && (psizlSize->cx < 0 || psizlSize->cy < 0))) {
      Fail(PMERR_INV_PS_PARAMETER);
      return NULLHANDLE;
    }
    bool assoc = flOptions & GPIA_ASSOC;
    std::shared_ptr<pmgpi::Device> d;
    if (assoc) {
      d = pmgpi::DeviceOf(hdc);
      if (!d) return NULLHANDLE;
    }
    auto ps = std::make_shared<pmgpi::Space>();
    ps->units = units;
    ps->flags = flOptions & GPIT_MICRO;
    ps->pageFromDevice = !psizlSize || (psizlSize->cx == 0 && psizlSize->cy == 0);
    if (!ps->pageFromDevice) ps->page = *psizlSize;
    if (d) {
      std::lock_guard<std::mutex> lock(d->m);
      ps->hdc = hdc;
      if (ps->pageFromDevice) ps->page = pmgpi::PageFromDevice(*d, units);
      pmgpi::ParseFont(d->font.c_str(), &ps->font);
    }
    HPS h = pmgpi::Spaces().Add(ps);
    if (!h) Fail(PMERR_INSUFFICIENT_MEMORY);
    return h;
  });
}

BOOL32 GpiDestroyPS(HPS hps) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    auto ps = pmgpi::Spaces().Remove(hps);
    if (!ps) {
      Fail(PMERR_INVALID_HPS);
      return FALSE;
    }
    return TRUE;
  });
}

// A space whose device was destroyed counts as free: it may be associated again without first being
// told to let go.
BOOL32 GpiAssociate(HPS hps, HDC hdc) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hps);
    if (!l) return FALSE;
    if (hdc == NULLHANDLE) {
      l->hdc = 0;
      return TRUE;
    }
    auto d = pmgpi::DeviceOf(hdc);
    if (!d) return FALSE;
    if (l->hdc && pmgpi::Devices().Get(l->hdc)) {
      Fail(PMERR_PS_IS_ASSOCIATED);
      return FALSE;
    }
    std::lock_guard<std::mutex> lock(d->m);
    l->hdc = hdc;
    // A window's PS keeps its window's size; moved to another device it draws from that
    // device's corner.
    if (l->pageFromDevice && !l->window) l->page = pmgpi::PageFromDevice(*d, l->units);
    return TRUE;
  });
}

ULONG GpiQueryPS(HPS hps, PSIZEL psizlSize) {
  return base::GuardedOr<ULONG>(GPI_ERROR, [&]() -> ULONG {
    LockedSpace l = LockSpace(hps);
    if (!l) return GPI_ERROR;
    if (psizlSize) *psizlSize = l->page;
    return l->units | l->flags | (l->hdc ? GPIA_ASSOC : 0);
  });
}

HDC GpiQueryDevice(HPS hps) {
  return base::GuardedOr<HDC>(0, [&]() -> HDC {
    LockedSpace l = LockSpace(hps);
    if (!l) return NULLHANDLE;
    return l->hdc;
  });
}

namespace {

// The foreground and background colours of a space, one field each.
BOOL32 SetColorField(HPS hps, LONG pmgpi::Space::*field, LONG color) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  (*l.ps).*field = color;
  return TRUE;
}

LONG QueryColorField(HPS hps, LONG pmgpi::Space::*field) {
  LockedSpace l = LockSpace(hps);
  if (!l) return CLR_FALSE;  // the old error answer of colour queries
  return (*l.ps).*field;
}

}  // namespace

BOOL32 GpiSetColor(HPS hps, LONG lColor) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
   return SetColorField(hps, &pmgpi::Space::color, lColor); 
  });
}
LONG GpiQueryColor(HPS hps) {
  return base::GuardedOr<LONG>(CLR_FALSE, [&]() -> LONG {
   return QueryColorField(hps, &pmgpi::Space::color); 
  });
}
BOOL32 GpiSetBackColor(HPS hps, LONG lColor) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    return SetColorField(hps, &pmgpi::Space::back, lColor);
  });
}
LONG GpiQueryBackColor(HPS hps) {
  return base::GuardedOr<LONG>(CLR_FALSE, [&]() -> LONG {
   return QueryColorField(hps, &pmgpi::Space::back); 
  });
}

// Only the switch between indexed and RGB colours is kept; a table of a program's own colours is
// refused rather than taken and ignored.
BOOL32 GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                              PLONG alTable) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hps);
    if (!l) return FALSE;
    if ((flOptions & ~LCOL_RESET) || lStart != 0 || lCount != 0 || alTable ||
        (lFormat != LCOLF_RGB && lFormat != LCOLF_DEFAULT && lFormat != LCOLF_INDRGB)) {
      Fail(PMERR_INV_PS_PARAMETER);
      return FALSE;
    }
    l->rgb = lFormat == LCOLF_RGB;
    if (flOptions & LCOL_RESET) {
      l->color = CLR_DEFAULT;
      l->back = CLR_DEFAULT;
    }
    return TRUE;
  });
}

BOOL32 GpiMove(HPS hps, PPOINTL pptlPoint) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hps);
    if (!l) return FALSE;
    if (pmgpi::BadParam(!pptlPoint)) return FALSE;
    l->pos = *pptlPoint;
    return TRUE;
  });
}

BOOL32 GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hps);
    if (!l) return FALSE;
    if (pmgpi::BadParam(!pptlPoint)) return FALSE;
    *pptlPoint = l->pos;
    return TRUE;
  });
}

// A line covers the units it passes through, both ends included, at least a pel wide at any
// scale, so a line drawn on from the end of the last one joins it without a gap.
LONG GpiLine(HPS hps, PPOINTL pptlEndPoint) {
  return base::GuardedOr<LONG>(GPI_ERROR, [&]() -> LONG {
    LockedSpace l = LockSpace(hps);
    if (!l) return GPI_ERROR;
    if (pmgpi::BadParam(!pptlEndPoint)) return GPI_ERROR;
    Canvas c;
    if (!pmgpi::OpenCanvas(*l.ps, &c)) return GPI_ERROR;
    POINTL a = l->pos, b = *pptlEndPoint;
    pmgpi::SetSource(c, l->color);
    double w = std::max(1.0, c.s);
    // Through the middle of the end units, square caps: both ends are drawn.
    cairo_set_line_width(c.cr, w);
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_SQUARE);
    double half = c.s / 2;
    cairo_move_to(c.cr, c.X(a.x) + half, c.Y(a.y) - half);
    cairo_line_to(c.cr, c.X(b.x) + half, c.Y(b.y) - half);
    cairo_stroke(c.cr);
    l->pos = b;
    return GPI_OK;
  });
}

// The corners are inclusive, as for lines. Rounded corners are not drawn: the last two arguments
// are taken and ignored.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG, LONG) {
  return base::GuardedOr<LONG>(GPI_ERROR, [&]() -> LONG {
    LockedSpace l = LockSpace(hps);
    if (!l) return GPI_ERROR;
    if (pmgpi::BadParam(!pptlPoint || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL))
      return GPI_ERROR;
    Canvas c;
    if (!pmgpi::OpenCanvas(*l.ps, &c)) return GPI_ERROR;
    LONG x0 = std::min(l->pos.x, pptlPoint->x), x1 = std::max(l->pos.x, pptlPoint->x) + 1;
    LONG y0 = std::min(l->pos.y, pptlPoint->y), y1 = std::max(l->pos.y, pptlPoint->y) + 1;
    double L = c.X(x0), R = c.X(x1), T = c.Y(y1), B = c.Y(y0);
    pmgpi::SetSource(c, l->color);
    if (lControl & DRO_FILL) {
      cairo_rectangle(c.cr, L, T, R - L, B - T);
      cairo_fill(c.cr);
    }
    if (lControl & DRO_OUTLINE) {
      // One unit wide, inside the box.
      double w = std::max(1.0, c.s);
      cairo_rectangle(c.cr, L, T, R - L, B - T);
      cairo_rectangle(c.cr, L + w, T + w, std::max(0.0, R - L - 2 * w),
                      std::max(0.0, B - T - 2 * w));
      cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(c.cr);
    }
    return GPI_OK;
  });
}

BOOL32 GpiErase(HPS hps) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hps);
    if (!l) return FALSE;
    Canvas c;
    if (!pmgpi::OpenCanvas(*l.ps, &c)) return FALSE;
    pmgpi::SetSource(c, l->back, true);
    cairo_paint(c.cr);
    return TRUE;
  });
}
