// Printer device contexts writing text jobs themselves: the documents pass qpdf's check, read
// back as drawn in any script, embed subset fonts, place every word where cairo places it,
// keep any title bytes, and turn to cairo when a job draws anything else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/syscalls.h"
#include "os2dev.h"
#include "os2err.h"
#include "os2gpi.h"
#include "pmgpi/pdfwriter.h"

namespace {

// A command's standard output, and whether it exited with 0.
std::string Output(const std::string& command, bool* ok = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\f' || line[0] == '\f')) line.erase(line[0] == '\f' ? 0 : line.size() - 1, 1);
    // pdftotext marks right-to-left runs with embedding controls (U+202A..U+202E).
    for (size_t at; (at = line.find("\xE2\x80")) != std::string::npos &&
                    at + 2 < line.size() && (unsigned char)line[at + 2] >= 0xAA && (unsigned char)line[at + 2] <= 0xAE;)
      line.erase(at, 3);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// Each test prints to the embedded PDF queue of a home of its own.
class PrinterText : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvprint-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("CUPS_SERVER", (dir_ + "/no-cups.sock").c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  struct Job {
    HDC hdc = DEV_ERROR;
    HPS hps = 0;
    LONG step = 0, top = 0;
  };
  Job Start(const std::string& name) {
    Job j;
    DEVOPENSTRUC dop{};
    dop.pszLogAddress = const_cast<char*>("PDF");
    j.hdc = DevOpenDC(0, OD_QUEUED, "*", 4, reinterpret_cast<PDEVOPENDATA>(&dop), 0);
    EXPECT_NE(j.hdc, DEV_ERROR);
    SIZEL none{0, 0};
    j.hps = GpiCreatePS(0, j.hdc, &none, PU_LOMETRIC | GPIA_ASSOC);
    EXPECT_NE(j.hps, 0u);
    EXPECT_EQ(DevEscape(j.hdc, DEVESC_STARTDOC, LONG(name.size()),
                        reinterpret_cast<PBYTE>(const_cast<char*>(name.data())), nullptr, nullptr),
              DEV_OK);
    SIZEL page{0, 0};
    GpiQueryPS(j.hps, &page);
    j.step = 42;
    j.top = page.cy - j.step;
    return j;
  }
  // Draws a line at the n-th line place from the top (0 first).
  void Line(const Job& j, int n, const std::string& text) {
    POINTL at{100, j.top - n * j.step};
    ASSERT_EQ(GpiCharStringAt(j.hps, &at, LONG(text.size()), text.data()), GPI_OK) << text;
  }
  // Ends the job and answers the document's path.
  std::string End(const Job& j, const std::string& file) {
    EXPECT_EQ(DevEscape(j.hdc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr), DEV_OK);
    GpiAssociate(j.hps, 0);
    GpiDestroyPS(j.hps);
    EXPECT_EQ(DevCloseDC(j.hdc), DEV_OK);
    return dir_ + "/PDF/" + file + ".pdf";
  }
  // qpdf's check, and every font embedded and subset with a map back to text.
  void ExpectSound(const std::string& pdf) {
    bool ok = false;
    std::string check = Output("qpdf --check " + Quote(pdf) + " 2>&1", &ok);
    EXPECT_TRUE(ok) << check;
    std::vector<std::string> fonts = Lines(Output("pdffonts " + Quote(pdf)));
    ASSERT_GE(fonts.size(), 3u) << "no fonts";
    for (size_t i = 2; i < fonts.size(); ++i) {
      std::istringstream row(fonts[i]);
      std::vector<std::string> words;
      for (std::string w; row >> w;) words.push_back(w);
      ASSERT_GE(words.size(), 6u) << fonts[i];
      // name type... encoding emb sub uni object gen: the flags are the 5th to 3rd from the end
      size_t n = words.size();
      EXPECT_EQ(words[n - 5], "yes") << "embedded: " << fonts[i];
      EXPECT_EQ(words[n - 4], "yes") << "subset: " << fonts[i];
      EXPECT_EQ(words[n - 3], "yes") << "text map: " << fonts[i];
    }
  }
  std::string Info(const std::string& pdf, const std::string& key) {
    std::string info = Output("pdfinfo " + Quote(pdf));
    size_t at = info.find(key + ":");
    if (at == std::string::npos) return "<none>";
    at = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(at, info.find('\n', at) - at);
  }
  std::string dir_;
};

std::string Han(int first, int count) {  // count characters from U+first on
  std::string s;
  for (int cp = first; cp < first + count; ++cp) {
    s += char(0xE0 | cp >> 12);
    s += char(0x80 | (cp >> 6 & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST_F(PrinterText, ScriptsReadBackAsDrawn) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* producer;  // the writer's own, or cairo's for what only cairo draws
  } cases[] = {
      {"ascii", {"The quick brown fox jumps over the lazy dog. 0123456789 ()\\ {}[]<>", "  leading spaces", "~!@#$%^&*_+|`'\""}, "Tolvanes"},
      {"greek", {"Ελληνικά: Η γρήγορη καφέ αλεπού πηδάει", "Ωμέγα ΑΒΓΔ"}, "Tolvanes"},
      // More different characters than one-byte codes: the rest get two bytes.
      {"cjk", {"中文：敏捷的棕色狐狸跳过了懒狗", "日本語 かな カナ", Han(0x4E00, 40), Han(0x4E28, 40), Han(0x4E50, 40), Han(0x4E78, 40)}, "Tolvanes"},
      {"hebrew", {"השועל החום המהיר", "abc שלום def"}, "Tolvanes"},
      {"marks", {"Combining: e\xCC\x81 a\xCC\x88 done", "Кириллица: съешь же ещё"}, "Tolvanes"},
      {"mixed", {"Mixed: abc 日本語 xyz Ωμέγα", "   日本語 after spaces"}, "Tolvanes"},
      {"control", {"before", "tab\there", "after"}, "cairo"},
  };
  for (const Case& c : cases) {
    Job j = Start(c.name);
    for (size_t i = 0; i < c.lines.size(); ++i) Line(j, int(i), c.lines[i]);
    std::string pdf = End(j, c.name);
    SCOPED_TRACE(c.name);
    ExpectSound(pdf);
    EXPECT_EQ(Info(pdf, "Producer").rfind(c.producer, 0), 0u) << Info(pdf, "Producer");
    std::vector<std::string> back = Lines(Output("pdftotext " + Quote(pdf) + " -"));
    std::vector<std::string> want = c.lines;
    if (std::string(c.name) == "ascii") want[1] = "leading spaces";  // pdftotext trims
    if (std::string(c.name) == "mixed") want[1] = "日本語 after spaces";
    if (std::string(c.name) == "control") {  // a tab stop makes columns: the words, in any order
      back = {Output("pdftotext " + Quote(pdf) + " - | tr -s ' \\n\\f' '\\n\\n\\n' | sort")};
      want = {"after\nbefore\nhere\ntab\n"};
    }
    if (std::string(c.name) == "hebrew") {
      ASSERT_EQ(back.size(), 2u);
      EXPECT_EQ(back[0], want[0]);
      // Mixed directions come back in pdftotext's own order: the same words.
      for (const char* word : {"abc", "שלום", "def"}) EXPECT_NE(back[1].find(word), std::string::npos) << back[1];
      continue;
    }
    EXPECT_EQ(back, want);
  }
}

// Word boxes as pdftotext -bbox gives them: the word and its corners.
struct Word {
  std::string text;
  double x0, y0, x1, y1;
};
std::vector<Word> Words(const std::string& pdf) {
  std::vector<Word> out;
  std::string html = Output("pdftotext -bbox " + Quote(pdf) + " -");
  for (size_t at = 0; (at = html.find("<word xMin=\"", at)) != std::string::npos;) {
    Word w{};
    if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.x0, &w.y0, &w.x1, &w.y1) != 4) break;
    size_t open = html.find('>', at) + 1, close = html.find("</word>", open);
    w.text = html.substr(open, close - open);
    out.push_back(w);
    at = close;
  }
  return out;
}

// The pels of a page rendered at 100 dpi (binary PPM).
std::vector<unsigned char> Pels(const std::string& pdf, int* width) {
  std::string ppm = Output("pdftoppm -r 100 -f 1 -l 1 " + Quote(pdf));
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return {};
  *width = w;
  return std::vector<unsigned char>(ppm.begin() + used + 1, ppm.end());
}

TEST_F(PrinterText, PlacesWordsAndPelsWhereCairoDoes) {
  const std::vector<std::string> lines = {
      "ASCII: The quick brown fox (1234)", "Ελληνικά: Η γρήγορη καφέ", "中文：敏捷的棕色狐狸 日本語",
      "עברית השועל החום", "e\xCC\x81 combining", "Mixed abc 日本 xyz Ωμέγα",
      "    indented"};
  std::string pdf[2];
  for (int cairo = 0; cairo < 2; ++cairo) {
    std::string name = cairo ? "cairo" : "direct";
    Job j = Start(name);
    if (cairo) {  // a line of no length off the page: the job is drawn by cairo from the start
      POINTL off{-100, -100};
      GpiMove(j.hps, &off);
      GpiLine(j.hps, &off);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      GpiSetColor(j.hps, i == 1 ? CLR_RED : i == 2 ? CLR_BLUE : CLR_DEFAULT);
      Line(j, int(i), lines[i]);
    }
    // The position moves on by the text's width as it did: a second piece on the line.
    Line(j, int(lines.size()), "first");
    GpiCharString(j.hps, 7, " second");
    pdf[cairo] = End(j, name);
  }
  EXPECT_EQ(Info(pdf[0], "Producer"), "Tolvanes");
  EXPECT_EQ(Info(pdf[1], "Producer").rfind("cairo", 0), 0u);
  std::vector<Word> direct = Words(pdf[0]), cairo = Words(pdf[1]);
  // cairo places Hebrew letters so that pdftotext takes each for a word: the line's words
  // are compared as one box.
  for (std::vector<Word>* words : {&direct, &cairo}) {
    Word hebrew{"(hebrew)", 1e9, 1e9, -1e9, -1e9};
    std::vector<Word> kept;
    for (const Word& w : *words) {
      if (w.text.find("\xD7") == std::string::npos) {
        kept.push_back(w);
        continue;
      }
      hebrew.x0 = std::min(hebrew.x0, w.x0);
      hebrew.y0 = std::min(hebrew.y0, w.y0);
      hebrew.x1 = std::max(hebrew.x1, w.x1);
    }
    kept.push_back(hebrew);
    *words = kept;
  }
  ASSERT_EQ(direct.size(), cairo.size());
  ASSERT_GE(direct.size(), 20u);
  for (size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(direct[i].text, cairo[i].text);
    EXPECT_NEAR(direct[i].x0, cairo[i].x0, 0.1) << direct[i].text;
    EXPECT_NEAR(direct[i].x1, cairo[i].x1, 0.1) << direct[i].text;
    EXPECT_NEAR(direct[i].y0, cairo[i].y0, 0.1) << direct[i].text;
    EXPECT_GT(direct[i].x1, direct[i].x0) << direct[i].text;
  }
  int w0 = 0, w1 = 0;
  std::vector<unsigned char> a = Pels(pdf[0], &w0), b = Pels(pdf[1], &w1);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(w0, w1);
  ASSERT_FALSE(a.empty());
  size_t differ = 0, inked = 0, red = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[i + k]) - int(b[i + k])));
    differ += d > 96;
    inked += a[i] < 128 || a[i + 1] < 128 || a[i + 2] < 128;
    red += a[i] > 160 && a[i + 1] < 96 && a[i + 2] < 96;
  }
  EXPECT_GT(inked, 2000u);
  EXPECT_GT(red, 50u);  // the coloured line keeps its colour
  EXPECT_LT(differ, inked / 200) << differ << " of " << inked << " inked pels differ";
}

