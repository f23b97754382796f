// Dialog templates: every statement read into its record, and damaged texts answering the
// line and the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

// What one control statement should become. The line is not a field because the test works it out
// from the control's position.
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
  // A doubled quote inside a text stands for one quote.
  EXPECT_EQ("Pick \"one\"", d.title);
  EXPECT_EQ(100u, d.id);
  EXPECT_EQ(10, d.x);
  EXPECT_EQ(20, d.y);
  EXPECT_EQ(200, d.cx);
  EXPECT_EQ(150, d.cy);
  EXPECT_EQ(WS_VISIBLE | FS_DLGBORDER, d.style);
  EXPECT_EQ(FCF_TITLEBAR | FCF_SYSMENU, d.frameFlags);
  // The dialog's line is that of DLGTEMPLATE, not that of the DIALOG statement two lines further
  // down.
  EXPECT_EQ(9u, d.line);

  // Each style is what the statement implies plus what the text adds. PUSHBUTTON brings
  // BS_PUSHBUTTON and WS_TABSTOP, for instance, while CONTROL brings only WS_VISIBLE. NOT takes an
  // implied bit away: the "mid" text loses WS_GROUP and the "raw" button loses WS_VISIBLE. An id
  // of -1 is kept as 16 bits, 0xFFFF, and the icon's number 12 becomes the text "#12".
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
  // Stops the test on a different count, since the loop below uses one index for both lists.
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
    // Printed in hexadecimal as well, so that a differing style bit can be read off.
    EXPECT_EQ(w.style, c.style) << std::hex << "want 0x" << w.style << " got 0x" << c.style;
    EXPECT_EQ(uint32_t(13 + i), c.line);
  }
}

TEST(DlgTemplate, SeveralDialogsBracesAndDefaults) {
  // Braces stand in for BEGIN and END, and keywords are read in either case. The first dialog
  // leaves out style, frame flags and controls, which shows the defaults; the second uses
  // expressions for its style, flags and id.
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
  // The text gave only WS_VISIBLE: the dialog border is added to a given style, not replaced by
  // it.
  EXPECT_EQ(WS_VISIBLE | FS_DLGBORDER, all[1].style);
  // 0x10 + 0x20 is 0x30, the minimize and maximize buttons together.
  EXPECT_EQ(FCF_MINMAX, all[1].frameFlags);
  ASSERT_EQ(1u, all[1].controls.size());
  // 3 - 1 + 5 is taken from left to right: 2, then 7. Grouped from the right it would be -3.
  EXPECT_EQ(7u, all[1].controls[0].id);

  DlgTemplate d;
  // Asks for one template by its id. An id of 0 takes the first in the text, whatever its number.
  EXPECT_EQ(NO_ERROR, dlgtemplate::ParseDlgTemplate(text, 2, &d, &error));
  EXPECT_EQ("b", d.title);
  EXPECT_EQ(NO_ERROR, dlgtemplate::ParseDlgTemplate(text, 0, &d, &error));
  EXPECT_EQ("a", d.title);
  // An id that is not in a sound text and a text that cannot be read have different codes, so a
  // caller can tell a wrong number from a damaged template.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, dlgtemplate::ParseDlgTemplate(text, 3, &d, &error));
  EXPECT_EQ(ERROR_INVALID_DATA, dlgtemplate::ParseDlgTemplate("DIALOG", 0, &d, &error));
  EXPECT_EQ("line 1: expected DLGTEMPLATE, not DIALOG", error);
}

