// The dialog manager's C++ side: windows from a parsed dialog template.
//
// Template positions and sizes are dialog units; one dialog unit is kDialogUnit pels across
// and up at a scale of 1 (our factor: a quarter of an average character's width of the
// layer's default 9-point font is about two pels, and an eighth of its height the same), and
// grows with the display's scale as the font does (display.h), so a dialog keeps its look on
// a screen of any resolution. Controls are children of the dialog's frame, placed from the
// frame's lower left corner; their owner is the frame, so their notifications reach the
// dialog procedure.
#pragma once

#include <cstdint>
#include <string>

#include "os2win.h"
#include "dlgtemplate/dlgtemplate.h"

namespace pmwin::dialogs {

constexpr LONG kDialogUnit = 2;

// A coordinate in dialog units as pels at the display's scale: kDialogUnit times the scale,
// which need not be whole pels (2.5 at a scale of 1.25), rounded to the nearest pel, halves
// up. A window's size is the distance between its two edges so mapped, never its size mapped
// on its own: controls whose edges meet or line up in units meet and line up in pels, and a
// size may differ by a pel from the same size placed elsewhere. At the scales of whole halves
// (1, 1.5, 2, ...) a unit is a whole 2, 3, 4, ... pels and nothing rounds.
LONG DialogUnitsToPels(int64_t units);

// Creates the dialog on the calling thread (which needs a message queue): the frame with the
// template's title, id, style and frame flags, its controls in the order written (the first
// on top), WM_INITDLG to pfnDlgProc (WinDefDlgProc when null) with pCreateParams, the focus on
// the first enabled WS_TABSTOP control unless the procedure answered TRUE, and shown when the
// template's style has WS_VISIBLE. 0 with `error` ("line N: ...") when a window cannot be made.
HWND CreateDialogFromTemplate(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc,
                              const dlgtemplate::DlgTemplate& tmpl, PVOID pCreateParams,
                              std::string* error);

// The template `id` of a module's resources (RT_DIALOG; module 0 is the executable): the
// resource holds the text of the template file, read here. The same answers as
// DosGetResource for a module or resource that is not there, and ERROR_INVALID_DATA with
// `error` set when the stored text cannot be read.
APIRET LoadDlgTemplate(HMODULE hmod, uint32_t id, dlgtemplate::DlgTemplate* out,
                       std::string* error);

}  // namespace pmwin::dialogs
