// Bitmaps, pointers and icons: handles over decoded images, loading from resources, and
// drawing them into presentation spaces.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "base/errors.h"
#include "os2res.h"
#include "pmgpi/internal.h"

namespace pmgpi {

Bitmap::~Bitmap() {
  if (image) cairo_surface_destroy(image);
  if (mask) cairo_surface_destroy(mask);
}

Pointer::~Pointer() {
  for (cairo_surface_t* s : images) cairo_surface_destroy(s);
}

// Never destroyed, like the other tables: a thread may still draw an image while the process ends.
HandleTable<Bitmap, base::HandleKind::kBitmap>& Bitmaps() {
  static auto* t = new HandleTable<Bitmap, base::HandleKind::kBitmap>;
  return *t;
}
HandleTable<Pointer, base::HandleKind::kPointer>& Pointers() {
  static auto* t = new HandleTable<Pointer, base::HandleKind::kPointer>;
  return *t;
}

std::shared_ptr<Bitmap> BitmapOf(HBITMAP hbm) {
  auto b = Bitmaps().Get(hbm);
  if (!b) Fail(PMERR_INVALID_HBITMAP);
  return b;
}

namespace {

constexpr int kIconSize = 32;
constexpr int kMiniSize = 16;

HBITMAP AddBitmap(cairo_surface_t* image, cairo_surface_t* mask) {
  auto b = std::make_shared<Bitmap>();
  b->image = image;
  b->mask = mask;
  HBITMAP h = Bitmaps().Add(b);
  if (!h) Fail(PMERR_INSUFFICIENT_MEMORY);
  return h;
}

// Smallest first, so Nearest finds the size to draw by walking up.
HPOINTER AddPointer(std::vector<cairo_surface_t*> images, LONG hotX, LONG hotY) {
  std::sort(images.begin(), images.end(), [](cairo_surface_t* a, cairo_surface_t* b) {
    return cairo_image_surface_get_width(a) < cairo_image_surface_get_width(b);
  });
  auto p = std::make_shared<Pointer>();
  p->images = std::move(images);
  p->hotX = hotX;
  p->hotY = hotY;
  HPOINTER h = Pointers().Add(p);
  if (!h) Fail(PMERR_INSUFFICIENT_MEMORY);
  return h;
}

// The type is told by the bytes, not by the resource type: a resource tool may store a PNG where a
// bitmap or an icon is expected, and it is shown all the same.
bool IsPng(const uint8_t* d, size_t n) { return n >= 8 && d[0] == 0x89 && d[1] == 'P'; }

// A copy of the image scaled to cx by cy.
cairo_surface_t* Scaled(cairo_surface_t* src, LONG cx, LONG cy) {
  if (!ImageSizeOk(cx, cy)) return nullptr;
  cairo_surface_t* out = cairo_image_surface_create(cairo_image_surface_get_format(src),
                                                    static_cast<int>(cx), static_cast<int>(cy));
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  cairo_t* cr = cairo_create(out);
  cairo_scale(cr, static_cast<double>(cx) / cairo_image_surface_get_width(src),
              static_cast<double>(cy) / cairo_image_surface_get_height(src));
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

// Paints `image` so that its part src (image pels, y down) covers the device rectangle
// (x, y, w, h) (y down), with nearest-pel enlargement so stretched bitmaps stay sharp.
void PaintImage(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh,
                double x, double y, double w, double h, double alpha) {
  if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / sw, h / sh);
  cairo_set_source_surface(cr, image, -sx, -sy);
  cairo_pattern_t* p = cairo_get_source(cr);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, w >= sw && h >= sh ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  if (alpha < 1) cairo_paint_with_alpha(cr, alpha);
  else cairo_paint(cr);
  cairo_restore(cr);
}

// A copy of the image with its colours inverted (alpha kept).
cairo_surface_t* Inverted(cairo_surface_t* src) {
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  cairo_surface_flush(src);
  cairo_surface_flush(out);
  const uint8_t* s = cairo_image_surface_get_data(src);
  uint8_t* d = cairo_image_surface_get_data(out);
  int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(out);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = reinterpret_cast<const uint32_t*>(s + ss * y)[x];
      uint32_t a = v >> 24;
      // Premultiplied: the inverse of c is a - c.
      uint32_t r = a - (v >> 16 & 0xFF), g = a - (v >> 8 & 0xFF), b = a - (v & 0xFF);
      reinterpret_cast<uint32_t*>(d + ds * y)[x] = a << 24 | r << 16 | g << 8 | b;
    }
  cairo_surface_mark_dirty(out);
  return out;
}

// A halftoned copy: every other pel, as a checkerboard, left out.
void Halftone(cairo_surface_t* img) {
  int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
  cairo_surface_flush(img);
  uint8_t* d = cairo_image_surface_get_data(img);
  int ds = cairo_image_surface_get_stride(img);
  for (int y = 0; y < h; ++y)
    for (int x = (y & 1); x < w; x += 2) reinterpret_cast<uint32_t*>(d + ds * y)[x] = 0;
  cairo_surface_mark_dirty(img);
}

// The image a bitmap is drawn with: its own colours, or for a monochrome one the two colours
// given. A new reference.
cairo_surface_t* Prepared(Canvas& c, const Bitmap& b, LONG fore, LONG back, ULONG fl) {
  cairo_surface_t* img;
  if (b.mask) {
    int w = cairo_image_surface_get_width(b.mask), h = cairo_image_surface_get_height(b.mask);
    img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      return nullptr;
    }
    cairo_t* cr = cairo_create(img);
    double rgb[3];
    bool inv = fl & DBM_INVERT;
    ColorOf(*c.ps, inv ? fore : back, true, rgb);
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    cairo_paint(cr);
    ColorOf(*c.ps, inv ? back : fore, false, rgb);
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    cairo_mask_surface(cr, b.mask, 0, 0);
    cairo_destroy(cr);
  } else if (fl & DBM_INVERT) {
    img = Inverted(b.image);
  } else {
    img = cairo_surface_reference(b.image);
  }
  if (img && (fl & DBM_HALFTONE)) {
    if (img == b.image) {  // never change the bitmap itself
      cairo_surface_destroy(img);
      img = Scaled(b.image, cairo_image_surface_get_width(b.image),
                   cairo_image_surface_get_height(b.image));
      if (!img) return nullptr;
    }
    Halftone(img);
  }
  return img;
}

