// The PDF writer behind printed text (see pdfwriter.h). Objects 1 to 4 are the catalog, the
// page tree, the resources all pages share and the document information; pages are written
// as they end, and the fonts, which need the whole job's glyphs, at the end.
#include "pmgpi/pdfwriter.h"

#include <hb.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace pmgpi {

namespace {

constexpr uint32_t kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4;

// Glyphs are written as codes of the job's own: the first ones a font draws get one byte,
// the rest two (the first byte 0x80 or more), so a page of Latin text is a byte a letter.
// Codes that would need a backslash in a literal string are never given out, so the codes go
// into the page as they are.
bool Unsafe(unsigned b) { return b == '(' || b == ')' || b == '\\' || b == '\r'; }

// Positions are written to a thousandth of a point, far below what a printer resolves; fewer digits
// make smaller pages.
double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

void AppendHex4(std::string* out, uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out->push_back(digits[v >> shift & 0xF]);
}

// UTF-8 into UTF-16 code units; a byte that starts no valid character stands for U+FFFD,
// so text from anywhere is written safely.
std::vector<uint16_t> Utf16(const std::string& s) {
  std::vector<uint16_t> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      size_t extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
      if (extra && i + extra < n) {
        uint32_t v = c & (0x3Fu >> extra);
        bool ok = true;
        for (size_t k = 1; ok && k <= extra; ++k) {
          unsigned char d = static_cast<unsigned char>(s[i + k]);
          if ((d & 0xC0) != 0x80) ok = false;
          else v = v << 6 | (d & 0x3F);
        }
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (ok && v >= least[extra] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          len = extra + 1;
        }
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 | cp >> 10));
      out.push_back(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp));
    }
    i += len;
  }
  return out;
}

bool Deflate(const std::string& in, std::string* out) {
  // One stream for the process's pages: setting one up clears 256 KB, more than a page costs.
  // The fastest level: page text repeats so much that it still shrinks to a fifth, and the
  // higher levels cost more time than the whole rest of a page.
  thread_local struct Stream {
    z_stream z{};
    bool ready = deflateInit(&z, Z_BEST_SPEED) == Z_OK;
    ~Stream() {
      if (ready) deflateEnd(&z);
    }
  } stream;
  if (!stream.ready || deflateReset(&stream.z) != Z_OK) return false;
  out->resize(deflateBound(&stream.z, static_cast<uLong>(in.size())));
  stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.z.avail_in = static_cast<uInt>(in.size());
  stream.z.next_out = reinterpret_cast<Bytef*>(out->data());
  stream.z.avail_out = static_cast<uInt>(out->size());
  if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END) return false;
  out->resize(out->size() - stream.z.avail_out);
  return true;
}

// Which outline a font carries decides how it is embedded (TrueType glyf as FontFile2, CFF as
// FontFile3).
bool HasTable(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* b = hb_face_reference_table(face, tag);
  bool has = hb_blob_get_length(b) > 0;
  hb_blob_destroy(b);
  return has;
}

// A font table too short for the field reads 0, so a damaged font gives a wrong bounding box, never
// a read past the table.
int16_t ReadS16(hb_blob_t* b, unsigned at) {
  unsigned len = 0;
  const char* d = hb_blob_get_data(b, &len);
  if (!d || at + 2 > len) return 0;
  return static_cast<int16_t>(static_cast<unsigned char>(d[at]) << 8 | static_cast<unsigned char>(d[at + 1]));
}

}  // namespace

// Numbers by hand, not with printf: the locale may make the decimal point a comma, which no PDF
// reader takes, and this is the writer's inner loop. A value that is no number is written as 0 so
// the page stays readable.
void AppendNumber(std::string* out, double v) {
  if (!std::isfinite(v)) v = 0;
  long long m = std::llround(v * 1000.0);
  if (m < 0) out->push_back('-');
  unsigned long long a = m < 0 ? 0ull - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  unsigned frac = static_cast<unsigned>(a % 1000);
  a /= 1000;
  if (frac) {
    int digits = 3;
    while (frac % 10 == 0) {
      frac /= 10;
      --digits;
    }
    for (int k = 0; k < digits; ++k, frac /= 10) *--p = static_cast<char>('0' + frac % 10);
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a);
  out->append(p, static_cast<size_t>(end - p));
}

