// The floor of the script's list box benchmark (listbox.sh): the same messages a script's
// calls send, sent by plain C++ from a thread without a queue to a dialog's list box on the
// layer's user-interface thread. Prints "name seconds" lines, best of three.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os2ctl.h"
#include "os2win.h"
#include "tv/uithread.h"

namespace {

constexpr int kItems = 100000;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("run through bench/listbox.sh, which compares it with the script\n");
    return 0;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  HWND dlg = pmwin::ui::OpenDialogText(text.str(), 0, &error);
  if (!dlg) {
    std::printf("cannot open the dialog: %s\n", error.c_str());
    return 1;
  }
  HWND lb = WinWindowFromID(dlg, 101);
  std::vector<std::string> words;
  for (int i = 1; i <= kItems; ++i) words.push_back("item" + std::to_string((i * 7919LL) % 100003));
  double append = 1e9, sorted = 1e9, fromstem = 1e9, tostem = 1e9;
  for (int round = 0; round < 3; ++round) {
    WinSendMsg(lb, LM_DELETEALL, 0, 0);
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& w : words) WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(uint32_t(LIT_END)), MPFROMP(w.c_str()));
    append = std::min(append, Seconds(t0));
    WinSendMsg(lb, LM_DELETEALL, 0, 0);
    t0 = std::chrono::steady_clock::now();
    for (const std::string& w : words)
      WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(uint32_t(LIT_SORTASCENDING)), MPFROMP(w.c_str()));
    sorted = std::min(sorted, Seconds(t0));
    WinSendMsg(lb, LM_DELETEALL, 0, 0);
    t0 = std::chrono::steady_clock::now();
    for (const std::string& w : words) WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(uint32_t(LIT_END)), MPFROMP(w.c_str()));
    fromstem = std::min(fromstem, Seconds(t0));
    // Reading back: the length, then the text, of every item into texts of our own.
    t0 = std::chrono::steady_clock::now();
    LONG n = LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0));
    std::vector<std::string> back(size_t(n > 0 ? n : 0));
    for (LONG i = 0; i < n; ++i) {
      LONG len = LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPFROMLONG(uint32_t(i)), 0));
      back[size_t(i)].assign(size_t(len) + 1, '\0');
      LBITEMTEXT rec{back[size_t(i)].data(), ULONG(len) + 1};
      WinSendMsg(lb, LM_QUERYITEMTEXT, MPFROMLONG(uint32_t(i)), MPFROMP(&rec));
    }
    tostem = std::min(tostem, Seconds(t0));
  }
  std::printf("append %.4f\nsorted %.4f\nfromstem %.4f\ntostem %.4f\n", append, sorted, fromstem, tostem);
  pmwin::ui::CloseDialog(dlg);
  return 0;
}