// The pointer's image nearest in size to `size` (the smallest one at least as large, else
// the largest).
cairo_surface_t* Nearest(const Pointer& p, int size) {
  for (cairo_surface_t* s : p.images)
    if (cairo_image_surface_get_width(s) >= size) return s;
  return p.images.back();
}

// Without a rectangle the pointer is drawn at the icon size in device pels whatever the page units,
// as a screen shows an icon; with one, the image nearest that size is scaled into it.
BOOL32 DrawPointerAt(HPS hps, HPOINTER hptr, const RECTL* rect, LONG x, LONG y, ULONG fs) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  auto p = Pointers().Get(hptr);
  if (!p) {
    Fail(PMERR_INVALID_HPTR);
    return FALSE;
  }
  Canvas c;
  if (!OpenCanvas(*l.ps, &c)) return FALSE;
  double L, T, W, H;
  int want;
  if (rect) {
    L = c.X(rect->xLeft);
    T = c.Y(rect->yTop);
    W = c.X(rect->xRight) - L;
    H = c.Y(rect->yBottom) - T;
    want = static_cast<int>(std::max(W, H));
  } else {
    want = fs & DP_MINI ? kMiniSize : kIconSize;  // device pels, whatever the page unit
    L = c.X(x);
    W = H = want * c.pel;
    T = c.Y(y) - H;
  }
  cairo_surface_t* img = Nearest(*p, want);
  cairo_surface_t* drawn = fs & DP_INVERTED ? Inverted(img) : cairo_surface_reference(img);
  if (!drawn) {
    Fail(PMERR_INSUFFICIENT_MEMORY);
    return FALSE;
  }
  PaintImage(c.cr, drawn, 0, 0, cairo_image_surface_get_width(drawn),
             cairo_image_surface_get_height(drawn), L, T, W, H,
             fs & DP_HALFTONED ? 0.5 : 1.0);
  cairo_surface_destroy(drawn);
  return TRUE;
}

}  // namespace