TEST_F(PrinterText, TitlesKeepEveryByte) {
  // Bytes a PDF string would take as syntax, a line break, a zero byte and bytes that are
  // not UTF-8 (read as Latin-1), then the same name in valid UTF-8.
  std::string bytes("a(b)c\\d) <e> /f \xFF\xE9 z\0q", 22);
  Job j = Start(bytes);
  Line(j, 0, "title test");
  DevEscape(j.hdc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr);
  GpiAssociate(j.hps, 0);
  GpiDestroyPS(j.hps);
  DevCloseDC(j.hdc);
  std::string pdf = Output("ls -1 " + Quote(dir_ + "/PDF") + " | grep -a 'pdf$'");
  pdf = dir_ + "/PDF/" + pdf.substr(0, pdf.find('\n'));
  ExpectSound(pdf);
  EXPECT_EQ(Info(pdf, "Title"), "a(b)c\\d) <e> /f \xC3\xBF\xC3\xA9 z\xEF\xBF\xBDq");
  Job k = Start("Ελληνικά 中文 (x)");
  Line(k, 0, "title test");
  std::string named = End(k, "Ελληνικά 中文 (x)");
  ExpectSound(named);
  EXPECT_EQ(Info(named, "Title"), "Ελληνικά 中文 (x)");
}

