// Dialog templates: every statement read into its record, and damaged texts answering the
// line and the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os2ctl.h"
#include "os2err.h"
#include "os2gpi.h"
#include "os2res.h"
#include "os2win.h"
#include "dlgtemplate/dlgtemplate.h"
#include "pmwin/dialogs/dialog.h"

namespace {

using dlgtemplate::DlgControl;
using dlgtemplate::DlgTemplate;

const char kEveryStatement[] = R"(
/* A dialog with one of each statement. */
#include <os2.h>
#define ID_LIST   101
#define ID_SPIN   0x66        // 102
#define DLG_MAIN  100
#define MY_STYLE  WS_VISIBLE | FS_DLGBORDER

DLGTEMPLATE DLG_MAIN LOADONCALL MOVEABLE DISCARDABLE
BEGIN
  DIALOG "Pick ""one""", DLG_MAIN, 10, 20, 200, 150, MY_STYLE, FCF_TITLEBAR | FCF_SYSMENU
  BEGIN
    LISTBOX         ID_LIST, 5, 40, 90, 100, LS_MULTIPLESEL
    SPINBUTTON      ID_SPIN, 100, 120, 60, 12, SPBS_NUMERICONLY | SPBS_READONLY
    PUSHBUTTON      "~Add", 103, 100, 90, 40, 14
    DEFPUSHBUTTON   "OK", DID_OK, 100, 5, 40, 14
    LTEXT           "Name:", -1, 5, 25, 30, 8
    CTEXT           "mid", -1, 40, 25, 30, 8, NOT WS_GROUP
    RTEXT           "right", 104, 70, 25, 30, 8
    ENTRYFIELD      "", 105, 40, 10, 50, 8, ES_MARGIN
    AUTOCHECKBOX    "Sort", 106, 150, 90, 40, 10
    AUTORADIOBUTTON "A", 107, 150, 70, 40, 10, WS_GROUP
    GROUPBOX        "Group", 108, 145, 60, 50, 50
    ICON            12, 109, 170, 5, 0, 0
    CONTROL         "raw", 110, 1, 2, 3, 4, WC_BUTTON, BS_AUTOCHECKBOX | NOT WS_VISIBLE
    CONTROL         "", 111, -5, -6, 7, 8, "MyClass"
  END
END
)";

struct Want {
  const char* cls;
  const char* text;
  uint32_t id;
  int32_t x, y, cx, cy;
  uint32_t style;
};