// Bytes that are no image answer PMERR_RESOURCE_NOT_FOUND, the error a caller of GpiLoadBitmap
// already handles for a missing one.
HBITMAP CreateBitmapFromBytes(const void* data, size_t size) {
  const auto* d = static_cast<const uint8_t*>(data);
  cairo_surface_t* mask = nullptr;
  cairo_surface_t* img = !d ? nullptr : IsPng(d, size) ? DecodePng(d, size)
                                                       : DecodeBmp(d, size, &mask);
  if (!img) {
    Fail(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  return AddBitmap(img, mask);
}

HPOINTER CreatePointerFromBytes(const void* data, size_t size, LONG hotX, LONG hotY) {
  const auto* d = static_cast<const uint8_t*>(data);
  std::vector<cairo_surface_t*> images;
  if (d && IsPng(d, size)) {
    if (cairo_surface_t* s = DecodePng(d, size)) images.push_back(s);
  } else if (d && size >= 2 && d[0] == 'B' && (d[1] == 'M' || d[1] == 'A')) {
    if (cairo_surface_t* s = DecodeBmp(d, size, nullptr)) images.push_back(s);
  } else if (d) {
    images = DecodeIco(d, size, &hotX, &hotY);
  }
  if (images.empty()) {
    Fail(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  return AddPointer(std::move(images), hotX, hotY);
}

namespace {
bool ResourceBytes(HMODULE hmod, ULONG type, ULONG id, const void** data, size_t* size) {
  PVOID p = nullptr;
  ULONG n = 0;
  if (DosQueryResourceSize(hmod, type, id, &n) != 0 || DosGetResource(hmod, type, id, &p) != 0 ||
      !p) {
    Fail(PMERR_RESOURCE_NOT_FOUND);
    return false;
  }
  *data = p;
  *size = n;
  return true;
}
}  // namespace

namespace {

// Pointers loaded from resources, shared by module, type and id. A script that sets the
// same icon from a module on every call would otherwise decode a new copy each time and
// keep them all (nothing it can call destroys them). A module handle names the same file for
// as long as it is valid (a reload after the last free gets a new handle), and a module stays
// mapped, so its resources never change under a kept image.
struct SharedPointer {
  HPOINTER hptr;
  uint32_t loads;  // WinDestroyPointer calls still to come before it goes
};
struct SharedKey {
  HMODULE hmod;
  ULONG type, id;
  bool operator<(const SharedKey& o) const {
    return std::tie(hmod, type, id) < std::tie(o.hmod, o.type, o.id);
  }
};
std::mutex g_sharedLock;
std::map<SharedKey, SharedPointer>& SharedPointers() {
  static auto* m = new std::map<SharedKey, SharedPointer>;
  return *m;
}

}  // namespace

HPOINTER LoadPointer(HMODULE hmod, ULONG type, ULONG id) {
  // The module is asked first, so a handle freed since the image was kept finds nothing.
  ULONG bytes = 0;
  if (DosQueryResourceSize(hmod, type, id, &bytes) != 0) {
    Fail(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  SharedKey key{hmod, type, id};
  {
    std::lock_guard<std::mutex> lock(g_sharedLock);
    auto it = SharedPointers().find(key);
    if (it != SharedPointers().end()) {
      if (Pointers().Get(it->second.hptr)) {
        // Past the count's end the image simply stays for good.
        if (it->second.loads < UINT32_MAX) ++it->second.loads;
        return it->second.hptr;
      }
      SharedPointers().erase(it);
    }
  }
  const void* data;
  size_t size;
  if (!ResourceBytes(hmod, type, id, &data, &size)) return NULLHANDLE;
  HPOINTER h = CreatePointerFromBytes(data, size);
  DosFreeResource(const_cast<void*>(data));
  if (!h) return NULLHANDLE;
  std::lock_guard<std::mutex> lock(g_sharedLock);
  auto it = SharedPointers().find(key);
  if (it != SharedPointers().end() && Pointers().Get(it->second.hptr)) {
    // Another thread loaded it meanwhile: keep one.
    Pointers().Remove(h);
    if (it->second.loads < UINT32_MAX) ++it->second.loads;
    return it->second.hptr;
  }
  SharedPointers()[key] = SharedPointer{h, 1};
  return h;
}

// Answers whether the pointer may go now: false while loads of a shared one remain.
bool ReleaseSharedPointer(HPOINTER hptr) {
  std::lock_guard<std::mutex> lock(g_sharedLock);
  for (auto it = SharedPointers().begin(); it != SharedPointers().end(); ++it) {
    if (it->second.hptr != hptr) continue;
    if (it->second.loads == UINT32_MAX) return false;
    if (--it->second.loads > 0) return false;
    SharedPointers().erase(it);
    return true;
  }
  return true;
}

size_t LiveImages() { return Bitmaps().Live() + Pointers().Live(); }

size_t LiveDevices() { return Devices().Live(); }

HBITMAP CreateBitmap(LONG cx, LONG cy) {
  if (BadParam(!ImageSizeOk(cx, cy))) return NULLHANDLE;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(cx),
                                                  static_cast<int>(cy));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Fail(PMERR_INSUFFICIENT_MEMORY);
    return NULLHANDLE;
  }
  return AddBitmap(s, nullptr);
}

BOOL32 QueryPointerSize(HPOINTER hptr, PSIZEL psizl) {
  auto p = Pointers().Get(hptr);
  if (!p || !psizl) {
    Fail(p ? PMERR_INV_PS_PARAMETER : PMERR_INVALID_HPTR);
    return FALSE;
  }
  cairo_surface_t* s = p->images.back();
  psizl->cx = cairo_image_surface_get_width(s);
  psizl->cy = cairo_image_surface_get_height(s);
  return TRUE;
}

BOOL32 QueryBitmapPel(HBITMAP hbm, LONG x, LONG y, ULONG* argb) {
  auto b = Bitmaps().Get(hbm);
  if (!b || !argb) {
    Fail(b ? PMERR_INV_PS_PARAMETER : PMERR_INVALID_HBITMAP);
    return FALSE;
  }
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(b->image) ||
      y >= cairo_image_surface_get_height(b->image)) {
    Fail(PMERR_INV_PS_PARAMETER);
    return FALSE;
  }
  *argb = ReadPel(b->image, x, y);
  return TRUE;
}

cairo_surface_t* BitmapSurface(HBITMAP hbm) {
  auto b = BitmapOf(hbm);
  if (!b) return nullptr;
  return cairo_surface_reference(b->image);
}

BOOL32 DrawBitmapInRect(HPS hps, HBITMAP hbm, const RECTL* rect) {
  LockedSpace l = LockSpace(hps);
  if (!l) return FALSE;
  auto b = BitmapOf(hbm);
  if (!b) return FALSE;
  if (BadParam(!rect)) return FALSE;
  Canvas c;
  if (!OpenCanvas(*l.ps, &c)) return FALSE;
  double L = c.X(rect->xLeft), T = c.Y(rect->yTop);
  PaintImage(c.cr, b->image, 0, 0, cairo_image_surface_get_width(b->image),
             cairo_image_surface_get_height(b->image), L, T, c.X(rect->xRight) - L,
             c.Y(rect->yBottom) - T, 1.0);
  return TRUE;
}

BOOL32 DrawPointerInRect(HPS hps, HPOINTER hptr, const RECTL* rect, ULONG fs) {
  if (BadParam(!rect)) return FALSE;
  return DrawPointerAt(hps, hptr, rect, 0, 0, fs);
}

}  // namespace pmgpi

using pmgpi::Canvas;
using pmgpi::Fail;
using pmgpi::LockedSpace;
using pmgpi::LockSpace;

// The resource is given back as soon as it is decoded: the bitmap keeps a decoded copy of its own,
// not the module's bytes.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG lWidth, LONG lHeight) {
  return base::GuardedOr<HBITMAP>(0, [&]() -> HBITMAP {
    if (hps && !pmgpi::Spaces().Get(hps)) {
      Fail(PMERR_INVALID_HPS);
      return NULLHANDLE;
    }
    if (pmgpi::BadParam(lWidth < 0 || lHeight < 0)) return NULLHANDLE;
    const void* data;
    size_t size;
    if (!pmgpi::ResourceBytes(hmod, RT_BITMAP, id, &data, &size)) return NULLHANDLE;
    HBITMAP h = pmgpi::CreateBitmapFromBytes(data, size);
    DosFreeResource(const_cast<void*>(data));
    if (!h || (lWidth == 0 && lHeight == 0)) return h;
    // A size asked for: the bitmap is scaled to it (a 0 keeps that side's own size).
    auto b = pmgpi::Bitmaps().Get(h);
    LONG cx = lWidth ? lWidth : cairo_image_surface_get_width(b->image);
    LONG cy = lHeight ? lHeight : cairo_image_surface_get_height(b->image);
    cairo_surface_t* img = pmgpi::Scaled(b->image, cx, cy);
    cairo_surface_t* mask = b->mask ? pmgpi::Scaled(b->mask, cx, cy) : nullptr;
    pmgpi::Bitmaps().Remove(h);
    if (!img || (b->mask && !mask)) {
      if (img) cairo_surface_destroy(img);
      if (mask) cairo_surface_destroy(mask);
      Fail(PMERR_INV_PS_PARAMETER);
      return NULLHANDLE;
    }
    return pmgpi::AddBitmap(img, mask);
  });
}

BOOL32 GpiDeleteBitmap(HBITMAP hbm) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    if (!pmgpi::Bitmaps().Remove(hbm)) {
      Fail(PMERR_INVALID_HBITMAP);
      return FALSE;
    }
    return TRUE;
  });
}

