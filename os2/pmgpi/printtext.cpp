// A printer job's text written straight into its PDF (see printtext.h).
#include "pmgpi/printtext.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace pmgpi {

namespace {

enum : uint8_t { kUnknown = 0, kPlain, kShaped, kCairo };

// A job whose recorded text grows past this is turned to cairo, so memory stays bounded by
// what cairo itself keeps.
constexpr size_t kMaxRecorded = size_t(64) << 20;

// Scripts whose characters stand alone: one glyph each, placed at its advance, whatever
// comes before or after. The others join, reorder or stack and are shaped.
bool StandAloneScript(hb_script_t s) {
  switch (s) {
    case HB_SCRIPT_COMMON: case HB_SCRIPT_LATIN: case HB_SCRIPT_GREEK: case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN: case HB_SCRIPT_GEORGIAN: case HB_SCRIPT_HAN: case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA: case HB_SCRIPT_BOPOMOFO: case HB_SCRIPT_HANGUL:
      return true;
    default:
      return false;
  }
}

// What a character needs: kPlain, kShaped, or kCairo for what only cairo draws as it does
// today (control characters come out as boxes with their code).
uint8_t KindOf(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return kCairo;
  if (cp < 0x7F) return kPlain;
  hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
  switch (hb_unicode_general_category(u, cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
    case HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
      return kShaped;
    default:
      break;
  }
  // Conjoining jamo build syllables; emoji take presentation selectors and colour fonts.
  if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0xA960 && cp <= 0xA97F) ||
      (cp >= 0xD7B0 && cp <= 0xD7FF) || cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF))
    return kShaped;
  return StandAloneScript(hb_unicode_script(u, cp)) ? kPlain : kShaped;
}

