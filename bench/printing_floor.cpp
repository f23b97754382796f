// The floor of stem printing: plain C++ writing the same lines into a PDF with the writer the
// printer uses (the monospaced font fontconfig gives, 10 points, one line every 4.2 mm on A4,
// a page when the foot is reached, glyphs looked up once, the font subset, pages compressed),
// with nothing else: no REXX, no presentation space, no spooler.
//   bench_printing_floor <text file> <out.pdf>  prints the seconds the writing took
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "pmgpi/pdfwriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s text-file out.pdf\n", argv[0]);
    return 2;
  }
  std::vector<std::string> lines;
  std::ifstream in(argv[1]);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto start = std::chrono::steady_clock::now();
  const double width = 595.276, height = 841.890, step = 42 * 72 / 254.0, points = 10;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  int index = 0;
  if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return 1;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  pmgpi::PdfWriter pdf(width, height);
  pdf.SetTitle("floor");
  int font = pdf.Font(reinterpret_cast<const char*>(file), unsigned(index));
  if (font < 0) return 1;
  struct Glyph {
    uint32_t gid;
    double advance;
  };
  std::unordered_map<uint32_t, Glyph> glyphs;
  std::vector<uint32_t> run;
  double y = height - step;
  for (const std::string& line : lines) {
    run.clear();
    for (unsigned char c : line) {  // the text is ASCII
      auto it = glyphs.find(c);
      if (it == glyphs.end()) {
        uint32_t g = pdf.GlyphOf(font, c);
        char text = static_cast<char>(c);
        pdf.MapText(font, g, &text, 1);
        it = glyphs.emplace(c, Glyph{g, pdf.Advance(font, g) * points}).first;
      }
      run.push_back(it->second.gid);
    }
    pdf.Run(font, points, 0, y, run.data(), run.size());
    y -= step;
    if (y < step) {
      pdf.EndPage();
      y = height - step;
    }
  }
  std::string out;
  if (!pdf.Finish(&out)) return 1;
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) return 1;
  std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return 0;
}