// A monochrome bitmap answers one bit a pel, since a program draws it with two colours of its
// choice; every other one answers 32 bits, the form it is kept in.
BOOL32 GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    auto b = pmgpi::Bitmaps().Get(hbm);
    if (!b || !pbmpData) {
      Fail(b ? PMERR_INV_PS_PARAMETER : PMERR_INVALID_HBITMAP);
      return FALSE;
    }
    pbmpData->cbFix = sizeof(BITMAPINFOHEADER2);
    pbmpData->cx = static_cast<ULONG>(cairo_image_surface_get_width(b->image));
    pbmpData->cy = static_cast<ULONG>(cairo_image_surface_get_height(b->image));
    pbmpData->cPlanes = 1;
    pbmpData->cBitCount = b->mask ? 1 : 32;
    return TRUE;
  });
}

BOOL32 WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG clrFore,
                     LONG clrBack, ULONG fl) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    LockedSpace l = LockSpace(hpsDst);
    if (!l) return FALSE;
    auto b = pmgpi::BitmapOf(hbm);
    if (!b) return FALSE;
    if (pmgpi::BadParam(!pptlDst)) return FALSE;
    LONG bw = cairo_image_surface_get_width(b->image), bh = cairo_image_surface_get_height(b->image);
    RECTL src{0, 0, bw, bh};
    if (pwrcSrc) {
      src.xLeft = std::max<LONG>(0, pwrcSrc->xLeft);
      src.yBottom = std::max<LONG>(0, pwrcSrc->yBottom);
      src.xRight = std::min(bw, pwrcSrc->xRight);
      src.yTop = std::min(bh, pwrcSrc->yTop);
      if (src.xRight <= src.xLeft || src.yTop <= src.yBottom) return TRUE;  // nothing to draw
    }
    Canvas c;
    if (!pmgpi::OpenCanvas(*l.ps, &c)) return FALSE;
    double L, T, W, H;
    if (fl & DBM_STRETCH) {
      // The destination is then a rectangle (right and top outside).
      const RECTL* r = reinterpret_cast<const RECTL*>(pptlDst);
      L = c.X(std::min(r->xLeft, r->xRight));
      W = c.X(std::max(r->xLeft, r->xRight)) - L;
      T = c.Y(std::max(r->yBottom, r->yTop));
      H = c.Y(std::min(r->yBottom, r->yTop)) - T;
    } else {
      // Unstretched, a bitmap pel is a device pel (a window pel when a window is printed).
      W = static_cast<double>(src.xRight - src.xLeft) * c.pel;
      H = static_cast<double>(src.yTop - src.yBottom) * c.pel;
      L = c.X(pptlDst->x);
      T = c.Y(pptlDst->y) - H;
    }
    LONG fore = fl & DBM_IMAGEATTRS ? l->imageFore : clrFore;
    LONG back = fl & DBM_IMAGEATTRS ? l->imageBack : clrBack;
    cairo_surface_t* img = pmgpi::Prepared(c, *b, fore, back, fl);
    if (!img) {
      Fail(PMERR_INSUFFICIENT_MEMORY);
      return FALSE;
    }
    // The source rectangle counts from the bitmap's lower left corner; the image from its top.
    pmgpi::PaintImage(c.cr, img, static_cast<double>(src.xLeft), static_cast<double>(bh - src.yTop),
                    static_cast<double>(src.xRight - src.xLeft),
                    static_cast<double>(src.yTop - src.yBottom), L, T, W, H, 1.0);
    cairo_surface_destroy(img);
    return TRUE;
  });
}

BOOL32 WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    return pmgpi::DrawPointerAt(hps, hptr, nullptr, x, y, fs);
  });
}

// A pointer loaded from a module is shared by every load of the same image: destroying one load
// only drops it, and the image goes with the last.
BOOL32 WinDestroyPointer(HPOINTER hptr) {
  return base::GuardedOr<BOOL32>(FALSE, [&]() -> BOOL32 {
    if (!pmgpi::Pointers().Get(hptr)) {
      Fail(PMERR_INVALID_HPTR);
      return FALSE;
    }
    if (!pmgpi::ReleaseSharedPointer(hptr)) return TRUE;  // still held by other loads
    if (!pmgpi::Pointers().Remove(hptr)) {
      Fail(PMERR_INVALID_HPTR);
      return FALSE;
    }
    return TRUE;
  });
}