// Presentation parameters of the dialog and its controls, and the control data of the two
// controls that read one, as the bytes the windows are made with.
TEST(DlgTemplate, PresParamsAndCtlData) {
  // Where a PRESPARAMS stands decides whose it is: between DIALOG and its BEGIN it belongs to the
  // dialog, and after a control statement to that control. CTLDATA belongs to the control before
  // it in the same way. Both may follow one control, as they do for control 104.
  const char text[] = R"(
DLGTEMPLATE 1
BEGIN
  DIALOG "Orders", 1, 0, 0, 200, 120, WS_VISIBLE, FCF_TITLEBAR
    PRESPARAMS PP_FONTNAMESIZE, "8.Helv"
    PRESPARAMS PP_BACKGROUNDCOLOR, 0x00C0C0C0
  BEGIN
    LISTBOX 101, 5, 5, 100, 80
      PRESPARAMS PP_FONTNAMESIZE, "10.System Monospaced"
      PRESPARAMS PP_FOREGROUNDCOLORINDEX, CLR_WHITE
    ENTRYFIELD "", 102, 110, 5, 60, 10
      CTLDATA 8, 32, 0, 0
    SPINBUTTON 103, 110, 20, 60, 12
      ctldata 24, 0, 3, 0, -5, -1, 100, 0, 0, 0, 0, 0
    CONTROL "", 104, 110, 40, 60, 12, WC_SPINBUTTON, SPBS_MASTER
      CTLDATA 24L, 2L, 1L, 70000L, 0L, 0L
      PRESPARAMS PP_FOREGROUNDCOLOR, 0xFF0000L
    LTEXT "x", -1, 5, 100, 20, 8
      PRESPARAMS PP_FOREGROUNDCOLOR, 0x123456
      PRESPARAMS PP_FOREGROUNDCOLOR, 0x654321   // the later one of an id wins
    ENTRYFIELD "", 105, 110, 60, 60, 10
      CTLDATA 4, 0xFFFF
  END
END
)";
  std::vector<DlgTemplate> all;
  std::string error;
  ASSERT_TRUE(dlgtemplate::ParseDlgTemplates(text, &all, &error)) << error;
  const DlgTemplate& d = all[0];
  using Bytes = std::vector<uint8_t>;
  // A font is kept as its characters and a closing zero byte, so "8.Helv" makes 7 bytes.
  auto text0 = [](const char* t) {
    Bytes b(t, t + std::strlen(t));
    b.push_back(0);
    return b;
  };
  ASSERT_EQ(2u, d.presParams.size());
  EXPECT_EQ(uint32_t(PP_FONTNAMESIZE), d.presParams[0].id);
  EXPECT_EQ(text0("8.Helv"), d.presParams[0].value);
  EXPECT_EQ(uint32_t(PP_BACKGROUNDCOLOR), d.presParams[1].id);
  // A colour is kept as four bytes, lowest first. This grey has the same value in three of them,
  // so the order shows only in the colours further down.
  EXPECT_EQ((Bytes{0xC0, 0xC0, 0xC0, 0}), d.presParams[1].value);
  ASSERT_EQ(6u, d.controls.size());

  const DlgControl& lb = d.controls[0];
  // Two different ids stay as two entries, in the order of the text.
  ASSERT_EQ(2u, lb.presParams.size());
  EXPECT_EQ(text0("10.System Monospaced"), lb.presParams[0].value);
  EXPECT_EQ(uint32_t(PP_FOREGROUNDCOLORINDEX), lb.presParams[1].id);
  EXPECT_EQ((Bytes{0xFE, 0xFF, 0xFF, 0xFF}), lb.presParams[1].value);  // CLR_WHITE, -2
  EXPECT_TRUE(lb.ctlData.empty());

  // Plain numbers are 16-bit words: 8, 32, 0, 0 make four words, the 8 bytes that the first one
  // states. Numbers with an L are 32 bits, so six of them make the 24 bytes of the second spin
  // button. Its upper limit of 70000 is 0x11170, stored as 70 11 01 00.
  EXPECT_EQ((Bytes{8, 0, 32, 0, 0, 0, 0, 0}), d.controls[1].ctlData);
  // Words: size 24, text limit 3, lower -5 (two words), upper 100.
  EXPECT_EQ((Bytes{24, 0, 0, 0, 3, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 100, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0}),
            d.controls[2].ctlData);
  // Longs: size 24, text limit 2, lower 1, upper 70000.
  EXPECT_EQ((Bytes{24, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x70, 0x11, 0x01, 0,
                   0, 0, 0, 0, 0, 0, 0, 0}),
            d.controls[3].ctlData);
  // The PRESPARAMS after the CTLDATA still goes to the same control. Its colour 0xFF0000 has its
  // high byte third, which shows the byte order.
  ASSERT_EQ(1u, d.controls[3].presParams.size());
  EXPECT_EQ((Bytes{0, 0, 0xFF, 0}), d.controls[3].presParams[0].value);
  // The text gives this id twice, and a single entry is left with the later value: 0x654321 as 21
  // 43 65 00.
  ASSERT_EQ(1u, d.controls[4].presParams.size());
  EXPECT_EQ((Bytes{0x21, 0x43, 0x65, 0}), d.controls[4].presParams[0].value);
  // The shortest data an entry field takes: the size, 4, and the text limit, one word each.
  EXPECT_EQ((Bytes{4, 0, 0xFF, 0xFF}), d.controls[5].ctlData);
  // The statements after a control do not move the lines of the controls.
  EXPECT_EQ(8u, lb.line);
  EXPECT_EQ(11u, d.controls[1].line);
}

