// The job-properties dialog of a print queue: one row per option with its choices, the
// current value shown, OK and Cancel; without a display DevPostDeviceModes answers at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "os2ctl.h"
#include "os2dev.h"
#include "os2win.h"
#include "pmwin/dialogs/jobprops.h"

namespace {

std::string Text(HWND hwnd) {
  char buf[128] = "";
  WinQueryWindowText(hwnd, sizeof buf, buf);
  return buf;
}

std::string SpinText(HWND spin) {
  char buf[64] = "";
  WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(buf), MPFROMLONG(sizeof buf));
  return buf;
}

TEST(JobProperties, RowsShowEachOptionWithItsValue) {
  HMQ hmq = WinThreadQueueSetup();
  ASSERT_NE(hmq, 0u);
  std::vector<pmspl::Option> options = {
      {"media", "Letter", {"A4", "Letter", "Legal"}},
      {"orientation-requested", "landscape", {"portrait", "landscape"}},
      {"copies", "3", {}},
      {"copies", "5000", {}},  // beyond what the dialog offers: it shows 1
  };
  std::string error;
  HWND dlg = pmwin::dialogs::CreateJobPropertiesDialog("Office", options, &error);
  ASSERT_NE(dlg, 0u) << error;
  EXPECT_EQ(Text(dlg), "Job properties: Office");
  struct Row {
    const char* label;
    const char* value;
  } rows[] = {{"Paper", "Letter"}, {"Orientation", "landscape"}, {"Copies", "3"}, {"Copies", "1"}};
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(WinWindowFromID(dlg, 200 + 2 * i)), rows[i].label) << i;
    EXPECT_EQ(SpinText(WinWindowFromID(dlg, 201 + 2 * i)), rows[i].value) << i;
  }
  EXPECT_NE(WinWindowFromID(dlg, DID_OK), 0u);
  EXPECT_NE(WinWindowFromID(dlg, DID_CANCEL), 0u);
  // The dialog runs modally until a button ends it.
  WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));
  WinDestroyWindow(dlg);
  WinDestroyMsgQueue(hmq);
}

// Every row shows below the title bar, CUPS's orientation numbers read as names, and Escape
// (a key the focused spin button passes on) cancels.
TEST(JobProperties, RowsBelowTheTitleNamedValuesEscapeCancels) {
  HMQ hmq = WinThreadQueueSetup();
  ASSERT_NE(hmq, 0u);
  std::vector<pmspl::Option> options = {
      {"media", "iso_a4_210x297mm", {"iso_a4_210x297mm", "na_letter_8.5x11in"}},
      {"orientation-requested", "4", {"3", "4", "5", "6"}},
  };
  std::string error;
  HWND dlg = pmwin::dialogs::CreateJobPropertiesDialog("Office", options, &error);
  ASSERT_NE(dlg, 0u) << error;
  EXPECT_EQ(SpinText(WinWindowFromID(dlg, 203)), "landscape");
  SWP title{}, row{};
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg, FID_TITLEBAR), &title));
  for (ULONG id : {200u, 201u}) {
    ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dlg, id), &row)) << id;
    EXPECT_LE(row.y + row.cy, title.y) << id;  // the first row lies wholly below the title
  }
  HWND spin = WinWindowFromID(dlg, 201);
  WinPostMsg(spin, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_ESC));
  EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));
  WinDestroyWindow(dlg);
  WinDestroyMsgQueue(hmq);
}

TEST(JobProperties, WithoutADisplayTheCallReturnsAtOnce) {
  DRIVDATA drv{};
  EXPECT_EQ(DevPostDeviceModes(0, &drv, "TVPDF", "PDF file", "PDF", DPDM_POSTJOBPROP),
            LONG(DPDM_NONE));
}

}  // namespace
