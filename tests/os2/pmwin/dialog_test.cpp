// The dialog manager: dialogs from parsed templates, the modal loop, and the user-interface
// thread's dialogs with their event queues.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "os2ctl.h"
#include "os2thread.h"
#include "os2win.h"
#include "pmwin/dialogs/dialog.h"
#include "tv/uithread.h"

namespace {

// Fills the record by hand instead of parsing a text, so a failure in the tests that use it points
// at the dialog manager and not at the parser. The line numbers matter: the controls carry 3, 4
// and 5, and the error for a control that cannot be made quotes the one it failed on.
dlgtemplate::DlgTemplate SmallTemplate() {
  dlgtemplate::DlgTemplate t;
  t.templateId = 300;
  t.title = "Pick";
  t.id = 300;
  t.x = 10;
  t.y = 20;
  t.cx = 150;
  t.cy = 100;
  t.style = FS_DLGBORDER;
  t.frameFlags = FCF_TITLEBAR | FCF_SYSMENU;
  t.line = 1;
  auto control = [](const char* cls, const char* text, uint32_t id, int32_t x, int32_t y,
                    uint32_t style, uint32_t line) {
    dlgtemplate::DlgControl c;
    c.cls = cls;
    c.text = text;
    c.id = id;
    c.x = x;
    c.y = y;
    c.cx = 40;
    c.cy = 12;
    // Each control is made visible here, while the dialog's own style is only FS_DLGBORDER, so the
    // frame itself starts hidden.
    c.style = style | WS_VISIBLE;
    c.line = line;
    return c;
  };
  t.controls = {
      control(WC_STATIC, "Name:", 0xFFFF, 5, 70, SS_TEXT, 3),
      control(WC_LISTBOX, "", 101, 5, 20, WS_TABSTOP, 4),
      control(WC_BUTTON, "OK", DID_OK, 100, 5, BS_PUSHBUTTON | WS_TABSTOP, 5),
  };
  return t;
}

// The buffer has one byte more than the text because the query writes a terminating zero, and the
// resize cuts that byte off again. For "Pick" that is a length of 4, a buffer of 5 and a string of
// 4.
std::string Text(HWND hwnd) {
  LONG n = WinQueryWindowTextLength(hwnd);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  WinQueryWindowText(hwnd, n + 1, s.data());
  s.resize(static_cast<size_t>(n));
  return s;
}

// A dialog procedure has no way to answer the test directly, so what WM_INITDLG brought is left in
// these two globals.
PVOID g_initParams = nullptr;
HWND g_initFocus = 0;

// Answering FALSE to WM_INITDLG says that the procedure did not set the focus itself, so the
// dialog manager gives it to the window named in mp1. With TRUE the focus check in the test would
// not hold. The other messages go to WinDefDlgProc, whose handling of WM_COMMAND and WM_CLOSE is
// what dismisses the dialog.
MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    g_initFocus = HWNDFROMMP(mp1);
    g_initParams = PVOIDFROMMP(mp2);
    return MRFROMLONG(FALSE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Dialogs : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, ahead of the first window it makes.
  void SetUp() override { WinThreadQueueSetup(); }
};

TEST_F(Dialogs, WindowsFromAParsedTemplate) {
  std::string error;
  int params = 0;
  // A window apart from the desktop, so that the checks below can tell the dialog's owner from its
  // parent.
  HWND owner = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0,
                               nullptr, nullptr);
  HWND dlg = pmwin::dialogs::CreateDialogFromTemplate(HWND_DESKTOP, owner, RecordingDlgProc,
                                                      SmallTemplate(), &params, &error);
  ASSERT_NE(dlg, 0u) << error;
  char cls[16];
  WinQueryClassName(dlg, sizeof cls, cls);
  EXPECT_STREQ(cls, WC_FRAME);
  EXPECT_EQ(Text(dlg), "Pick");
  EXPECT_EQ(WinQueryWindowUShort(dlg, QWS_ID), 300);
  EXPECT_EQ(WinQueryWindow(dlg, QW_PARENT), HWND_DESKTOP);
  EXPECT_EQ(WinQueryWindow(dlg, QW_OWNER), owner);
  EXPECT_FALSE(WinIsWindowVisible(dlg));  // the template did not ask for WS_VISIBLE
  SWP swp;
  WinQueryWindowPos(dlg, &swp);
  // Templates measure in dialog units and windows in pels, so positions and sizes alike are
  // multiplied by kDialogUnit.
  EXPECT_EQ(swp.x, 10 * pmwin::dialogs::kDialogUnit);
  EXPECT_EQ(swp.cy, 100 * pmwin::dialogs::kDialogUnit);