// An array and not a pointer, so that sizeof counts past the zero byte inside the text. The test
// builds its string with that length; from a plain char pointer it would end after the letter a.
const char kZeroInText[] = "DLGTEMPLATE 1 BEGIN DIALOG \"a\0b\", 1, 0, 0, 1, 1 END\n";

TEST(DlgTemplate, DamagedTextsNameTheLine) {
  const std::string head = "DLGTEMPLATE 1\nBEGIN\n DIALOG \"t\", 1, 0, 0, 10, 10\n BEGIN\n";
  const std::string tail = " END\nEND\n";
  struct Case {
    std::string text;
    // Some messages show how a case is decided. Two definitions that name each other end as an
    // unknown name and not in a loop. 4294967295 + 1 is refused although each number fits by
    // itself. The CTLDATA messages quote a form that would be accepted.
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
      // Menus are not built, wherever a template names one.
      {head + "  MENU 7\n" + tail, "line 5: MENU is not read: dialogs here have no menus"},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  MENU\n" + tail,
       "line 6: MENU is not read: dialogs here have no menus"},
      {"MENU 1\nBEGIN\nEND\n", "line 1: MENU is not read: dialogs here have no menus"},
      {head + "  ENTRYFIELD \"\", 2, 0, 0, 1, 1\n  CTLDATA MENU\n" + tail,
       "line 6: CTLDATA MENU is not read: dialogs here have no menus"},
      // Control data only where a control reads it, in its layout.
      {head + "  LISTBOX 2, 0, 0, 1, 1\n\n  CTLDATA 8, 0\n" + tail,
       "line 7: CTLDATA is not read for a list box"},
      {head + "  PUSHBUTTON \"x\", 2, 0, 0, 1, 1\n  CTLDATA 10, 0, 0, 0, 0\n" + tail,
       "line 6: CTLDATA is not read for a button"},
      {head + "  CONTROL \"\", 2, 0, 0, 1, 1, \"MyClass\"\n  CTLDATA 4, 0\n" + tail,
       "line 6: CTLDATA is not read for the class MyClass"},
      {"DLGTEMPLATE 1\nBEGIN\n DIALOG \"t\", 1, 0, 0, 10, 10\n CTLDATA 8\n BEGIN\n END\nEND\n",
       "line 4: CTLDATA is not read for a dialog"},
      {head + "  CTLDATA 8, 0, 0, 0\n" + tail,
       "line 5: CTLDATA must follow the statement of the control it is for"},
      {head + "  ENTRYFIELD \"\", 2, 0, 0, 1, 1\n  CTLDATA 8, 1, 0, 0\n  CTLDATA 8, 2, 0, 0\n" + tail,
       "line 7: CTLDATA is given twice for one control"},
      {head + "  ENTRYFIELD \"\", 2, 0, 0, 1, 1\n  CTLDATA 8, 32\n" + tail,
       "line 6: CTLDATA of an entry field is its size (at least 4) and the text limit, with the "
       "bytes the size counts: CTLDATA 8, 32, 0, 0"},
      {head + "  ENTRYFIELD \"\", 2, 0, 0, 1, 1\n  CTLDATA 2, 32\n" + tail,
       "line 6: CTLDATA of an entry field is its size (at least 4) and the text limit, with the "
       "bytes the size counts: CTLDATA 8, 32, 0, 0"},
      {head + "  SPINBUTTON 2, 0, 0, 1, 1\n  CTLDATA 24L, 0L, 1L\n" + tail,
       "line 6: CTLDATA of a spin button is its size (at least 16), the text limit and the "
       "lower and upper limits, with the bytes the size counts: CTLDATA 24L, 0L, 1L, 100L, 0L, 0L"},
      {head + "  SPINBUTTON 2, 0, 0, 1, 1\n  CTLDATA 24L, 0L, 10L, 9L, 0L, 0L\n" + tail,
       "line 6: CTLDATA of a spin button: the upper limit 9 is below the lower one, 10"},
      {head + "  ENTRYFIELD \"\", 2, 0, 0, 1, 1\n  CTLDATA 8, 70000, 0, 0\n" + tail,
       "line 6: a CTLDATA word is 16 bits: write a larger value with an L (100000L)"},
      // Presentation parameters: the font and the colours, one value each.
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS 5, 0\n" + tail,
       "line 6: PRESPARAMS 5 is not read: only PP_FONTNAMESIZE, PP_FOREGROUNDCOLOR, "
       "PP_BACKGROUNDCOLOR and their INDEX forms are"},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS PP_FONTNAMESIZE, \"Helv\"\n" + tail,
       "line 6: a font is written \"points.name\", such as \"8.Helv\""},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS PP_FONTNAMESIZE, \"0.Helv\"\n" + tail,
       "line 6: a font is written \"points.name\", such as \"8.Helv\""},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS PP_FONTNAMESIZE, 8\n" + tail,
       "line 6: expected a text in quotes, not 8"},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS PP_FOREGROUNDCOLOR, 0x1000000\n" + tail,
       "line 6: a colour is an RGB value from 0 to 0xFFFFFF"},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS PP_BACKGROUNDCOLORINDEX, 16\n" + tail,
       "line 6: a colour index is one of the CLR_ names"},
      {head + "  LISTBOX 2, 0, 0, 1, 1\n  PRESPARAMS PP_FOREGROUNDCOLOR, 1, 2\n" + tail,
       "line 6: PRESPARAMS takes one value"},
      {head + "  PRESPARAMS PP_FOREGROUNDCOLOR, 1\n" + tail,
       "line 5: PRESPARAMS must follow the statement of the control it is for"},
  };
  for (const Case& c : cases) {
    // Starts with one record in it, so the check for an empty list shows that a failed parse
    // clears what the caller passed.
    std::vector<DlgTemplate> all(1);
    std::string error;
    EXPECT_FALSE(dlgtemplate::ParseDlgTemplates(c.text, &all, &error)) << c.text;
    // The text is printed on failure because the table's cases have no names.
    EXPECT_EQ(c.error, error) << c.text;
    EXPECT_TRUE(all.empty());
  }
}

// Definitions that double at every level would need 2^40 tokens: refused, not attempted.
TEST(DlgTemplate, DefinitionsCannotExplode) {
  // D0 holds two ones and each level doubles them: D1 stands for 4, D2 for 8, D3 for 16.
  // Definitions cost little until one is used, so only the template's use of D40 sets the growth
  // off.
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
  // Set before the module is loaded, so that tvtest_res can be found by its bare name. The test
  // takes the variable away again at its end.
  setenv("TOLVANES_MODULE_PATH", TV_TEST_MODULES, 1);
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  DlgTemplate d;
  std::string error;
  // The same record is used for both loads. The second dialog has no controls, so the later check
  // for an empty list also shows that the two from the first load are not carried over.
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

  // Ids that are not there and modules that are not loaded answer different codes. An id of 0 is
  // refused here, whereas ParseDlgTemplate takes it as the first template.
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
  // The call that worked before now fails, so a template is not answered from an earlier load once
  // its module has been freed.
  EXPECT_EQ(ERROR_INVALID_HANDLE, pmwin::dialogs::LoadDlgTemplate(h, 200, &d, &error));
  unsetenv("TOLVANES_MODULE_PATH");
}
