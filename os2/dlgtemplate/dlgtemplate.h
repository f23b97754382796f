// Dialog templates: the text of resource-script dialog statements, read into plain records
// that the dialog manager (WinLoadDlg, WinDlgBox) turns into windows.
//
// The reader takes untrusted text (a script hands it any file): it never crashes and never
// reads past the text, and a template it cannot read answers one message naming the line,
// such as "line 12: expected ','".
//
// Accepted, in short (the README has the full subset):
//   #define NAME value                         (value: a number or an expression of names)
//   DLGTEMPLATE id [load options]
//   BEGIN
//     DIALOG "title", id, x, y, cx, cy [, style [, frame flags]]
//     BEGIN
//       CONTROL "text", id, x, y, cx, cy, class [, style]
//       LISTBOX id, x, y, cx, cy [, style]       SPINBUTTON id, x, y, cx, cy [, style]
//       PUSHBUTTON / DEFPUSHBUTTON / LTEXT / CTEXT / RTEXT / ENTRYFIELD / CHECKBOX /
//       AUTOCHECKBOX / RADIOBUTTON / AUTORADIOBUTTON / GROUPBOX "text", id, x, y, cx, cy [, style]
//       ICON icon-id, id, x, y, cx, cy [, style]
//         PRESPARAMS pp-id, value      (after DIALOG or a control: the font, "8.Helv", or
//                                       a colour, RGB or CLR_* index)
//         CTLDATA value, ...            (after an entry field or a spin button)
//     END
//   END
// BEGIN/END may be written { and }. Numbers are decimal or 0x hex, with an optional minus;
// style expressions join names and numbers with | (and +), and NOT name clears those bits
// from the statement's default style. Comments are /* ... */ and // to the end of the line.
// #include and #pragma lines are skipped; other directives (#if ...) are errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os2def.h"

namespace dlgtemplate {

// One PRESPARAMS statement: the PP_* id and the bytes of its value as WinSetPresParam takes
// them (a font text with its ending zero; a colour as 4 bytes, lowest first).
struct DlgPresParam {
  uint32_t id = 0;
  std::vector<uint8_t> value;
};

// One control of a dialog. Positions and sizes are dialog units with the origin at the
// lower left of the dialog's client area, as written in the template.
struct DlgControl {
  std::string cls;    // window class: "#3" (button), "#7" (list box), ... or a registered name
  std::string text;   // window text; an ICON statement gives "#<icon id>" for a static SS_ICON
  uint32_t id = 0;    // window id, 16 bits as notifications carry it: -1 (labels) is 0xFFFF
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0; // WS_*, and the class's own bits (BS_*, LS_*, SS_*, ...), defaults applied
  uint32_t line = 0;  // the line of the statement, for messages of the dialog manager
  std::vector<DlgPresParam> presParams;  // in the order written; a later one of an id wins
  // The CTLDATA bytes (words of 2 bytes, numbers written with an L of 4, lowest byte first;
  // texts with their ending zero): the control's pCtlData. Empty when none was written. Only
  // the entry field (ENTRYFDATA) and the spin button (SPBCDATA) take one; the reader checks
  // the layout.
  std::vector<uint8_t> ctlData;
};

// One DLGTEMPLATE with its DIALOG statement.
struct DlgTemplate {
  uint32_t templateId = 0;   // the DLGTEMPLATE's id: what WinLoadDlg is asked for
  std::string title;         // the frame's window text
  uint32_t id = 0;           // the dialog frame's window id (the DIALOG statement's id)
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0;        // frame window style (WS_*, FS_*), defaults applied
  uint32_t frameFlags = 0;   // FCF_* frame-creation flags; 0 when none were written
  std::vector<DlgPresParam> presParams;  // the dialog's own, which its controls take too
  std::vector<DlgControl> controls;  // in the order written: z-order and tab order
  uint32_t line = 0;
};

// Reads every template of `text` into `out` (replacing its contents), in the order written.
// True on success. On failure `out` is left empty and `error` holds "line N: why".
// A text with no DLGTEMPLATE at all is an error too ("line N: no DLGTEMPLATE").
bool ParseDlgTemplates(std::string_view text, std::vector<DlgTemplate>* out, std::string* error);

// The template with DLGTEMPLATE id `templateId` from a text, or the first one when
// templateId is 0. Answers NO_ERROR; ERROR_INVALID_DATA with `error` set when the text
// cannot be read; ERROR_INVALID_PARAMETER when no template has that id.
APIRET ParseDlgTemplate(std::string_view text, uint32_t templateId, DlgTemplate* out,
                        std::string* error);


// The value of a symbolic name the templates know (WS_VISIBLE, FCF_TITLEBAR, DID_OK,
// WC_BUTTON as its class number, ...), case-sensitive as in the old resource scripts.
bool DlgSymbolValue(std::string_view name, uint32_t* value);

}  // namespace dlgtemplate
