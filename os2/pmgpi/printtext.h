// The text a printer job draws, written straight into the job's PDF while the job draws
// nothing but text (a printed stem), so no line is laid out and shaped again. Each character
// is looked up once a job: the font fontconfig gives for it (the same choice pango makes), its
// glyph and its advance. A line whose characters need shaping (right to left, combining
// marks, scripts whose letters join or reorder, fonts with kerning or ligatures) is laid out by
// pango and its glyphs written by the same writer.
//
// Whatever the writer cannot reproduce (any other drawing, a clip, a control character, a
// character no font has, a colour font) turns the job back to cairo: what was recorded is drawn
// again on the job's cairo surface, and the job goes on there as before.
#pragma once

#include <cairo.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pmgpi/internal.h"
#include "pmgpi/pdfwriter.h"

namespace pmgpi {

class PrintedText {
 public:
  // A page of width by height points; the device counts `resolution` units an inch, from its
  // origin `left_pt` right of the sheet's left edge and `top_pt` below its top (the corner of
  // the printable area).
  PrintedText(double width_pt, double height_pt, double resolution, double left_pt = 0,
              double top_pt = 0);
  ~PrintedText();

  // Still writing the job itself (not yet turned to cairo).
  bool active() const { return active_; }

  // Draws UTF-8 text with its baseline's left end at device (x, y), y down from the page's
  // top, and answers its advance in device units. False when the writer cannot draw it; the
  // caller then turns the job to cairo (ToCairo) and draws it there. Called with the device's
  // lock held.
  bool Text(const FontChoice& f, const double rgb[3], double x, double y, const std::string& utf8,
            double* advance);
  void NewPage();

  // Draws everything recorded so far on the cairo surface (with its pages) and stops writing:
  // from here on the job is drawn by cairo. Called with the device's lock held.
  void ToCairo(cairo_surface_t* surface);

  // The finished document; false when it could not be made.
  bool Finish(const std::string& title, std::string* pdf);

 private:
  struct Glyph {
    int32_t font = -1;    // the writer's font
    uint32_t gid = 0;
    double advance = 0;   // device units
    uint8_t kind = 0;     // kUnknown, kPlain, kShaped, kCairo
    bool space = false;   // a space: drawn in the font of the text around it
    uint32_t cp = 0;
  };
  struct Face;
  // What was drawn, kept to draw it again on cairo. The text is kept in chunks that are never
  // moved, so a long job does not copy what it recorded each time the record grows.
  struct Op {
    uint32_t page, len;
    uint32_t chunk, at;
    uint32_t rgb;  // 0xRRGGBB
    uint16_t face;
    double x, y;
  };
  void Record(uint16_t face, uint32_t rgb, double x, double y, const std::string& utf8);
  Face& FaceOf(const FontChoice& f);
  const Glyph& Lookup(Face& face, uint32_t cp);
  Glyph Resolve(Face& face, uint32_t cp);
  const Glyph& SpaceIn(Face& face, const Glyph& space, int font);
  bool Plain(int font);
  bool Shaped(Face& face, double x, double y, const std::string& utf8, double* advance);

  double width_, height_, resolution_;
  double left_, top_;  // where the device's origin lies on the sheet, in points
  bool active_ = true;
  std::unique_ptr<PdfWriter> writer_;
  std::vector<std::unique_ptr<Face>> faces_;
  std::unordered_map<int, bool> plain_;  // by the writer's font: drawn glyph by glyph
  std::unordered_map<uint64_t, Glyph> spaces_;  // by font and character
  std::vector<const Glyph*> leading_;    // scratch: the spaces a line starts with
  std::deque<Op> ops_;
  std::vector<std::string> chunks_;
  size_t recorded_ = 0;
  Face* last_face_ = nullptr;
  uint32_t page_ = 0;
  std::vector<uint32_t> run_;         // scratch: the glyphs of a run
  struct Segment {
    size_t begin;  // in run_
    int font;
    double x;      // device units
  };
  std::vector<Segment> segments_;     // scratch: where a line changes font
};

}  // namespace pmgpi