// Codes are given in the order glyphs are first drawn, so the common letters of a job get the
// one-byte codes.
struct PdfWriter::FontData {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;
  bool cff = false;
  std::vector<uint16_t> code;             // by glyph id: 0 not drawn, 1..0x80 the one-byte
                                          // code + 1, 0x8000.. the two-byte code
  std::vector<uint32_t> order;            // glyphs drawn, in the order they got their codes
  unsigned next_code = 0;                 // the next code to give out
  bool full = false;                      // all codes given out
  std::map<uint32_t, std::string> text;   // what each glyph stands for (UTF-8)
  // The code for a glyph, given on its first use; 0 when none is left.
  uint16_t CodeOf(uint32_t gid) {
    uint16_t c = code[gid];
    if (c) return c;
    auto step = [](unsigned n) { return n + 1 == 0x80 ? 0x8000u : n + 1; };
    while (next_code < 0x10000 && Unsafe(next_code & 0xFF)) next_code = step(next_code);
    if (next_code >= 0x10000) {
      full = true;
      return 0;
    }
    c = static_cast<uint16_t>(next_code < 0x80 ? next_code + 1 : next_code);
    next_code = step(next_code);
    code[gid] = c;
    order.push_back(gid);
    return c;
  }
  ~FontData() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
};

// The second line's bytes above 127 tell file tools the document is binary. The four fixed objects
// are numbered now and written last, once everything they list is known.
PdfWriter::PdfWriter(double width_pt, double height_pt) : width_(width_pt), height_(height_pt) {
  body_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  offsets_.assign(4, 0);
}

PdfWriter::~PdfWriter() = default;

uint32_t PdfWriter::NewObject() {
  offsets_.push_back(0);
  return static_cast<uint32_t>(offsets_.size());
}

void PdfWriter::StartObject(uint32_t n) {
  offsets_[n - 1] = body_.size();
  body_ += std::to_string(n);
  body_ += " 0 obj\n";
}

// A font is opened once a job, by file and face; one that cannot be embedded here (no outlines we
// know, or colour glyphs) answers -1, and the job's text is then drawn by cairo instead, which can.
int PdfWriter::Font(const std::string& file, unsigned index) {
  std::string key = file + '\0' + std::to_string(index);
  auto it = font_by_file_.find(key);
  if (it != font_by_file_.end()) return it->second;
  auto f = std::make_unique<FontData>();
  int number = -1;
  f->blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (f->blob) {
    f->face = hb_face_create(f->blob, index);
    bool glyf = HasTable(f->face, HB_TAG('g', 'l', 'y', 'f'));
    f->cff = !glyf && HasTable(f->face, HB_TAG('C', 'F', 'F', ' '));
    bool colour = hb_ot_color_has_png(f->face) || hb_ot_color_has_layers(f->face);
    if ((glyf || f->cff) && !colour && hb_face_get_glyph_count(f->face) > 0) {
      f->upem = hb_face_get_upem(f->face);
      f->font = hb_font_create(f->face);
      hb_font_set_scale(f->font, static_cast<int>(f->upem), static_cast<int>(f->upem));
      f->code.assign(hb_face_get_glyph_count(f->face), 0);
      number = static_cast<int>(fonts_.size());
      fonts_.push_back(std::move(f));
    }
  }
  font_by_file_.emplace(key, number);
  return number;
}

uint32_t PdfWriter::GlyphOf(int font, uint32_t codepoint) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(fonts_[static_cast<size_t>(font)]->font, codepoint, &g)) return 0;
  return g;
}

double PdfWriter::Advance(int font, uint32_t gid) const {
  const FontData& f = *fonts_[static_cast<size_t>(font)];
  return static_cast<double>(hb_font_get_glyph_h_advance(f.font, gid)) / f.upem;
}

hb_face_t* PdfWriter::Face(int font) const { return fonts_[static_cast<size_t>(font)]->face; }

void PdfWriter::MapText(int font, uint32_t gid, const char* utf8, size_t len) {
  if (len == 0) return;
  fonts_[static_cast<size_t>(font)]->text.emplace(gid, std::string(utf8, len));
}

