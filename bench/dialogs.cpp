// Dialog memory: what an open dialog costs before and after it is first painted, and where
// the resident size stands after many dialogs were opened and closed. Without a display,
// as a script on a server runs them. Prints kB; the goals beside the figures.
//
// Run with the fruit dialog of the control tests (bench/run.sh passes it).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os2win.h"
#include "pmwin/dialogs/dialog.h"
#include "dlgtemplate/dlgtemplate.h"
#include "tv/uithread.h"

namespace {

long RssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Paints what waits on this thread.
void PaintAll(HAB hab) {
  QMSG q;
  while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : "tests/rexx/controls/fruit.dlg";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  dlgtemplate::DlgTemplate t;
  std::string error;
  if (!in || dlgtemplate::ParseDlgTemplate(text.str(), 0, &t, &error) != 0) {
    std::printf("cannot read the dialog %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  HMQ hmq = WinThreadQueueSetup();
  HAB hab = WinInitialize(0);
  const int kOpen = 100, kCycles = 1000;
  // One first, so what is made once (fonts, classes, tables) is not counted.
  HWND first = pmwin::dialogs::CreateDialogFromTemplate(HWND_DESKTOP, HWND_DESKTOP, nullptr, t,
                                                        nullptr, &error);
  PaintAll(hab);
  WinDestroyWindow(first);
  long start = RssKb();
  std::vector<HWND> open;
  for (int i = 0; i < kOpen; ++i)
    open.push_back(pmwin::dialogs::CreateDialogFromTemplate(HWND_DESKTOP, HWND_DESKTOP, nullptr,
                                                            t, nullptr, &error));
  long unpainted = RssKb();
  PaintAll(hab);
  long painted = RssKb();
  for (HWND h : open) WinDestroyWindow(h);
  long closed = RssKb();
  for (int i = 0; i < kCycles; ++i) {
    HWND h = pmwin::dialogs::CreateDialogFromTemplate(HWND_DESKTOP, HWND_DESKTOP, nullptr, t,
                                                      nullptr, &error);
    PaintAll(hab);
    WinDestroyWindow(h);
  }
  long cycled = RssKb();
  // The path a script's dialogs take: the layer's user-interface thread, which paints them.
  for (int i = 0; i < kOpen; ++i) open[size_t(i)] = pmwin::ui::OpenDialogText(text.str(), 0, &error);
  for (HWND h : open) pmwin::ui::CloseDialog(h);
  for (int i = 0; i < kCycles; ++i) pmwin::ui::CloseDialog(pmwin::ui::OpenDialogText(text.str(), 0, &error));
  long scripted = RssKb();
  std::printf("dialog memory (%s, no display), kB\n", path.c_str());
  std::printf("%-52s %8s %8s\n", "", "ours", "goal");
  std::printf("%-52s %8.1f %8s\n", "an open dialog, not yet painted", double(unpainted - start) / kOpen,
              "< 100");
  std::printf("%-52s %8.1f %8s\n", "an open dialog, painted", double(painted - start) / kOpen, "-");
  std::printf("%-52s %8ld %8s\n", "resident at the start", start, "-");
  std::printf("%-52s %8ld %8s\n", "after closing the 100", closed, "-");
  std::printf("%-52s %8ld %8.0f\n", "after 1,000 more opened, painted and closed", cycled,
              start * 1.1);
  std::printf("%-52s %8ld %8.0f\n", "after 1,100 more on the user-interface thread", scripted,
              start * 1.1);
  std::printf("%-52s %8.2f %8s\n", "end / start", double(scripted) / start, "< 1.10");
  WinDestroyMsgQueue(hmq);
  return 0;
}
