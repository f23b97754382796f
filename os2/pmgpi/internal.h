// What the files of the graphics layer share: the handle tables, the objects behind the
// handles, and the way a presentation space turns into a place on a cairo surface.
//
// Locks: a table's lock is held only to look a handle up or change the table. Drawing then
// holds the presentation space's lock, and inside it the lock of the root device (the one
// that owns the surface), and inside that the text lock (pango is not thread-safe). No code
// takes them in another order.
#pragma once

#include <cairo.h>
#include <pango/pango-layout.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/handles.h"
#include "os2gpi.h"
#include "pmgpi/surface.h"

namespace pmgpi {

// Whether an image of cx by cy pels is within the decoders' limits.
inline bool ImageSizeOk(int64_t cx, int64_t cy) {
  return cx >= 1 && cy >= 1 && cx <= kMaxImageSide && cy <= kMaxImageSide &&
         cx * cy <= kMaxImagePels;
}

// Records the failure as the calling thread's last error (os2/base/lasterror.h).
void Fail(ULONG code);
// Sets PMERR_INV_PS_PARAMETER when bad is true, and answers bad: "if (BadParam(!p)) return".
bool BadParam(bool bad);

// The layer's handle table (os2/base/handles.h): a tag, a generation and a slot.
template <class T, base::HandleKind Kind>
using HandleTable = base::HandleTable<T, Kind>;

class PrintedText;

// A device context: a surface of its own, with a size and a resolution.
struct Device {
  std::mutex m;                     // held while anything draws on the surface
  cairo_surface_t* surface = nullptr;
  LONG cx = 0, cy = 0;              // device units
  LONG resolution = 96;             // device units per inch
  bool memory = false;              // a memory DC (can be resized, pels can be read)
  bool hinted = false;              // a screen: font metrics hinted to whole pels
  std::string font;                 // default font of its presentation spaces
  DeviceHooks hooks;
  // A printer's text written straight into its PDF while the job draws only text; anything
  // that opens a canvas on the device turns the job to its cairo surface first.
  std::shared_ptr<PrintedText> printed;
  uint32_t job = 0;                 // a queued DC's print job (printer.cpp), under m
  bool closed = false;
  ~Device();
};

// A font chosen for a presentation space.
struct FontChoice {
  std::string family = "DejaVu Sans";
  double points = 9.0;
  bool bold = false;
  bool italic = false;
};
bool ParseFont(const char* spec, FontChoice* out);

// A presentation space: attributes, current position, and where it draws.
struct Space {
  std::mutex m;
  HDC hdc = 0;                       // 0 when not associated
  ULONG units = PU_PELS;
  ULONG flags = 0;                   // GPIT_* bits given at creation
  SIZEL page{0, 0};
  bool pageFromDevice = false;       // created with size 0 by 0
  bool window = false;               // made by CreateWindowPS for hdcWindow
  HDC hdcWindow = 0;
  RECTL windowRect{0, 0, 0, 0};      // device pels of hdcWindow
  RECTL windowClip{0, 0, 0, 0};
  double pelScale = 1;               // device units a window pel (a window drawn on a page)
  double textResolution = 0;         // such a window's text: as on a device of this many
                                     // units an inch (0: the device's own resolution)
  bool hasClip = false;              // SetClipRect
  RECTL clip{0, 0, 0, 0};            // page units
  bool rgb = false;                  // LCOLF_RGB
  LONG color = CLR_DEFAULT;
  LONG back = CLR_DEFAULT;
  LONG imageFore = CLR_NEUTRAL;
  LONG imageBack = CLR_BACKGROUND;
  POINTL pos{0, 0};
  FontChoice font;
};

struct Bitmap {
  cairo_surface_t* image = nullptr;  // ARGB32, premultiplied
  cairo_surface_t* mask = nullptr;   // A8 of the set pels, for monochrome bitmaps only
  ~Bitmap();
};

struct Pointer {
  std::vector<cairo_surface_t*> images;  // ARGB32, premultiplied, smallest first
  LONG hotX = 0, hotY = 0;
  ~Pointer();
};

// WinDestroyPointer's part for shared pointers (LoadPointer): false while other loads of
// the same image still hold it.
bool ReleaseSharedPointer(HPOINTER hptr);

HandleTable<Device, base::HandleKind::kDevice>& Devices();
HandleTable<Space, base::HandleKind::kSpace>& Spaces();
HandleTable<Bitmap, base::HandleKind::kBitmap>& Bitmaps();
HandleTable<Pointer, base::HandleKind::kPointer>& Pointers();
// The device or bitmap a handle names, or null once PMERR_INVALID_HDC or PMERR_INVALID_HBITMAP
// is set, so each caller only answers its own failure value.
std::shared_ptr<Device> DeviceOf(HDC hdc);
std::shared_ptr<Bitmap> BitmapOf(HBITMAP hbm);

// Page units per inch of a unit (PU_PELS: 0, meaning device units).
double UnitsPerInch(ULONG units);

// A presentation space resolved to a place on a surface. Holding it holds the device's lock.
struct Canvas {
  std::shared_ptr<Device> dev;
  std::unique_lock<std::mutex> lock;
  cairo_t* cr = nullptr;             // clipped, identity matrix (device units, y down)
  double ox = 0, oy = 0;             // device position of page (0, 0), y up from the bottom
  double s = 1;                      // device units per page unit
  double pel = 1;                    // device units per pel of a window PS (unscaled images)
  double height = 0;                 // device height
  Space* ps = nullptr;
  ~Canvas();
  // Device coordinates (y down) of a page point's lower left corner.
  double X(double x) const { return ox + x * s; }
  double Y(double y) const { return height - (oy + y * s); }
};
// Opens the canvas of a locked presentation space; false (with the error set) when it has no
// device context or that is gone.
bool OpenCanvas(Space& ps, Canvas* c);

// Colour of a PS colour argument as red, green, blue in 0..1.
void ColorOf(const Space& ps, LONG color, bool background, double rgb[3]);
void SetSource(Canvas& c, LONG color, bool background = false);

// Presentation spaces are looked up and locked together.
struct LockedSpace {
  std::shared_ptr<Space> ps;
  std::unique_lock<std::mutex> lock;
  explicit operator bool() const { return ps != nullptr; }
  Space* operator->() const { return ps.get(); }
};
LockedSpace LockSpace(HPS hps);  // sets PMERR_INVALID_HPS when the handle is bad

// Text: the process-wide lock for pango, the bytes made into UTF-8, layouts and metrics.
std::mutex& TextLock();
std::string ToUtf8(const char* text, size_t len);
struct FontMetricsDevice {  // in device units
  double ascent, descent, height, aveChar, maxInc, xHeight, em;
  double underlinePos, underlineThick, strikePos, strikeThick;
  bool mono;
  std::string family;
};
// Metrics of a font at a resolution (device units per inch), hinted to whole units for a
// screen; called with TextLock held.
const FontMetricsDevice& MetricsOf(const FontChoice& f, double resolution, bool hinted);
// The width of a UTF-8 text in device units; called with TextLock held.
double TextWidth(const FontChoice& f, double resolution, bool hinted, const std::string& utf8);
// Draws a UTF-8 text with its baseline's left end at device (x, y); underline: byte index of
// a character to underline or -1; whole: underline or strike out the whole text.
void ShowText(cairo_t* cr, const FontChoice& f, double resolution, bool hinted,
              const std::string& utf8,
              double x, double y, long underline, ULONG wholeFlags);

// Text on a page as a printer DC draws it: one layout, unhinted, its baseline's left end at
// device (x, y). The layout is borrowed (valid until the next call); called with TextLock held.
PangoLayout* PageLayout(const FontChoice& f, double resolution, const std::string& utf8);
void DrawPageText(cairo_t* cr, const FontChoice& f, double resolution, const std::string& utf8,
                  double x, double y);
// GpiCharString on a printer whose job is still written directly: true when drawn there (the
// position moved on), false when the caller draws it on the canvas. Called with ps locked.
bool PrintText(Space& ps, const std::string& utf8);

// Decoders shared by the bitmap and pointer code (image_decode.cpp). Each answers a new
// ARGB32 surface or null; mono (when not null) tells whether the image is one bit a pel and
// gets its set-pel mask.
cairo_surface_t* DecodeBmp(const uint8_t* data, size_t size, cairo_surface_t** mono);
cairo_surface_t* DecodePng(const uint8_t* data, size_t size);
std::vector<cairo_surface_t*> DecodeIco(const uint8_t* data, size_t size, LONG* hotX,
                                        LONG* hotY);
// A decoded image as 0xAARRGGBB at (x, y) from the lower left, not premultiplied.
ULONG ReadPel(cairo_surface_t* image, LONG x, LONG y);

}  // namespace pmgpi