void PdfWriter::SetColor(double r, double g, double b) {
  if (r == rgb_[0] && g == rgb_[1] && b == rgb_[2]) return;
  rgb_[0] = r;
  rgb_[1] = g;
  rgb_[2] = b;
  color_set_ = false;
}

void PdfWriter::Begin() {
  if (in_text_) return;
  content_ += "BT\n";
  in_text_ = true;
  tx_ = ty_ = 0;
}

void PdfWriter::Move(double x, double y) {
  double dx = Round3(x - tx_), dy = Round3(y - ty_);
  AppendNumber(&content_, dx);
  content_ += ' ';
  AppendNumber(&content_, dy);
  content_ += " Td\n";
  tx_ += dx;
  ty_ += dy;
}

// The colour, the font and the size are written only when they change, so a page of one font in
// black costs a few bytes a line beyond its letters. A glyph id the font does not have is drawn as
// glyph 0, the font's own missing-glyph shape.
void PdfWriter::Run(int font, double points, double x, double y, const uint32_t* gids, size_t count) {
  if (count == 0) return;
  FontData& f = *fonts_[static_cast<size_t>(font)];
  Begin();
  if (!color_set_) {
    for (double c : rgb_) {
      AppendNumber(&content_, c);
      content_ += ' ';
    }
    content_ += "rg\n";
    color_set_ = true;
  }
  if (font != cur_font_ || points != cur_points_) {
    content_ += "/F";
    content_ += std::to_string(font);
    content_ += ' ';
    AppendNumber(&content_, points);
    content_ += " Tf\n";
    cur_font_ = font;
    cur_points_ = points;
  }
  Move(x, y);
  size_t glyphs = f.code.size();
  char buf[2 * 128 + 16];
  char* out = buf;
  *out++ = '(';
  for (size_t i = 0; i < count; ++i) {
    if (out - buf > 2 * 128) {  // a long run goes out in pieces of one string
      content_.append(buf, size_t(out - buf));
      out = buf;
    }
    uint32_t g = gids[i] < glyphs ? gids[i] : 0;
    uint16_t c = f.code[g];
    if (!c && !(c = f.CodeOf(g))) continue;  // out of codes: Full() tells
    if (c <= 0x80) {
      *out++ = static_cast<char>(c - 1);
    } else {
      out[0] = static_cast<char>(c >> 8);
      out[1] = static_cast<char>(c & 0xFF);
      out += 2;
    }
  }
  std::memcpy(out, ") Tj\n", 5);
  content_.append(buf, size_t(out + 5 - buf));
}

// A page whose content cannot be packed is written as it is: larger, but whole.
void PdfWriter::EndPage() {
  if (in_text_) content_ += "ET\n";
  std::string packed;
  bool ok = Deflate(content_, &packed);
  uint32_t contents = NewObject(), page = NewObject();
  StartObject(contents);
  body_ += "<< /Length " + std::to_string(ok ? packed.size() : content_.size());
  body_ += ok ? " /Filter /FlateDecode >>\nstream\n" : " >>\nstream\n";
  body_ += ok ? packed : content_;
  body_ += "\nendstream\nendobj\n";
  StartObject(page);
  body_ += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
  AppendNumber(&body_, width_);
  body_ += ' ';
  AppendNumber(&body_, height_);
  body_ += "] /Resources 3 0 R /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
  pages_.push_back(page);
  content_.clear();
  in_text_ = false;
  cur_font_ = -1;
  cur_points_ = 0;
  // A page starts in black: the colour is set again on the next page if it is another.
  color_set_ = rgb_[0] == 0 && rgb_[1] == 0 && rgb_[2] == 0;
}

bool PdfWriter::Full() const {
  for (const auto& f : fonts_)
    if (f->full) return true;
  return false;
}