TEST(DlgTemplate, ReadsEveryStatement) {
  std::vector<DlgTemplate> all;
  std::string error;
  ASSERT_TRUE(dlgtemplate::ParseDlgTemplates(kEveryStatement, &all, &error)) << error;
  ASSERT_EQ(1u, all.size());
  const DlgTemplate& d = all[0];
  EXPECT_EQ(100u, d.templateId);
  EXPECT_EQ("Pick \"one\"", d.title);
  EXPECT_EQ(100u, d.id);
  EXPECT_EQ(10, d.x);
  EXPECT_EQ(20, d.y);
  EXPECT_EQ(200, d.cx);
  EXPECT_EQ(150, d.cy);
  EXPECT_EQ(WS_VISIBLE | FS_DLGBORDER, d.style);
  EXPECT_EQ(FCF_TITLEBAR | FCF_SYSMENU, d.frameFlags);
  EXPECT_EQ(9u, d.line);

  const Want want[] = {
      {WC_LISTBOX, "", 101, 5, 40, 90, 100, LS_MULTIPLESEL | WS_TABSTOP | WS_VISIBLE},
      {WC_SPINBUTTON, "", 102, 100, 120, 60, 12,
       SPBS_NUMERICONLY | SPBS_READONLY | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE},
      {WC_BUTTON, "~Add", 103, 100, 90, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
      {WC_BUTTON, "OK", DID_OK, 100, 5, 40, 14, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE},
      {WC_STATIC, "Name:", 0xFFFF, 5, 25, 30, 8, SS_TEXT | DT_LEFT | DT_TOP | WS_GROUP | WS_VISIBLE},
      {WC_STATIC, "mid", 0xFFFF, 40, 25, 30, 8, SS_TEXT | DT_CENTER | WS_VISIBLE},
      {WC_STATIC, "right", 104, 70, 25, 30, 8, SS_TEXT | DT_RIGHT | WS_GROUP | WS_VISIBLE},
      {WC_ENTRYFIELD, "", 105, 40, 10, 50, 8, ES_MARGIN | WS_TABSTOP | WS_VISIBLE},
      {WC_BUTTON, "Sort", 106, 150, 90, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
      {WC_BUTTON, "A", 107, 150, 70, 40, 10,
       BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
      {WC_STATIC, "Group", 108, 145, 60, 50, 50, SS_GROUPBOX | WS_GROUP | WS_VISIBLE},
      {WC_STATIC, "#12", 109, 170, 5, 0, 0, SS_ICON | WS_VISIBLE},
      {WC_BUTTON, "raw", 110, 1, 2, 3, 4, BS_AUTOCHECKBOX},
      {"MyClass", "", 111, -5, -6, 7, 8, WS_VISIBLE},
  };
  ASSERT_EQ(std::size(want), d.controls.size());
  for (size_t i = 0; i < std::size(want); ++i) {
    const Want& w = want[i];
    const DlgControl& c = d.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (line " + std::to_string(c.line) + ")");
    EXPECT_EQ(w.cls, c.cls);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.id, c.id);
    EXPECT_EQ(w.x, c.x);
    EXPECT_EQ(w.y, c.y);
    EXPECT_EQ(w.cx, c.cx);
    EXPECT_EQ(w.cy, c.cy);
    EXPECT_EQ(w.style, c.style) << std::hex << "want 0x" << w.style << " got 0x" << c.style;
    EXPECT_EQ(uint32_t(13 + i), c.line);
  }
}

TEST(DlgTemplate, SeveralDialogsBracesAndDefaults) {
  const char text[] =
      "DLGTEMPLATE 1 { DIALOG \"a\", 1, 0, 0, 10, 10 }\n"
      "dlgtemplate 2\n"
      "{\n"
      "  dialog \"b\", 2, 0, 0, 10, 10, (WS_VISIBLE), 0x10 + 0x20\n"
      "  {\n"
      "    pushbutton \"x\", 3 - 1 + 5, 1, 2, 3, 4\n"
      "  }\n"
      "}\n";
  std::vector<DlgTemplate> all;
  std::string error;
  ASSERT_TRUE(dlgtemplate::ParseDlgTemplates(text, &all, &error)) << error;
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(FS_DLGBORDER, all[0].style);  // the dialog's default, no frame flags
  EXPECT_EQ(0u, all[0].frameFlags);
  EXPECT_TRUE(all[0].controls.empty());
  EXPECT_EQ(WS_VISIBLE | FS_DLGBORDER, all[1].style);
  EXPECT_EQ(FCF_MINMAX, all[1].frameFlags);
  ASSERT_EQ(1u, all[1].controls.size());
  EXPECT_EQ(7u, all[1].controls[0].id);

  DlgTemplate d;
  EXPECT_EQ(NO_ERROR, dlgtemplate::ParseDlgTemplate(text, 2, &d, &error));
  EXPECT_EQ("b", d.title);
  EXPECT_EQ(NO_ERROR, dlgtemplate::ParseDlgTemplate(text, 0, &d, &error));
  EXPECT_EQ("a", d.title);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, dlgtemplate::ParseDlgTemplate(text, 3, &d, &error));
  EXPECT_EQ(ERROR_INVALID_DATA, dlgtemplate::ParseDlgTemplate("DIALOG", 0, &d, &error));
  EXPECT_EQ("line 1: expected DLGTEMPLATE, not DIALOG", error);
}

const char kZeroInText[] = "DLGTEMPLATE 1 BEGIN DIALOG \"a\0b\", 1, 0, 0, 1, 1 END\n";

TEST(DlgTemplate, DamagedTextsNameTheLine) {
  const std::string head = "DLGTEMPLATE 1\nBEGIN\n DIALOG \"t\", 1, 0, 0, 10, 10\n BEGIN\n";
  const std::string tail = " END\nEND\n";
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "line 1: no DLGTEMPLATE"},
      {"/* only a comment */\n\n", "line 3: no DLGTEMPLATE"},
      {head + "  PUSHBUTTON \"x\" 2, 0, 0, 1, 1\n" + tail, "line 5: expected ','"},
      {head + "  PUSHBUTTON \"x\", 2, 0, 0, 1\n" + tail, "line 6: expected ','"},
      {head + "  PUSHBUTTON 2, 0, 0, 1, 1\n" + tail,
       "line 5: expected a text in quotes, not 2"},
      {head + "  LISTBOX 2, 0, 0, 1, 1, LS_NOSUCH\n" + tail, "line 5: unknown name LS_NOSUCH"},
      {head + "  COMBOBOX \"\", 2, 0, 0, 1, 1\n" + tail, "line 5: unknown statement COMBOBOX"},
      {head + "  CONTROL \"\", 2, 0, 0, 1, 1, WC_COMBOBOX\n" + tail,
       "line 5: unknown class WC_COMBOBOX"},
      {head + "  LTEXT \"open, 2, 0, 0, 1, 1\n" + tail, "line 5: unterminated text"},
      {head + "  /* never closed\n" + tail, "line 5: unterminated comment"},
      {head + "  LISTBOX 2, 0, 0, 1, 1 @\n" + tail, "line 5: unexpected character '@'"},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n", "line 6: missing END for the BEGIN of line 4"},
      {head + "  LISTBOX 2, 0, 0, -1, 1\n" + tail, "line 5: width out of range"},
      {head + "  LISTBOX 70000, 0, 0, 1, 1\n" + tail, "line 5: id out of range"},
      {head + "  LISTBOX 2, 0x100000000, 0, 1, 1\n" + tail, "line 5: number too large"},
      {head + "  LISTBOX 2, 4294967295 + 1, 0, 1, 1\n" + tail, "line 5: number too large"},
      {head + "  LISTBOX 2, NOT 1, 0, 1, 1\n" + tail, "line 5: NOT in x"},
      {head + "  LISTBOX 2, 0, 0, 1, 1, ((((1\n" + tail, "line 6: expected ')'"},
      {"#define A B\n#define B A\nDLGTEMPLATE A\n", "line 3: unknown name A"},
      {"#define F(x) x\n", "line 1: definitions with arguments are not supported"},
      {"#if 1\n", "line 1: unsupported directive #if"},
      {"#define\n", "line 1: expected a name after #define"},
      {"DLGTEMPLATE 0\n", "line 1: DLGTEMPLATE id out of range"},
      {"DLGTEMPLATE 1 BEGIN\nEND\n", "line 2: expected DIALOG, not END"},
      {"DLGTEMPLATE 1 DIALOG", "line 1: expected BEGIN"},
      {"DLGTEMPLATE 1 BEGIN DIALOG \"a\", 1, 0, 0, 1, 1\n"
       "DIALOG \"b\", 2, 0, 0, 1, 1 END\n",
       "line 2: only one DIALOG in a DLGTEMPLATE"},
      {"DLGTEMPLATE 1 BEGIN DIALOG \"a\", 1, 0, 0, 1, 1 END\n"
       "DLGTEMPLATE 1 BEGIN DIALOG \"b\", 1, 0, 0, 1, 1 END\n",
       "line 2: DLGTEMPLATE 1 is given twice"},
      {std::string(kZeroInText, sizeof kZeroInText - 1),
       "line 1: unexpected character \\x00 in a text"},
      {"\xEF\xBB\xBF" "DLGTEMPLATE 1 BEGIN DIALOG \"a\", 1, 0, 0, 1, 1 END\n\x01",
       "line 2: unexpected character \\x01"},
  };
  for (const Case& c : cases) {
    std::vector<DlgTemplate> all(1);
    std::string error;
    EXPECT_FALSE(dlgtemplate::ParseDlgTemplates(c.text, &all, &error)) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
    EXPECT_TRUE(all.empty());
  }
}

