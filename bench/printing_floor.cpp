// The floor of stem printing: plain C++ drawing the same lines into a PDF with cairo and
// pango, as the embedded queue lays them out (A4, the monospaced font at 10 points, one line
// every 4.2 mm, a page when the foot is reached), with nothing else: no REXX, no spooler.
//   bench_printing_floor <text file> <out.pdf>  prints the seconds the drawing took
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s text-file out.pdf\n", argv[0]);
    return 2;
  }
  std::vector<std::string> lines;
  std::ifstream in(argv[1]);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto start = std::chrono::steady_clock::now();
  const double width = 595.276, height = 841.890, step = 42 * 72 / 254.0;
  cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], width, height);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Monospace 10");
  pango_layout_set_font_description(layout, font);
  double y = step;
  for (const std::string& line : lines) {
    pango_layout_set_text(layout, line.data(), int(line.size()));
    cairo_move_to(cr, 0, y - pango_layout_get_baseline(layout) / double(PANGO_SCALE));
    pango_cairo_show_layout(cr, layout);
    y += step;
    if (y >= height) {
      cairo_show_page(cr);
      y = step;
    }
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