// A job that ran out of codes answers false, and the caller draws the job again through cairo: a
// document that lost glyphs would print wrong letters without telling. Each font gets two maps: the
// codes to glyph ids (the encoding), and the glyphs to the text they stand for (ToUnicode), so text
// copied out of the PDF is the text printed.
bool PdfWriter::Finish(std::string* out) {
  EndPage();
  if (Full()) return false;
  std::string resources = "<< /ProcSet [/PDF /Text] /Font <<";
  for (size_t i = 0; i < fonts_.size(); ++i) {
    FontData& f = *fonts_[i];
    if (f.order.empty()) continue;
    // The subset keeps glyph ids, so the ids in the pages are the ids in the embedded font.
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) return false;
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    hb_set_add(glyphs, 0);
    uint32_t hash = 2166136261u;
    for (uint32_t g : f.order) {
      hb_set_add(glyphs, g);
      hash = (hash ^ g) * 16777619u;
    }
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* sub = hb_subset_or_fail(f.face, input);
    hb_subset_input_destroy(input);
    if (!sub) return false;
    hb_blob_t* sub_blob = hb_face_reference_blob(sub);
    unsigned sub_len = 0;
    const char* sub_data = hb_blob_get_data(sub_blob, &sub_len);
    std::string program(sub_data ? sub_data : "", sub_len), packed;
    hb_blob_destroy(sub_blob);
    hb_face_destroy(sub);
    if (program.empty() || !Deflate(program, &packed)) return false;

    // Six letters that differ with the set of glyphs name the subset.
    std::string name;
    for (int k = 0; k < 6; ++k) {
      name += static_cast<char>('A' + hash % 26);
      hash /= 26;
    }
    name += '+';
    char ps[128];
    unsigned ps_len = sizeof ps;
    std::string base;
    if (hb_ot_name_get_utf8(f.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &ps_len, ps) > 0)
      for (unsigned k = 0; k < ps_len && ps[k]; ++k) {
        char c = ps[k];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
          base += c;
      }
    name += base.empty() ? "Font" : base;

    uint32_t file = NewObject(), descriptor = NewObject(), cid = NewObject(), type0 = NewObject(),
             to_unicode = NewObject(), encoding = NewObject();
    StartObject(file);
    body_ += "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode";
    body_ += f.cff ? " /Subtype /OpenType" : " /Length1 " + std::to_string(program.size());
    body_ += " >>\nstream\n";
    body_ += packed;
    body_ += "\nendstream\nendobj\n";

    hb_blob_t* head = hb_face_reference_table(f.face, HB_TAG('h', 'e', 'a', 'd'));
    double em = 1000.0 / f.upem;
    int bbox[4] = {ReadS16(head, 36), ReadS16(head, 38), ReadS16(head, 40), ReadS16(head, 42)};
    hb_blob_destroy(head);
    hb_position_t ascent = 0, descent = 0, cap = 0;
    hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
    hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
    if (!hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)) cap = ascent;
    float slant = hb_style_get_value(f.font, HB_STYLE_TAG_SLANT_ANGLE);
    StartObject(descriptor);
    body_ += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    for (int k = 0; k < 4; ++k) {
      AppendNumber(&body_, bbox[k] * em);
      body_ += k < 3 ? " " : "";
    }
    body_ += "] /ItalicAngle ";
    AppendNumber(&body_, std::isfinite(slant) ? slant : 0);
    body_ += " /Ascent ";
    AppendNumber(&body_, ascent * em);
    body_ += " /Descent ";
    AppendNumber(&body_, descent * em);
    body_ += " /CapHeight ";
    AppendNumber(&body_, cap * em);
    body_ += " /StemV 80 ";
    body_ += f.cff ? "/FontFile3 " : "/FontFile2 ";
    body_ += std::to_string(file) + " 0 R >>\nendobj\n";

    StartObject(cid);
    body_ += f.cff ? "<< /Type /Font /Subtype /CIDFontType0" : "<< /Type /Font /Subtype /CIDFontType2";
    body_ += " /BaseFont /" + name +
             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
             std::to_string(descriptor) + " 0 R";
    if (!f.cff) body_ += " /CIDToGIDMap /Identity";
    body_ += " /W [";
    for (size_t g = 0; g < f.code.size();) {
      if (!f.code[g]) {
        ++g;
        continue;
      }
      body_ += std::to_string(g) + " [";
      for (bool first = true; g < f.code.size() && f.code[g]; ++g, first = false) {
        if (!first) body_ += ' ';
        AppendNumber(&body_, hb_font_get_glyph_h_advance(f.font, static_cast<hb_codepoint_t>(g)) * em);
      }
      body_ += "] ";
    }
    body_ += "] >>\nendobj\n";

    StartObject(type0);
    body_ += "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
             " /Encoding " + std::to_string(encoding) + " 0 R /DescendantFonts [" + std::to_string(cid) +
             " 0 R] /ToUnicode " + std::to_string(to_unicode) + " 0 R >>\nendobj\n";

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> entries;
    for (auto& kv : f.text)
      if (kv.first < f.code.size() && f.code[kv.first]) {
        std::vector<uint16_t> u = Utf16(kv.second);
        if (u.size() > 256) u.resize(256);  // a code maps to at most 512 bytes
        if (!u.empty()) entries.emplace_back(kv.first, std::move(u));
      }
    auto put_code = [&](std::string* out, uint32_t gid) {
      uint16_t c = f.code[gid];
      static const char digits[] = "0123456789ABCDEF";
      if (c <= 0x80) {
        out->push_back(digits[(c - 1) >> 4]);
        out->push_back(digits[(c - 1) & 0xF]);
      } else {
        AppendHex4(out, c);
      }
    };
    for (size_t k = 0; k < entries.size(); k += 100) {
      size_t n = std::min<size_t>(100, entries.size() - k);
      cmap += std::to_string(n) + " beginbfchar\n";
      for (size_t e = k; e < k + n; ++e) {
        cmap += '<';
        put_code(&cmap, entries[e].first);
        cmap += "> <";
        for (uint16_t unit : entries[e].second) AppendHex4(&cmap, unit);
        cmap += ">\n";
      }
      cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    std::string cmap_packed;
    if (!Deflate(cmap, &cmap_packed)) return false;
    StartObject(to_unicode);
    body_ += "<< /Length " + std::to_string(cmap_packed.size()) + " /Filter /FlateDecode >>\nstream\n";
    body_ += cmap_packed;
    body_ += "\nendstream\nendobj\n";

    // The codes' own map to the glyphs (CIDs are glyph ids).
    std::string cmap_name = "TV-" + name.substr(0, 6) + "-" + std::to_string(i);
    std::string codes =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
        "/CMapName /" + cmap_name + " def\n/CMapType 1 def\n"
        "2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\nendcodespacerange\n";
    for (size_t k = 0; k < f.order.size(); k += 100) {
      size_t n = std::min<size_t>(100, f.order.size() - k);
      codes += std::to_string(n) + " begincidchar\n";
      for (size_t e = k; e < k + n; ++e) {
        codes += '<';
        put_code(&codes, f.order[e]);
        codes += "> " + std::to_string(f.order[e]) + "\n";
      }
      codes += "endcidchar\n";
    }
    codes += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    std::string codes_packed;
    if (!Deflate(codes, &codes_packed)) return false;
    StartObject(encoding);
    body_ += "<< /Type /CMap /CMapName /" + cmap_name +
             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /Length " +
             std::to_string(codes_packed.size()) + " /Filter /FlateDecode >>\nstream\n";
    body_ += codes_packed;
    body_ += "\nendstream\nendobj\n";

    resources += " /F" + std::to_string(i) + " " + std::to_string(type0) + " 0 R";
  }
  resources += " >> >>";

  StartObject(kResources);
  body_ += resources + "\nendobj\n";
  StartObject(kPages);
  body_ += "<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [";
  for (size_t k = 0; k < pages_.size(); ++k) {
    if (k) body_ += ' ';
    body_ += std::to_string(pages_[k]) + " 0 R";
  }
  body_ += "] >>\nendobj\n";
  StartObject(kCatalog);
  body_ += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  StartObject(kInfo);
  body_ += "<< /Producer (Tolvanes)";
  if (!title_.empty()) {
    body_ += " /Title <FEFF";
    for (uint16_t unit : Utf16(title_)) AppendHex4(&body_, unit);
    body_ += '>';
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  char date[32];
  if (gmtime_r(&now, &tm) && std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &tm))
    body_ += std::string(" /CreationDate (") + date + ")";
  body_ += " >>\nendobj\n";

  size_t xref = body_.size();
  body_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets_) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    body_ += line;
  }
  body_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) +
           " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  out->swap(body_);
  body_.clear();
  return true;
}

}  // namespace pmgpi