TEST_F(PrinterText, AJobThatDrawsMoreTurnsToCairoWithItsPages) {
  Job j = Start("turned");
  Line(j, 0, "page one text");
  Line(j, 1, "Ελληνικά 中文");
  ASSERT_EQ(DevEscape(j.hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
  ASSERT_EQ(DevEscape(j.hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
  Line(j, 0, "page three text");
  POINTL corner{100, 100}, box{400, 300};
  GpiMove(j.hps, &corner);
  ASSERT_EQ(GpiBox(j.hps, DRO_FILL, &box, 0, 0), GPI_OK);
  Line(j, 1, "after the box");
  std::string pdf = End(j, "turned");
  ExpectSound(pdf);
  EXPECT_EQ(Info(pdf, "Producer").rfind("cairo", 0), 0u);
  EXPECT_EQ(Info(pdf, "Pages"), "3");
  auto page = [&](int n) {
    return Lines(Output("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " " + Quote(pdf) + " -"));
  };
  EXPECT_EQ(page(1), (std::vector<std::string>{"page one text", "Ελληνικά 中文"}));
  EXPECT_EQ(page(2), std::vector<std::string>{});
  EXPECT_EQ(page(3), (std::vector<std::string>{"page three text", "after the box"}));
}

// A document that cannot be written into the job's file fails the job: nothing reaches the
// queue and the caller hears why.
TEST_F(PrinterText, ADocumentThatCannotBeWrittenFailsTheJob) {
  Job j = Start("unwritten");
  Line(j, 0, "lost");
  base::Syscalls saved = base::Sys();
  base::Sys().open = [](const char*, int, mode_t) {
    errno = ENOSPC;
    return -1;
  };
  LONG ended = DevEscape(j.hdc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr);
  ULONG error = pmgpi::LastError();
  base::Sys() = saved;
  EXPECT_EQ(ended, DEVESC_ERROR);
  EXPECT_EQ(error, ULONG(PMERR_SPL_CANNOT_WRITE));
  GpiAssociate(j.hps, 0);
  GpiDestroyPS(j.hps);
  DevCloseDC(j.hdc);
  EXPECT_EQ(Output("ls -A " + Quote(dir_ + "/PDF") + " 2>/dev/null"), "");
}

// Only a printer DC that is open has a job: the handle of one closed (while a later job is
// open), a memory DC's, a presentation space's and a made-up one reach none, and the job that
// is open goes on unharmed.
TEST_F(PrinterText, OnlyAnOpenPrinterDCHasAJob) {
  Job closed = Start("closed");
  GpiAssociate(closed.hps, 0);
  GpiDestroyPS(closed.hps);
  ASSERT_EQ(DevCloseDC(closed.hdc), DEV_OK);
  Job open = Start("open");
  EXPECT_NE(open.hdc, closed.hdc);
  HDC memory = pmgpi::CreateMemoryDC(8, 8);
  ASSERT_NE(memory, 0u);
  struct {
    const char* what;
    HDC hdc;
  } const cases[] = {
      {"closed", closed.hdc},
      {"memory", memory},
      {"a presentation space", open.hps},
      {"made up", open.hdc + 1},
      {"zero", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DevEscape(c.hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEVESC_ERROR);
    EXPECT_EQ(pmgpi::LastError(), ULONG(PMERR_INVALID_HDC));
    EXPECT_EQ(DevEscape(c.hdc, DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr), DEVESC_ERROR);
  }
  EXPECT_EQ(DevCloseDC(closed.hdc), DEV_ERROR) << "closed twice";
  EXPECT_EQ(DevCloseDC(memory), DEV_OK) << "a memory DC closes, with no job";
  Line(open, 0, "still printing");
  std::string pdf = End(open, "open");
  EXPECT_EQ(Lines(Output("pdftotext " + Quote(pdf) + " -")),
            std::vector<std::string>{"still printing"});
}

TEST(PdfWriter, AnyPageSizeAndEmptyPages) {
  struct Case {
    double width, height;
    int pages;
    const char* size;  // as pdfinfo shows it
  } cases[] = {{200.5, 1000.25, 1, "200.5 x 1000.25 pts"}, {612, 792, 3, "612 x 792 pts (letter)"},
               {14400, 14400, 2, "14400 x 14400 pts"}, {1, 1, 1, "1 x 1 pts"}};
  char tmpl[] = "/tmp/tvpdfw-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/out.pdf";
  for (const Case& c : cases) {
    pmgpi::PdfWriter w(c.width, c.height);
    for (int p = 1; p < c.pages; ++p) w.EndPage();
    std::string doc;
    ASSERT_TRUE(w.Finish(&doc));
    { std::ofstream(path, std::ios::binary) << doc; }
    bool ok = false;
    std::string check = Output("qpdf --check " + Quote(path) + " 2>&1", &ok);
    EXPECT_TRUE(ok) << check;
    std::string info = Output("pdfinfo " + Quote(path));
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
  }
  std::system(("rm -rf " + std::string(tmpl)).c_str());
}

TEST(PdfWriter, NumbersAreShortAndExact) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"}, {-0.0001, "0"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {10.001, "10.001"},
               {841.8898, "841.89"}, {123456789.0, "123456789"}, {0.1, "0.1"}, {-0.0004, "0"}};
  for (const Case& c : cases) {
    std::string s;
    pmgpi::AppendNumber(&s, c.v);
    EXPECT_EQ(s, c.text) << c.v;
  }
}

}  // namespace

namespace {

// A font drawing more different glyphs than there are codes cannot be finished (the printer
// then draws the job with cairo) rather than losing the rest of the glyphs.
TEST(PdfWriter, MoreGlyphsThanCodesIsRefused) {
  const char* file = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  if (access(file, R_OK) != 0) GTEST_SKIP() << "no font with enough glyphs";
  struct Case {
    uint32_t glyphs;
    bool finished;
  } cases[] = {{124, true}, {125, true}, {32000, true}, {33000, false}};
  for (const Case& c : cases) {
    pmgpi::PdfWriter w(595, 842);
    int font = w.Font(file, 0);
    ASSERT_GE(font, 0);
    std::vector<uint32_t> run;
    for (uint32_t g = 1; g <= c.glyphs; ++g) {
      run.push_back(g);
      if (run.size() == 100 || g == c.glyphs) {
        w.Run(font, 10, 10, 10, run.data(), run.size());
        run.clear();
      }
    }
    EXPECT_EQ(w.Full(), !c.finished) << c.glyphs;
    std::string doc;
    EXPECT_EQ(w.Finish(&doc), c.finished) << c.glyphs;
  }
}

}  // namespace

namespace {

// A run longer than the writer's buffer goes out whole, and the document reads back.
TEST(PdfWriter, LongRunsReadBackWhole) {
  std::string file = Output("fc-match -f '%{file}' monospace");
  ASSERT_FALSE(file.empty());
  pmgpi::PdfWriter w(14400, 200);
  int font = w.Font(file, 0);
  ASSERT_GE(font, 0);
  std::string text;
  std::vector<uint32_t> gids;
  for (int i = 0; i < 1000; ++i) {
    char c = char('!' + i % 94);
    text += c;
    uint32_t g = w.GlyphOf(font, uint32_t(c));
    w.MapText(font, g, &c, 1);
    gids.push_back(g);
  }
  w.Run(font, 10, 10, 100, gids.data(), gids.size());
  std::string doc;
  ASSERT_TRUE(w.Finish(&doc));
  char tmpl[] = "/tmp/tvpdfw-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/long.pdf";
  { std::ofstream(path, std::ios::binary) << doc; }
  bool ok = false;
  Output("qpdf --check " + Quote(path), &ok);
  EXPECT_TRUE(ok);
  std::vector<std::string> back = Lines(Output("pdftotext " + Quote(path) + " -"));
  std::string joined;
  for (const std::string& l : back) joined += l;
  EXPECT_EQ(joined, text);
  std::system(("rm -rf " + std::string(tmpl)).c_str());
}

}  // namespace
