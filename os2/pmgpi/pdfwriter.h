// A PDF writer for pages of text: glyphs of embedded TrueType or OpenType fonts placed where
// the layout asks. Drawing a printed stem through cairo and pango lays out and shapes every
// line again; this writer takes glyph ids the caller looked up once, so a page costs little
// more than its bytes (one a letter). Each font is embedded as a subset of the glyphs used, with a map from
// glyphs back to text so the document can be searched and copied, and every page's content is
// compressed.
//
// Coordinates are points from the page's lower left corner, as in the file itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct hb_face_t hb_face_t;  // harfbuzz's, for those who look at a font's tables

namespace pmgpi {

class PdfWriter {
 public:
  PdfWriter(double width_pt, double height_pt);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // The document's title, UTF-8 (any bytes: it is written as UTF-16 in hex).
  void SetTitle(const std::string& utf8) { title_ = utf8; }

  // The font in a file (a face of a collection by its index): its number, or -1 when it
  // cannot be read or embedded (a colour font, a format other than TrueType or CFF outlines).
  // Fonts are opened once per writer.
  int Font(const std::string& file, unsigned index);
  // The font's glyph for a character (0: none), and a glyph's advance in em (1.0 = the size).
  uint32_t GlyphOf(int font, uint32_t codepoint) const;
  double Advance(int font, uint32_t gid) const;
  // The font's harfbuzz face, to look at its tables.
  hb_face_t* Face(int font) const;

  // The text a glyph stands for, for copying and searching; the first text given wins.
  void MapText(int font, uint32_t gid, const char* utf8, size_t len);

  void SetColor(double r, double g, double b);
  // Glyphs of one font at `points` with the first one's origin at (x, y), each after the
  // previous one's advance.
  void Run(int font, double points, double x, double y, const uint32_t* gids, size_t count);

  // A font drew more different glyphs than it has codes for (over 32,000): the document
  // cannot be finished.
  bool Full() const;

  // Ends the page being drawn (an empty one too) and starts the next.
  void EndPage();
  size_t Pages() const { return pages_.size() + 1; }

  // The whole document, the page being drawn as its last page. False when a font cannot be
  // subset or the document could not be compressed.
  bool Finish(std::string* out);

 private:
  struct FontData;
  void Begin();
  void Move(double x, double y);

  double width_, height_;
  std::string title_;
  std::vector<std::unique_ptr<FontData>> fonts_;
  std::map<std::string, int> font_by_file_;
  std::string body_;              // objects written so far, after the header
  std::vector<size_t> offsets_;   // of each object by number - 1 (0: not yet written)
  std::vector<uint32_t> pages_;   // object numbers of finished pages
  std::string content_;           // the page being drawn
  bool in_text_ = false;
  int cur_font_ = -1;
  double cur_points_ = 0;
  double tx_ = 0, ty_ = 0;        // start of the current text line
  double rgb_[3] = {0, 0, 0};
  bool color_set_ = false;
  uint32_t NewObject();
  void StartObject(uint32_t n);
};

// PDF number: up to three decimals, no exponent, "-0" never written.
void AppendNumber(std::string* out, double v);

}  // namespace pmgpi