// The next character of valid UTF-8 (as ToUtf8 makes it) and its length.
uint32_t Decode(const unsigned char* p, size_t left, size_t* len) {
  unsigned char c = p[0];
  if (c < 0x80 || left < 2) {
    *len = 1;
    return c;
  }
  if (c < 0xE0) {
    *len = 2;
    return (c & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  }
  if (c < 0xF0 || left < 4) {
    *len = left < 3 ? left : 3;
    return left < 3 ? 0xFFFD : (c & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  }
  *len = 4;
  return (c & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
}

// A font fontconfig slants or emboldens itself (no italic or bold file of its own) is drawn by
// cairo, which applies that; the writer embeds fonts only as their files are.
bool IdentityMatrix(FcPattern* p) {
  FcMatrix* m = nullptr;
  if (FcPatternGetMatrix(p, FC_MATRIX, 0, &m) != FcResultMatch || !m) return true;
  return m->xx == 1 && m->yy == 1 && m->xy == 0 && m->yx == 0;
}

bool Emboldened(FcPattern* p) {
  FcBool b = FcFalse;
  return FcPatternGetBool(p, FC_EMBOLDEN, 0, &b) == FcResultMatch && b;
}

}  // namespace

// A font of the job: the fonts fontconfig offers for it in order, and its characters.
struct PrintedText::Face {
  FontChoice choice;
  uint32_t index = 0;  // in faces_
  double size = 0;  // device units an em
  FcFontSet* fonts = nullptr;
  FcPattern* pattern = nullptr;
  std::vector<int> writer_font;  // by place in `fonts`: -2 not opened yet, -1 unusable
  std::array<Glyph, 128> ascii{};
  std::unordered_map<uint32_t, Glyph> others;
  ~Face() {
    if (fonts) FcFontSetDestroy(fonts);
    if (pattern) FcPatternDestroy(pattern);
  }
};

PrintedText::PrintedText(double width_pt, double height_pt, double resolution, double left_pt,
                         double top_pt)
    : width_(width_pt), height_(height_pt), resolution_(resolution), left_(left_pt), top_(top_pt),
      writer_(new PdfWriter(width_pt, height_pt)) {}

PrintedText::~PrintedText() = default;

// A printed stem draws line after line in one font, so the last face is tried before the list.
PrintedText::Face& PrintedText::FaceOf(const FontChoice& f) {
  if (Face* last = last_face_)
    if (last->choice.points == f.points && last->choice.bold == f.bold &&
        last->choice.italic == f.italic && last->choice.family == f.family)
      return *last;
  for (auto& face : faces_)
    if (face->choice.family == f.family && face->choice.points == f.points &&
        face->choice.bold == f.bold && face->choice.italic == f.italic)
      return *(last_face_ = face.get());
  auto face = std::make_unique<Face>();
  face->choice = f;
  face->index = uint32_t(faces_.size());
  face->size = std::max(1.0, f.points * resolution_ / 72.0);
  // The pattern pango's fontconfig map builds for this description, sorted the same way, so
  // each character comes from the font pango would take it from.
  std::lock_guard<std::mutex> lock(TextLock());
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, f.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, f.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(p, FC_PIXEL_SIZE, face->size);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  face->fonts = FcFontSort(nullptr, p, FcTrue, nullptr, &result);
  face->pattern = p;
  face->writer_font.assign(face->fonts ? size_t(face->fonts->nfont) : 0, -2);
  faces_.push_back(std::move(face));
  return *(last_face_ = faces_.back().get());
}

bool PrintedText::Plain(int font) {
  auto it = plain_.find(font);
  if (it != plain_.end()) return it->second;
  // A font that kerns or ligates changes glyphs and advances by their neighbours: its text is
  // shaped.
  hb_face_t* face = writer_->Face(font);
  bool plain = !hb_ot_layout_has_positioning(face) && !hb_ot_layout_has_substitution(face);
  if (!plain) {
    plain = true;
    static const hb_tag_t contextual[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('l', 'i', 'g', 'a'),
                                          HB_TAG('c', 'l', 'i', 'g'), HB_TAG('c', 'a', 'l', 't'),
                                          HB_TAG('r', 'l', 'i', 'g'), HB_TAG('d', 'i', 's', 't'),
                                          HB_TAG('r', 'c', 'l', 't')};
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
      unsigned count = hb_ot_layout_table_get_feature_tags(face, table, 0, nullptr, nullptr);
      std::vector<hb_tag_t> tags(count);
      hb_ot_layout_table_get_feature_tags(face, table, 0, &count, tags.data());
      for (hb_tag_t t : tags)
        for (hb_tag_t c : contextual) plain &= t != c;
    }
  }
  hb_blob_t* kern = hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
  plain &= hb_blob_get_length(kern) == 0;
  hb_blob_destroy(kern);
  plain_.emplace(font, plain);
  return plain;
}

// The first font of the sorted set that has the character, as pango picks it, so a page written
// here and a page drawn by cairo use the same fonts. A font once found unusable stays so for the
// job.
PrintedText::Glyph PrintedText::Resolve(Face& face, uint32_t cp) {
  Glyph g;
  g.kind = KindOf(cp);
  g.cp = cp;
  g.space = g.kind == kPlain && (cp == 0x20 || hb_unicode_general_category(hb_unicode_funcs_get_default(), cp) ==
                                                   HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR);
  if (g.kind == kCairo || !face.fonts) {
    g.kind = kCairo;
    return g;
  }
  if (g.kind == kShaped) return g;
  std::lock_guard<std::mutex> lock(TextLock());
  for (int i = 0; i < face.fonts->nfont; ++i) {
    FcPattern* font = face.fonts->fonts[i];
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, cp))
      continue;
    int& wf = face.writer_font[size_t(i)];
    if (wf == -2) {
      wf = -1;
      FcPattern* ready = FcFontRenderPrepare(nullptr, face.pattern, font);
      FcChar8* file = nullptr;
      int index = 0;
      if (ready && FcPatternGetString(ready, FC_FILE, 0, &file) == FcResultMatch && file &&
          !Emboldened(ready) && IdentityMatrix(ready)) {
        FcPatternGetInteger(ready, FC_INDEX, 0, &index);
        wf = writer_->Font(reinterpret_cast<const char*>(file), unsigned(index) & 0xFFFF);
      }
      if (ready) FcPatternDestroy(ready);
    }
    // The font pango would take: drawn as cairo draws it if it cannot be written here.
    if (wf < 0) {
      g.kind = kCairo;
      return g;
    }
    g.gid = writer_->GlyphOf(wf, cp);
    if (g.gid == 0) break;
    if (!Plain(wf)) {
      g.kind = kShaped;
      return g;
    }
    g.font = wf;
    g.advance = writer_->Advance(wf, g.gid) * face.size;
    char utf8[8];
    gint n = g_unichar_to_utf8(cp, utf8);
    writer_->MapText(wf, g.gid, utf8, size_t(n));
    return g;
  }
  g.kind = kCairo;  // no font has it: cairo draws its box
  return g;
}

// A space takes no font of its own, as in pango: it is drawn in the font of the character
// before it (at the start of a line, after it), so a space between CJK characters has the CJK
// font's width. A font without that space has the line shaped.
const PrintedText::Glyph& PrintedText::SpaceIn(Face& face, const Glyph& space, int font) {
  if (space.font == font) return space;
  uint64_t key = uint64_t(uint32_t(font)) << 32 | space.cp;
  auto it = spaces_.find(key);
  if (it != spaces_.end()) return it->second;
  Glyph g = space;
  g.font = font;
  g.gid = writer_->GlyphOf(font, space.cp);
  if (g.gid == 0 || !Plain(font)) {
    g.kind = kShaped;
  } else {
    g.advance = writer_->Advance(font, g.gid) * face.size;
    char text = ' ';
    if (space.cp == 0x20) writer_->MapText(font, g.gid, &text, 1);
  }
  return spaces_.emplace(key, g).first->second;
}

