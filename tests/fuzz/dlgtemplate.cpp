// The dialog template reader on any text. It never crashes; a failure names a line of the
// text; and what it reads, written back as plain CONTROL statements, reads again into the
// same records, so no field is lost or changed on the way (texts with quotes, negative
// positions, styles that clear default bits).
#include <cstdio>
#include <string>
#include <vector>

#include "os2win.h"
#include "dlgtemplate/dlgtemplate.h"
#include "fuzz.h"

namespace {

// Doubles each quote inside the text, so a"b is written as "a""b" and the reader can tell it from
// the closing quote.
std::string Quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A style expression that gives exactly `want` from the statement's default.
std::string StyleFor(uint32_t want, uint32_t def) {
  char buf[64];
  // The default bits that the wanted style lacks; they must be cleared by name. With def 0x6 and
  // want 0x3 this is 0x4, giving "0x3 | NOT 0x4".
  uint32_t clear = def & ~want;
  if (clear)
    std::snprintf(buf, sizeof buf, "0x%X | NOT 0x%X", want, clear);
  else
    std::snprintf(buf, sizeof buf, "0x%X", want);
  return buf;
}

// The defaults given to StyleFor here must match those the reader starts from, or the styles read
// back differ from the ones written.
std::string Write(const std::vector<dlgtemplate::DlgTemplate>& all) {
  std::string out;
  for (const dlgtemplate::DlgTemplate& d : all) {
    out += "DLGTEMPLATE " + std::to_string(d.templateId) + "\nBEGIN\n  DIALOG " + Quote(d.title) +
           ", " + std::to_string(d.id) + ", " + std::to_string(d.x) + ", " + std::to_string(d.y) +
           ", " + std::to_string(d.cx) + ", " + std::to_string(d.cy) + ", " +
           StyleFor(d.style, FS_DLGBORDER) + ", " + StyleFor(d.frameFlags, 0) + "\n  BEGIN\n";
    for (const dlgtemplate::DlgControl& c : d.controls)
      out += "    CONTROL " + Quote(c.text) + ", " + std::to_string(c.id) + ", " +
             std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.cx) +
             ", " + std::to_string(c.cy) + ", " + Quote(c.cls) + ", " +
             StyleFor(c.style, WS_VISIBLE) + "\n";
    out += "  END\nEND\n";
  }
  return out;
}

// The line field is left out on purpose: Write lays the statements out anew, so line numbers may
// differ between the two readings.
bool Same(const dlgtemplate::DlgControl& a, const dlgtemplate::DlgControl& b) {
  return a.cls == b.cls && a.text == b.text && a.id == b.id && a.x == b.x && a.y == b.y &&
         a.cx == b.cx && a.cy == b.cy && a.style == b.style;
}

bool Same(const dlgtemplate::DlgTemplate& a, const dlgtemplate::DlgTemplate& b) {
  if (a.templateId != b.templateId || a.title != b.title || a.id != b.id || a.x != b.x ||
      a.y != b.y || a.cx != b.cx || a.cy != b.cy || a.style != b.style ||
      a.frameFlags != b.frameFlags || a.controls.size() != b.controls.size())
    return false;
  // Indexing b by a's count is in range only because the sizes were compared above.
  for (size_t i = 0; i < a.controls.size(); ++i)
    if (!Same(a.controls[i], b.controls[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  // One more than the newlines, so "a\n" counts 2 and an error reported at the end of the text is
  // still in range.
  for (char c : text) lines += c == '\n';

  std::vector<dlgtemplate::DlgTemplate> all;
  std::string error;
  if (!dlgtemplate::ParseDlgTemplates(text, &all, &error)) {
    TV_FUZZ_CHECK(all.empty());
    unsigned long line = 0;
    int used = 0;
    TV_FUZZ_CHECK(std::sscanf(error.c_str(), "line %lu: %n", &line, &used) == 1 && used > 0);
    TV_FUZZ_CHECK(line >= 1 && line <= lines);
    TV_FUZZ_CHECK(error.size() > size_t(used));
    return 0;
  }
  // A text without a template must be reported as a failure, not as an empty success.
  TV_FUZZ_CHECK(!all.empty());
  for (const dlgtemplate::DlgTemplate& d : all) {
    TV_FUZZ_CHECK(d.templateId >= 1 && d.templateId <= 0xFFFF && d.id <= 0xFFFF);
    TV_FUZZ_CHECK(d.cx >= 0 && d.cy >= 0 && d.line >= 1 && d.line <= lines);
    for (const dlgtemplate::DlgControl& c : d.controls) {
      TV_FUZZ_CHECK(c.id <= 0xFFFF && c.cx >= 0 && c.cy >= 0 && !c.cls.empty());
      // A control may share its template's line but never come before it.
      TV_FUZZ_CHECK(c.line >= d.line && c.line <= lines);
    }
  }

  std::string again = Write(all);
  std::vector<dlgtemplate::DlgTemplate> back;
  if (!dlgtemplate::ParseDlgTemplates(again, &back, &error)) {
    // Printed before the check aborts, since the saved input does not show the rewritten text.
    std::fprintf(stderr, "written back: %s\n%s\n", error.c_str(), again.c_str());
    TV_FUZZ_CHECK(false);
  }
  // Must come before the loop, which indexes back by the size of all.
  TV_FUZZ_CHECK(back.size() == all.size());
  for (size_t i = 0; i < all.size(); ++i) TV_FUZZ_CHECK(Same(all[i], back[i]));
  return 0;
}