// Definitions that double at every level would need 2^40 tokens: refused, not attempted.
TEST(DlgTemplate, DefinitionsCannotExplode) {
  std::string text = "#define D0 1|1\n";
  for (int i = 1; i <= 40; ++i)
    text += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + "|D" +
            std::to_string(i - 1) + "\n";
  text += "DLGTEMPLATE 1 BEGIN DIALOG \"a\", 1, 0, 0, 1, 1, D40 END\n";
  std::vector<DlgTemplate> all;
  std::string error;
  EXPECT_FALSE(dlgtemplate::ParseDlgTemplates(text, &all, &error));
  EXPECT_EQ("line 42: the template grows too large", error);
}

}  // namespace

// Templates built into a module by tvres (tests/modules/dialogs.dlg holds two).
TEST(DlgTemplate, LoadedFromAModule) {
  setenv("TOLVANES_MODULE_PATH", TV_TEST_MODULES, 1);
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  DlgTemplate d;
  std::string error;
  ASSERT_EQ(NO_ERROR, pmwin::dialogs::LoadDlgTemplate(h, 200, &d, &error)) << error;
  EXPECT_EQ("Pick", d.title);
  EXPECT_EQ(WS_VISIBLE | FS_DLGBORDER, d.style);
  EXPECT_EQ(FCF_TITLEBAR, d.frameFlags);
  ASSERT_EQ(2u, d.controls.size());
  EXPECT_EQ(201u, d.controls[0].id);
  EXPECT_EQ(std::string(WC_LISTBOX), d.controls[0].cls);
  EXPECT_EQ(uint32_t(DID_OK), d.controls[1].id);
  ASSERT_EQ(NO_ERROR, pmwin::dialogs::LoadDlgTemplate(h, 300, &d, &error)) << error;
  EXPECT_EQ("Second", d.title);
  EXPECT_TRUE(d.controls.empty());

  struct Case {
    HMODULE module;
    uint32_t id;
    APIRET rc;
  } cases[] = {
      {h, 201, ERROR_INVALID_PARAMETER},   // no such template
      {h, 0, ERROR_INVALID_PARAMETER},
      {0, 200, ERROR_INVALID_PARAMETER},   // this program carries no resources
      {h + 1, 200, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rc, pmwin::dialogs::LoadDlgTemplate(c.module, c.id, &d, &error)) << c.id;
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, pmwin::dialogs::LoadDlgTemplate(h, 200, &d, &error));
  unsetenv("TOLVANES_MODULE_PATH");
}