  // Looked up by id, so the order here need not follow the template's.
  struct {
    ULONG id;
    const char* cls;
    const char* text;
    LONG x, y;
  } const want[] = {
      {101, WC_LISTBOX, "", 5, 20},
      {DID_OK, WC_BUTTON, "OK", 100, 5},
      {0xFFFF, WC_STATIC, "Name:", 5, 70},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.id);
    HWND h = WinWindowFromID(dlg, w.id);
    ASSERT_NE(h, 0u);
    WinQueryClassName(h, sizeof cls, cls);
    EXPECT_STREQ(cls, w.cls);
    EXPECT_EQ(Text(h), w.text);
    // Owned by the dialog, which is how a control's notifications reach the dialog procedure.
    EXPECT_EQ(WinQueryWindow(h, QW_OWNER), dlg);
    WinQueryWindowPos(h, &swp);
    EXPECT_EQ(swp.x, w.x * pmwin::dialogs::kDialogUnit);
    EXPECT_EQ(swp.y, w.y * pmwin::dialogs::kDialogUnit);
  }
  // WM_INITDLG had the parameters and the first tab stop, which took the focus.
  EXPECT_EQ(g_initParams, &params);
  // The static text comes first in the template but lacks WS_TABSTOP, so the list box is the first
  // stop.
  EXPECT_EQ(g_initFocus, WinWindowFromID(dlg, 101));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), g_initFocus);

  // The modal loop runs until a command dismisses the dialog, and answers the command.
  WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
  // The command was posted beforehand because WinProcessDlg does not return until the dialog is
  // dismissed. Dismissing hides the window without destroying it, which is why the same handle can
  // run a second loop below.
  EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_OK));
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  EXPECT_TRUE(WinIsWindow(0, dlg));
  // Closing a dialog answers DID_CANCEL.
  WinPostMsg(dlg, WM_CLOSE, 0, 0);
  // The second run has to give its own answer and not the DID_OK left from the first.
  EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_CANCEL));
  WinDestroyWindow(dlg);
  // A handle that is no longer a window is answered at once, without entering a loop that nothing
  // could end.
  EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_ERROR));
  WinDestroyWindow(owner);
}

TEST_F(Dialogs, AControlThatCannotBeMadeNamesItsLine) {
  dlgtemplate::DlgTemplate t = SmallTemplate();
  // The middle control is the one that fails, so the static text before it already exists and has
  // to be removed along with the frame.
  t.controls[1].cls = "NoSuchClass";
  std::string error;
  EXPECT_EQ(pmwin::dialogs::CreateDialogFromTemplate(0, 0, nullptr, t, nullptr, &error), 0u);
  EXPECT_EQ(error, "line 4: a control of class NoSuchClass cannot be made");
  // Nothing of the half-made dialog is left.
  EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), 0u);
}

TEST_F(Dialogs, MissingTemplatesAnswerNoWindow) {
  // No resource has the id 4242. WinLoadDlg reports this as a null window with the reason in the
  // last error, and WinDlgBox, which answers a command id, as DID_ERROR.
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, 4242, nullptr), 0u);
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_RESOURCE_NOT_FOUND));
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, nullptr, 0, 4242, nullptr),
            static_cast<ULONG>(DID_ERROR));
}

// WS_VISIBLE makes the dialog open shown, and the size of 200 by 120 is what the picture test
// measures. The id 500 can be asked for by number, or 0 can be given instead.
const char kTemplate[] =
    "DLGTEMPLATE 500\n"
    "BEGIN\n"
    "  DIALOG \"Fruit\", 500, 10, 10, 200, 120, WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU\n"
    "  BEGIN\n"
    "    LISTBOX 101, 5, 30, 90, 80\n"
    "    PUSHBUTTON \"Add\", 102, 120, 10, 40, 14\n"
    "  END\n"
    "END\n";

