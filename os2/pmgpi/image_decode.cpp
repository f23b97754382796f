// Image decoders: BMP (and the old bitmap-array wrapper), PNG, ICO. The bytes come from
// resource files anyone can build, so every read is checked against the length first and
// every size is computed in 64 bits; a damaged image answers null.
#include <cairo.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "pmgpi/internal.h"

namespace pmgpi {
namespace {

// Numbers are read byte by byte: the files are little-endian (PNG's big-endian) whatever the
// machine, and a field need not be aligned in a resource.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t B32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// Every decoder makes its image here, so the bounds on a picture's size hold for all of them,
// before a pel is allocated.
cairo_surface_t* NewImage(cairo_format_t format, LONG cx, LONG cy) {
  if (!ImageSizeOk(cx, cy)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(format, static_cast<int>(cx),
                                                  static_cast<int>(cy));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// cairo keeps colours multiplied by their alpha; rounded to the nearest, so an opaque pel keeps its
// colour exactly.
uint32_t Premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  r = (r * a + 127) / 255;
  g = (g * a + 127) / 255;
  b = (b * a + 127) / 255;
  return a << 24 | r << 16 | g << 8 | b;
}

// One channel described by a bit mask, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!(m & 1)) {
      m >>= 1;
      ++shift;
    }
    max = m;  // contiguous or not, the value read is scaled by the highest it can be
  }
  uint32_t Read(uint32_t v) const {
    if (!mask) return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>((v & mask) >> shift) * 255 + max / 2) /
                                 max);
  }
};