// ASCII from an array, everything else from a map: nearly every character of a printed stem is
// ASCII.
const PrintedText::Glyph& PrintedText::Lookup(Face& face, uint32_t cp) {
  if (cp < 128) {
    Glyph& g = face.ascii[cp];
    if (g.kind == kUnknown) g = Resolve(face, cp);
    return g;
  }
  auto it = face.others.find(cp);
  if (it != face.others.end()) return it->second;
  return face.others.emplace(cp, Resolve(face, cp)).first->second;
}

// False leaves the text to the caller, who draws it on the cairo canvas (which turns the job to
// cairo first). Faces are counted in 16 bits in the record of each text, hence the bound on them.
bool PrintedText::Text(const FontChoice& f, const double rgb[3], double x, double y,
                       const std::string& utf8, double* advance) {
  if (!active_ || recorded_ + utf8.size() > kMaxRecorded || faces_.size() >= 0xFFFF) return false;
  Face& face = FaceOf(f);
  const double pt = 72.0 / resolution_;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  // One pass looks every character up and gathers runs of one font; a character that needs
  // shaping sends the whole line to pango.
  bool shaped = false;
  double pen = x;
  run_.clear();
  segments_.clear();
  leading_.clear();
  int font = -1;
  for (size_t i = 0; i < n;) {
    const Glyph* g;
    if (p[i] < 0x80 && face.ascii[p[i]].kind != kUnknown) {
      g = &face.ascii[p[i++]];
    } else {
      size_t len;
      uint32_t cp = Decode(p + i, n - i, &len);
      i += len;
      g = &Lookup(face, cp);
    }
    if (g->kind == kPlain && g->space) {
      if (font < 0) {
        leading_.push_back(g);
        continue;
      }
      g = &SpaceIn(face, *g, font);
    } else if (g->kind == kPlain && !leading_.empty()) {
      segments_.push_back(Segment{0, g->font, pen});
      font = g->font;
      for (const Glyph* l : leading_) {
        const Glyph& in = SpaceIn(face, *l, font);
        if (in.kind != kPlain) {
          shaped = true;
          break;
        }
        run_.push_back(in.gid);
        pen += in.advance;
      }
      leading_.clear();
      if (shaped) break;
    }
    if (g->kind != kPlain) {
      if (g->kind == kCairo) return false;
      shaped = true;
      break;
    }
    if (g->font != font) {
      segments_.push_back(Segment{run_.size(), g->font, pen});
      font = g->font;
    }
    run_.push_back(g->gid);
    pen += g->advance;
  }
  // A line of spaces only is drawn in the first font that has them.
  for (const Glyph* l : leading_) {
    if (l->font != font) {
      segments_.push_back(Segment{run_.size(), l->font, pen});
      font = l->font;
    }
    run_.push_back(l->gid);
    pen += l->advance;
  }
  leading_.clear();
  writer_->SetColor(rgb[0], rgb[1], rgb[2]);
  if (shaped) {
    pen = x;
    if (!Shaped(face, x, y, utf8, &pen)) return false;
  } else {
    for (size_t k = 0; k < segments_.size(); ++k) {
      size_t from = segments_[k].begin, to = k + 1 < segments_.size() ? segments_[k + 1].begin : run_.size();
      writer_->Run(segments_[k].font, face.choice.points, left_ + segments_[k].x * pt, height_ - top_ - y * pt,
                   run_.data() + from, to - from);
    }
  }
  *advance = pen - x;
  auto byte = [](double c) { return uint32_t(std::lround(std::min(1.0, std::max(0.0, c)) * 255)); };
  Record(uint16_t(face.index), byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]), x, y, utf8);
  return true;
}

// Every text is kept as well as written, so that a job that turns to cairo later can draw it all
// again in order. The texts go into chunks of a megabyte, so keeping a long job costs no
// reallocation of what is kept already.
void PrintedText::Record(uint16_t face, uint32_t rgb, double x, double y, const std::string& utf8) {
  constexpr size_t kChunk = size_t(1) << 20;
  if (chunks_.empty() || chunks_.back().size() + utf8.size() > chunks_.back().capacity()) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunk, utf8.size()));
  }
  std::string& chunk = chunks_.back();
  ops_.push_back(Op{page_, uint32_t(utf8.size()), uint32_t(chunks_.size() - 1), uint32_t(chunk.size()), rgb, face, x, y});
  chunk += utf8;
  recorded_ += utf8.size();
}

