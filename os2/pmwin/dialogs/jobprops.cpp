// The job-properties dialog a printer queue shows (DevPostDeviceModes), built from the
// layer's own controls. The call belongs to the printer's device functions, but a dialog is
// windows, so it is answered here, at the top, where the queue's options (the spooler, below)
// and the dialogs are both in reach; nothing below has to call up.
//
// One row per option the queue offers: its name and a read-only spin button with its choices
// (copies: a number from 1 to 999), named as a person reads them (CUPS gives orientations as
// numbers). OK, Cancel and Escape close it; what the user picked is not kept.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "os2ctl.h"
#include "os2dev.h"
#include "os2win.h"
#include "pmwin/controls/common.h"
#include "pmwin/dialogs/dialog.h"
#include "pmwin/display.h"
#include "pmwin/dialogs/jobprops.h"
#include "pmwin/wintree.h"

namespace pmwin::dialogs {
namespace {

constexpr uint32_t kFirstRow = 200;  // control ids: label kFirstRow + 2i, spin button + 1
constexpr int32_t kTitleRoom = 16;   // the frame's title bar takes the top of the dialog

// The labels a person reads for the options CUPS names; an option without one shows its own name
// rather than nothing.
std::string Label(const std::string& option) {
  if (option == "media") return "Paper";
  if (option == "sides") return "Sides";
  if (option == "orientation-requested") return "Orientation";
  if (option == "copies") return "Copies";
  return option;
}

// A choice as the dialog shows it: CUPS's orientations are enumeration numbers.
std::string ChoiceName(const std::string& option, const std::string& choice) {
  if (option == "orientation-requested") {
    if (choice == "3") return "portrait";
    if (choice == "4") return "landscape";
    if (choice == "5") return "reverse landscape";
    if (choice == "6") return "reverse portrait";
  }
  return choice;
}

// Lives on the stack of the call that makes the dialog and is read only in WM_INITDLG, which runs
// within that call; the spin buttons copy their texts, so nothing of it is needed after.
struct DialogData {
  const std::vector<pmspl::Option>* options;
  std::vector<std::vector<std::string>> names;     // the choices as shown
  std::vector<std::vector<const char*>> arrays;  // the spin buttons copy their texts
};

MRESULT EXPENTRY JobPropertiesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    auto* data = static_cast<DialogData*>(mp2);
    const auto& options = *data->options;
    data->arrays.resize(options.size());
    data->names.resize(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
      const pmspl::Option& o = options[i];
      HWND spin = WinWindowFromID(hwnd, kFirstRow + 2 * ULONG(i) + 1);
      if (o.choices.empty()) {
        WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(999), MPFROMLONG(1));
        long v = std::strtol(o.value.c_str(), nullptr, 10);
        WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(v >= 1 && v <= 999 ? v : 1), 0);
        continue;
      }
      auto& texts = data->arrays[i];
      auto& names = data->names[i];
      ULONG current = 0;
      for (const std::string& c : o.choices) {
        if (c == o.value) current = ULONG(names.size());
        names.push_back(ChoiceName(o.name, c));
      }
      for (const std::string& n : names) texts.push_back(n.c_str());
      WinSendMsg(spin, SPBM_SETARRAY, MPFROMP(texts.data()), MPFROMLONG(texts.size()));
      WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(current), 0);
    }
    return 0;
  }
  if (msg == WM_CHAR) {
    // The controls pass on the keys they do not use: Escape cancels, as in any dialog.
    controls::Key k = controls::KeyOf(mp1, mp2);
    if (!k.up() && k.virt(VK_ESC)) {
      WinDismissDlg(hwnd, DID_CANCEL);
      return MRFROMLONG(TRUE);
    }
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

dlgtemplate::DlgControl Control(const char* cls, const std::string& text, uint32_t id, int32_t x,
                        int32_t y, int32_t cx, int32_t cy, uint32_t style) {
  dlgtemplate::DlgControl c;
  c.cls = cls;
  c.text = text;
  c.id = id;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.style = style | WS_VISIBLE;
  return c;
}

// A thread without a message queue (a script's) gets one for the dialog's time and loses it after,
// so the call leaves the thread as it found it.
LONG ShowJobProperties(PCSZ queue, const std::vector<pmspl::Option>& options) {
  // Without a display nobody could answer the dialog: the call returns at once.
  if (std::string(Driver().Name()) == "headless") return DPDM_NONE;
  HMQ made = 0;
  if (!CurrentQueue() || !CurrentQueue()->msgQueue) made = WinCreateMsgQueue(WinInitialize(0), 0);
  std::string error;
  HWND dlg = CreateJobPropertiesDialog(queue, options, &error);
  LONG answer = DPDM_NONE;
  if (dlg) {
    answer = WinProcessDlg(dlg) == DID_OK ? DPDM_CHANGED : DPDM_NONE;
    WinDestroyWindow(dlg);
  }
  if (made) WinDestroyMsgQueue(made);
  return answer;
}

}  // namespace

HWND CreateJobPropertiesDialog(PCSZ queue, const std::vector<pmspl::Option>& options,
                               std::string* error) {
  dlgtemplate::DlgTemplate t;
  t.title = std::string("Job properties: ") + (queue ? queue : "");
  t.id = kJobPropertiesDialog;
  int32_t rows = int32_t(options.size());
  t.cx = 200;
  t.cy = 36 + 18 * rows + kTitleRoom;
  t.x = 40;
  t.y = 40;
  t.style = WS_VISIBLE;
  uint32_t flags = 0;
  dlgtemplate::DlgSymbolValue("FCF_TITLEBAR", &flags);
  t.frameFlags = flags;
  for (int32_t i = 0; i < rows; ++i) {
    int32_t y = t.cy - kTitleRoom - 18 * (i + 1) - 4;
    uint32_t id = kFirstRow + 2 * uint32_t(i);
    t.controls.push_back(Control(WC_STATIC, Label(options[size_t(i)].name), id, 8, y, 70, 10,
                                 SS_TEXT));
    t.controls.push_back(Control(WC_SPINBUTTON, "", id + 1, 84, y, 108, 12,
                                 SPBS_READONLY | WS_TABSTOP |
                                     (options[size_t(i)].choices.empty() ? SPBS_NUMERICONLY : 0)));
  }
  t.controls.push_back(Control(WC_BUTTON, "OK", DID_OK, 84, 6, 50, 14,
                               BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP));
  t.controls.push_back(Control(WC_BUTTON, "Cancel", DID_CANCEL, 142, 6, 50, 14,
                               BS_PUSHBUTTON | WS_TABSTOP));
  DialogData data{&options, {}};
  return CreateDialogFromTemplate(HWND_DESKTOP, 0, JobPropertiesProc, t, &data, error);
}

}  // namespace pmwin::dialogs

LONG DevPostDeviceModes(HAB, PDRIVDATA, PCSZ pszDriverName, PCSZ, PCSZ pszName, ULONG flOptions) {
  return base::GuardedOr<LONG>(DPDM_NONE, [&]() -> LONG {
    if (flOptions != DPDM_POSTJOBPROP || !pszName) return DPDM_NONE;
    return pmwin::dialogs::ShowJobProperties(
        pszName, pmspl::QueueOptions(pszDriverName ? pszDriverName : "", pszName));
  });
}