// A device-independent bitmap starting at `dib` (its header), with the pels at `bits` when
// that is not null (else right after the palette). `ico`: the height counts the image and
// its AND mask, which follows the image.
cairo_surface_t* DecodeDib(const uint8_t* data, size_t size, size_t dib, size_t bits, bool ico,
                           cairo_surface_t** monoMask) {
  if (dib > size || size - dib < 4) return nullptr;
  const uint8_t* h = data + dib;
  uint32_t hdr = U32(h);
  if (hdr < 12 || hdr > size - dib) return nullptr;
  int64_t width, height;
  uint32_t bitCount, compression = 0, clrUsed = 0;
  size_t paletteEntry;
  if (hdr == 12) {  // the oldest header: 16-bit sizes, 3-byte palette entries
    width = U16(h + 4);
    height = U16(h + 6);
    bitCount = U16(h + 10);
    paletteEntry = 3;
  } else {
    if (hdr < 16) return nullptr;
    width = static_cast<int32_t>(U32(h + 4));
    height = static_cast<int32_t>(U32(h + 8));
    bitCount = U16(h + 14);
    if (hdr >= 20) compression = U32(h + 16);
    if (hdr >= 36) clrUsed = U32(h + 32);
    paletteEntry = 4;
  }
  bool topDown = height < 0;
  if (topDown) {
    if (ico || hdr == 12) return nullptr;
    height = -height;
  }
  if (ico) height /= 2;
  if (!ImageSizeOk(width, height)) return nullptr;

  // Colour masks for 16 and 32 bits: the defaults, or the bit fields (in the header from
  // 52 bytes up, else just after a 40-byte header).
  size_t after = dib + hdr;
  Channel red, green, blue, alpha;
  bool alphaFromData = false;
  if (compression == 3 && (bitCount == 16 || bitCount == 32) && hdr != 64) {
    uint32_t m[4] = {0, 0, 0, 0};
    if (hdr >= 52) {
      m[0] = U32(h + 40);
      m[1] = U32(h + 44);
      m[2] = U32(h + 48);
      if (hdr >= 56) m[3] = U32(h + 52);
    } else {
      if (size - after < 12) return nullptr;
      m[0] = U32(data + after);
      m[1] = U32(data + after + 4);
      m[2] = U32(data + after + 8);
      after += 12;
    }
    red = Channel(m[0]);
    green = Channel(m[1]);
    blue = Channel(m[2]);
    alpha = Channel(m[3]);
  } else if (compression != 0) {
    return nullptr;  // run-length and other compressions are not read
  } else if (bitCount == 16) {
    red = Channel(0x7C00);
    green = Channel(0x03E0);
    blue = Channel(0x001F);
  } else if (bitCount == 32) {
    red = Channel(0x00FF0000);
    green = Channel(0x0000FF00);
    blue = Channel(0x000000FF);
    alpha = Channel(0xFF000000);
    alphaFromData = true;  // many writers leave the fourth byte 0: then it is opaque
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return nullptr;

  uint32_t palette[256];
  size_t colours = 0;
  if (bitCount <= 8) {
    size_t full = size_t(1) << bitCount;
    colours = clrUsed && clrUsed < full ? clrUsed : full;
    // Where the file says its pels begin, the palette ends: older writers store fewer
    // entries than the depth allows and give no count.
    if (bits > after) colours = std::min(colours, (bits - after) / paletteEntry);
    // A palette that runs past the data is damaged; one cut short by clrUsed leaves the rest
    // black.
    if (after > size || (size - after) / paletteEntry < colours) return nullptr;
    for (size_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u;
    for (size_t i = 0; i < colours; ++i) {
      const uint8_t* e = data + after + i * paletteEntry;
      palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    after += colours * paletteEntry;
  }
  if (!bits) bits = after;

  uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  uint64_t maskStride = ico ? (static_cast<uint64_t>(width) + 31) / 32 * 4 : 0;
  uint64_t need = stride * height + maskStride * height;
  if (bits > size || size - bits < need) return nullptr;

  cairo_surface_t* img = NewImage(CAIRO_FORMAT_ARGB32, width, height);
  if (!img) return nullptr;
  cairo_surface_t* mono = nullptr;
  if (monoMask && bitCount == 1 && !ico) {
    mono = NewImage(CAIRO_FORMAT_A8, width, height);
    if (!mono) {
      cairo_surface_destroy(img);
      return nullptr;
    }
    cairo_surface_flush(mono);
  }
  cairo_surface_flush(img);
  uint8_t* out = cairo_image_surface_get_data(img);
  int outStride = cairo_image_surface_get_stride(img);
  uint8_t* monoOut = mono ? cairo_image_surface_get_data(mono) : nullptr;
  int monoStride = mono ? cairo_image_surface_get_stride(mono) : 0;

  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    // Rows are stored bottom-up unless the height was negative.
    int64_t y = topDown ? row : height - 1 - row;
    const uint8_t* src = data + bits + stride * row;
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + outStride * y);
    for (int64_t x = 0; x < width; ++x) {
      uint32_t argb;
      if (bitCount <= 8) {
        uint64_t bit = static_cast<uint64_t>(x) * bitCount;
        uint32_t v = src[bit / 8] >> (8 - bitCount - bit % 8) & ((1u << bitCount) - 1);
        argb = palette[v];
        if (monoOut) monoOut[monoStride * y + x] = v ? 0xFF : 0;
      } else if (bitCount == 24) {
        const uint8_t* p = src + x * 3;
        argb = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      } else {
        uint32_t v = bitCount == 16 ? U16(src + x * 2) : U32(src + x * 4);
        uint32_t a = alpha.mask ? alpha.Read(v) : 255;
        if (alpha.mask && a) anyAlpha = true;
        argb = a << 24 | red.Read(v) << 16 | green.Read(v) << 8 | blue.Read(v);
      }
      dst[x] = argb;
    }
  }
  bool useAlpha = alpha.mask && (!alphaFromData || anyAlpha);
  for (int64_t y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(out + outStride * y);
    for (int64_t x = 0; x < width; ++x) {
      uint32_t v = row[x];
      uint32_t a = useAlpha ? v >> 24 : 255;
      row[x] = Premultiply(a, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }
  }
  if (ico && !useAlpha) {  // the AND mask: a set bit is a transparent pel
    const uint8_t* maskBits = data + bits + stride * height;
    for (int64_t row = 0; row < height; ++row) {
      int64_t y = height - 1 - row;
      const uint8_t* src = maskBits + maskStride * row;
      uint32_t* dst = reinterpret_cast<uint32_t*>(out + outStride * y);
      for (int64_t x = 0; x < width; ++x)
        if (src[x / 8] >> (7 - x % 8) & 1) dst[x] = 0;
    }
  }
  cairo_surface_mark_dirty(img);
  if (mono) {
    cairo_surface_mark_dirty(mono);
    *monoMask = mono;
  }
  return img;
}

struct PngReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

cairo_status_t ReadPng(void* closure, unsigned char* buf, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(buf, r->data + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

cairo_surface_t* DecodePng(const uint8_t* data, size_t size) {
  // The size is checked before any pel is allocated, so a header that claims a huge image
  // costs nothing.
  if (size < 33 || std::memcmp(data, kPngSignature, 8) != 0) return nullptr;
  if (B32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return nullptr;
  uint32_t w = B32(data + 16), h = B32(data + 20);
  if (!ImageSizeOk(w, h)) return nullptr;
  PngReader r{data, size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
  // Grey or opaque images come back in other formats: paint them into ARGB32.
  cairo_surface_t* out = NewImage(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                  cairo_image_surface_get_height(s));
  if (out) {
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
  }
  cairo_surface_destroy(s);
  return out;
}

cairo_surface_t* DecodeBmp(const uint8_t* data, size_t size, cairo_surface_t** mono) {
  if (mono) *mono = nullptr;
  if (!data || size < 4) return nullptr;
  size_t base = 0;
  // A bitmap array holds several versions of one bitmap; the first is taken. Its offsets
  // count from the start of the whole file.
  if (data[0] == 'B' && data[1] == 'A') {
    if (size < 14) return nullptr;
    base = 14;
  }
  if (size - base >= 14 && data[base] == 'B' && data[base + 1] == 'M') {
    uint32_t offBits = U32(data + base + 10);
    // An offset of 0 (or one inside the headers) means the pels follow the palette.
    return DecodeDib(data, size, base + 14, offBits > base + 14 ? offBits : 0, false, mono);
  }
  if (base) return nullptr;
  // Bare device-independent bitmap (its header first).
  return DecodeDib(data, size, 0, 0, false, mono);
}

std::vector<cairo_surface_t*> DecodeIco(const uint8_t* data, size_t size, LONG* hotX,
                                        LONG* hotY) {
  std::vector<cairo_surface_t*> out;
  if (!data || size < 6 || U16(data) != 0) return out;
  uint16_t type = U16(data + 2), count = U16(data + 4);
  if ((type != 1 && type != 2) || count == 0 || (size - 6) / 16 < count) return out;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    uint32_t bytes = U32(e + 8), offset = U32(e + 12);
    if (offset > size || size - offset < bytes || bytes < 8) continue;
    cairo_surface_t* img = nullptr;
    if (std::memcmp(data + offset, kPngSignature, 8) == 0)
      img = DecodePng(data + offset, bytes);
    else
      img = DecodeDib(data + offset, bytes, 0, 0, true, nullptr);
    if (!img) continue;  // a damaged entry is left out; the others still make the icon
    if (type == 2 && out.empty() && hotX && hotY) {
      // A cursor's hot spot counts from the top left; ours from the bottom left.
      *hotX = U16(e + 4);
      *hotY = cairo_image_surface_get_height(img) - 1 - U16(e + 6);
      if (*hotY < 0) *hotY = 0;
    }
    out.push_back(img);
  }
  return out;
}

// The pel as a program would have stored it, not as cairo keeps it: the alpha divided out again,
// rounded to the nearest. Outside the image: 0.
ULONG ReadPel(cairo_surface_t* image, LONG x, LONG y) {
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  cairo_surface_flush(image);
  const uint8_t* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  int row = h - 1 - static_cast<int>(y);
  if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_A8)
    return static_cast<ULONG>(data[stride * row + x]) << 24;
  uint32_t v = reinterpret_cast<const uint32_t*>(data + stride * row)[x];
  uint32_t a = v >> 24;
  if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24) return 0xFF000000u | v;
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
  return a << 24 | un(v >> 16 & 0xFF) << 16 | un(v >> 8 & 0xFF) << 8 | un(v & 0xFF);
}

}  // namespace pmgpi