// A plain TEST and not one of the fixture, whose SetUp would give this thread a queue.
TEST(UiThread, DialogsForProgramsWithoutALoop) {
  // This thread has no queue, as a script's main thread.
  std::string error;
  HWND dlg = pmwin::ui::OpenDialogText(kTemplate, 0, &error);
  ASSERT_NE(dlg, 0u) << error;
  EXPECT_TRUE(WinIsWindowVisible(dlg));
  EXPECT_EQ(WinQueryWindow(dlg, QW_OWNER), 0u);
  EXPECT_EQ(WinQueryAccelTable(0, dlg), 0u);
  HWND list = WinWindowFromID(dlg, 101);
  ASSERT_NE(list, 0u);
  // The dialog's controls answer sends from here; they live on the other thread.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP("pear"))),
            0);
  // The insertion answered index 0, and the count confirms that the item arrived in the other
  // thread's list box.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)), 1);

  pmwin::ui::Event ev;
  // A wait of 0 looks once and comes back, here with nothing queued yet.
  EXPECT_EQ(pmwin::ui::NextEvent(dlg, 0, &ev), pmwin::ui::Wait::Timeout);
  // What the user does is kept in order until read, and nothing dismisses the dialog.
  WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(102), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
  WinPostMsg(dlg, WM_CONTROL, MPFROM2SHORT(101, LN_SELECT), MPFROMHWND(list));
  WinPostMsg(dlg, WM_CLOSE, 0, 0);
  // A command is written with its id, a control's notification with the id and the code (LN_SELECT
  // is 1), and a close with nothing more.
  const char* want[] = {"COMMAND 102", "CONTROL 101 1", "CLOSE"};
  for (const char* w : want) {
    // The wait is unlimited because the posts are handled on the other thread and may not have
    // become events yet.
    ASSERT_EQ(pmwin::ui::NextEvent(dlg, -1, &ev), pmwin::ui::Wait::Event);
    EXPECT_EQ(ev.Text(), w);
  }
  // CLOSE was only reported: the dialog stays until the program calls CloseDialog.
  EXPECT_TRUE(WinIsWindow(0, dlg));
  // A waiter is released when the dialog goes.
  std::thread closer([dlg] { EXPECT_TRUE(pmwin::ui::CloseDialog(dlg)); });
  // The closer may run before this wait begins or during it, so the check asks only that no event
  // is answered. After the join the dialog is surely gone, and the answer must be exactly Gone.
  EXPECT_NE(pmwin::ui::NextEvent(dlg, -1, &ev), pmwin::ui::Wait::Event);
  closer.join();
  EXPECT_FALSE(WinIsWindow(0, dlg));
  EXPECT_EQ(pmwin::ui::NextEvent(dlg, 0, &ev), pmwin::ui::Wait::Gone);
  EXPECT_FALSE(pmwin::ui::CloseDialog(dlg));

  EXPECT_EQ(pmwin::ui::OpenDialogText("DLGTEMPLATE 1\nBEGIN\n  DIALOG \"x\", 1, 0, 0,\n", 0,
                                      &error),
            0u);
  // Finding "line " at position 0 means that the message starts with it; the rest of the wording
  // is left open.
  EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  // The text is sound but holds no template 77.
  EXPECT_EQ(pmwin::ui::OpenDialogText(kTemplate, 77, &error), 0u);
  EXPECT_FALSE(error.empty());
}

// -1 stands for no answer yet. It is atomic because the waiting thread writes it while the test's
// thread polls it.
std::atomic<int> g_waitAnswer{-1};
HWND g_waitDialog = 0;

// Reads g_waitDialog without a lock, which works because the test sets it before it creates the
// thread.
void WaitForEver(ULONG) {
  pmwin::ui::Event ev;
  g_waitAnswer = static_cast<int>(pmwin::ui::NextEvent(g_waitDialog, -1, &ev));
}

TEST(UiThread, AThreadBeingEndedStopsWaitingForEvents) {
  std::string error;
  g_waitDialog = pmwin::ui::OpenDialogText(kTemplate, 0, &error);
  ASSERT_NE(g_waitDialog, 0u) << error;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, WaitForEver, 0, 0, 65536), 0u);
  // The kill may come before the thread reaches NextEvent or while it waits there. Only the thread
  // itself stores the answer, so NextEvent has to return to it for the polling loop below to end.
  ASSERT_EQ(DosKillThread(tid), 0u);
  while (g_waitAnswer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(g_waitAnswer, static_cast<int>(pmwin::ui::Wait::Interrupted));
  pmwin::ui::CloseDialog(g_waitDialog);
}

TEST(UiThread, SavedPictureOfADialog) {
  std::string error;
  HWND dlg = pmwin::ui::OpenDialogText(kTemplate, 500, &error);
  ASSERT_NE(dlg, 0u) << error;
  std::string path = std::string(TV_BINARY_DIR) + "/pmwin_dialog_test.png";
  // Removes the picture of an earlier run, so that the file opened below is the one just saved.
  std::remove(path.c_str());
  ASSERT_TRUE(WinTvSaveWindowPNG(dlg, path.c_str()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // 24 bytes reach just past the height: 8 of signature, 8 of the first chunk's length and type,
  // then width and height of 4 bytes each.
  unsigned char head[24] = {};
  EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  EXPECT_EQ(head[1], 'P');
  // The PNG's size is the dialog's, in pels.
  unsigned width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  // PNG stores numbers with the most significant byte first, so the bytes 0, 0, 1, 44 would read
  // as 300.
  unsigned height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  EXPECT_EQ(width, 200u * pmwin::dialogs::kDialogUnit);
  EXPECT_EQ(height, 120u * pmwin::dialogs::kDialogUnit);
  pmwin::ui::CloseDialog(dlg);
  // The handle went with the dialog, so there is nothing left to draw.
  EXPECT_FALSE(WinTvSaveWindowPNG(dlg, path.c_str()));
}

}  // namespace