// A line laid out by pango, its glyphs written where pango puts them. *pen is left at the
// line's end. Nothing is written unless every glyph can be.
bool PrintedText::Shaped(Face& face, double x, double y, const std::string& utf8, double* pen) {
  struct Placed {
    int font;
    double points, x, y;
    uint32_t gid;
    size_t at, len;  // the text it stands for (len 0: none)
  };
  std::vector<Placed> placed;
  int width = 0;
  {
    std::lock_guard<std::mutex> lock(TextLock());
    PangoLayout* layout = PageLayout(face.choice, resolution_, utf8);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || pango_layout_get_line_count(layout) != 1) return false;
    double px = x;
    for (GSList* l = line->runs; l; l = l->next) {
      auto* run = static_cast<PangoGlyphItem*>(l->data);
      PangoFont* font = run->item->analysis.font;
      if (!font || !PANGO_IS_FC_FONT(font)) return false;
      FcPattern* pat = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
      FcChar8* file = nullptr;
      int index = 0;
      if (!pat || FcPatternGetString(pat, FC_FILE, 0, &file) != FcResultMatch || !file ||
          Emboldened(pat) || !IdentityMatrix(pat))
        return false;
      FcPatternGetInteger(pat, FC_INDEX, 0, &index);
      int wf = writer_->Font(reinterpret_cast<const char*>(file), unsigned(index) & 0xFFFF);
      if (wf < 0) return false;
      PangoFontDescription* d = pango_font_describe_with_absolute_size(font);
      double points = pango_font_description_get_size(d) / double(PANGO_SCALE) * 72.0 / resolution_;
      pango_font_description_free(d);
      PangoGlyphString* gs = run->glyphs;
      size_t item_at = size_t(run->item->offset), item_len = size_t(run->item->length);
      for (int i = 0; i < gs->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = gs->glyphs[i];
        double w = gi.geometry.width / double(PANGO_SCALE);
        if (gi.glyph == PANGO_GLYPH_EMPTY) {
          px += w;
          continue;
        }
        if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
        // The cluster's text goes with its first glyph (in the order drawn).
        size_t c = size_t(gs->log_clusters[i]), end = item_len, len = 0;
        bool first = i == 0 || gs->log_clusters[i - 1] != gs->log_clusters[i];
        if (first) {
          for (int k = 0; k < gs->num_glyphs; ++k)
            if (size_t(gs->log_clusters[k]) > c && size_t(gs->log_clusters[k]) < end) end = size_t(gs->log_clusters[k]);
          len = end > c ? end - c : 0;
        }
        placed.push_back(Placed{wf, points, px + gi.geometry.x_offset / double(PANGO_SCALE),
                                y + gi.geometry.y_offset / double(PANGO_SCALE), gi.glyph, item_at + c, len});
        px += w;
      }
    }
    pango_layout_get_size(layout, &width, nullptr);
  }
  const double pt = 72.0 / resolution_;
  for (const Placed& g : placed) {
    uint32_t gid = g.gid;
    if (g.len && g.at + g.len <= utf8.size()) writer_->MapText(g.font, gid, utf8.data() + g.at, g.len);
    writer_->Run(g.font, g.points, left_ + g.x * pt, height_ - top_ - g.y * pt, &gid, 1);
  }
  *pen = x + width / double(PANGO_SCALE);
  return true;
}

void PrintedText::NewPage() {
  if (!active_) return;
  writer_->EndPage();
  ++page_;
}

// From here on the job is cairo's: every text so far is drawn again on the cairo surface, page by
// page, and the writer and what was kept for it are freed.
void PrintedText::ToCairo(cairo_surface_t* surface) {
  if (!active_) return;
  active_ = false;
  cairo_t* cr = cairo_create(surface);
  uint32_t page = 0;
  {
    std::lock_guard<std::mutex> lock(TextLock());
    for (const Op& op : ops_) {
      for (; page < op.page; ++page) cairo_show_page(cr);
      cairo_set_source_rgb(cr, (op.rgb >> 16 & 0xFF) / 255.0, (op.rgb >> 8 & 0xFF) / 255.0, (op.rgb & 0xFF) / 255.0);
      DrawPageText(cr, faces_[op.face]->choice, resolution_, chunks_[op.chunk].substr(op.at, op.len), op.x, op.y);
    }
  }
  for (; page < page_; ++page) cairo_show_page(cr);
  cairo_destroy(cr);
  ops_ = std::deque<Op>();
  chunks_ = std::vector<std::string>();
  writer_.reset();
  last_face_ = nullptr;
  faces_.clear();
}

// False when the writer cannot make the document (ToCairo is then still possible, since nothing was
// dropped).
bool PrintedText::Finish(const std::string& title, std::string* pdf) {
  if (!active_) return false;
  writer_->SetTitle(title);
  if (!writer_->Finish(pdf)) return false;
  active_ = false;  // the document is made: nothing more goes into it
  return true;
}

}  // namespace pmgpi
