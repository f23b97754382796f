// List box: 10^5 appends and 10^5 sorted insertions sent with WinSendMsg, from the thread
// that owns the list box and from another thread (the path a script's calls take to the
// layer's user-interface thread), beside the floor: plain C++ containers holding the same
// texts in the same order (a vector for appends, a multiset with the same ordering for
// sorted insertion). Then sorted insertion at 10^3 to 10^6 items: the list box's item store
// alone and through WinSendMsg, beside the multiset, with the growth from one size to the
// next (n log n would be about 12 times from 10^5 to 10^6).
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os2ctl.h"
#include "os2win.h"
#include "pmwin/controls/items.h"

namespace {

constexpr int kItems = 100000;

// The list box's order, written out plainly for the floor: a to z read as A to Z, then bytes.
int Compare(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<std::string> Texts(int count = kItems) {
  std::mt19937 rng(12345);
  std::vector<std::string> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    std::string s(10, ' ');
    for (char& c : s) c = "abcdefghijKLMNOPQRST0123456789"[rng() % 30];
    out.push_back(s);
  }
  return out;
}

// Fills a fresh list box of `hwnd`'s kind with every text, as LIT_END or sorted.
double Fill(HWND lb, const std::vector<std::string>& texts, LONG where) {
  WinSendMsg(lb, LM_DELETEALL, 0, 0);
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& s : texts)
    WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(where), MPFROMP(s.c_str()));
  double t = Seconds(t0);
  if (LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0)) != kItems) std::printf("count wrong!\n");
  return t;
}

HWND MakeListBox() {
  HWND owner = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "bench", 0, 0, 0, 200, 200, 0, HWND_TOP,
                               1, nullptr, nullptr);
  return WinCreateWindow(owner, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 180, 180, owner, HWND_TOP, 101,
                         nullptr, nullptr);
}

struct Row {
  const char* name;
  double floor, same, other;
};

// Sorted insertion of n texts, best of `rounds`: the floor (a multiset), the item store
// itself, and WinSendMsg to a list box on this thread.
void SortedBySize() {
  auto less = [](const std::string& a, const std::string& b) { return Compare(a, b) < 0; };
  std::printf("\nsorted insertion by size; ns per item; ratios to the floor; growth = time / time "
              "at the size before\n");
  std::printf("%9s %8s %8s %8s %11s %11s %8s %8s %8s\n", "items", "floor", "store", "msgs",
              "store/floor", "msgs/floor", "floor x", "store x", "msgs x");
  double last[3] = {0, 0, 0};
  HMQ hmq = WinThreadQueueSetup();
  HWND lb = MakeListBox();
  for (int n : {1000, 10000, 100000, 1000000}) {
    std::vector<std::string> texts = Texts(n);
    int rounds = n >= 1000000 ? 2 : 3;
    double t[3] = {1e9, 1e9, 1e9};
    for (int r = 0; r < rounds; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      {
        std::multiset<std::string, decltype(less)> m(less);
        for (const std::string& s : texts) m.insert(s);
        t[0] = std::min(t[0], Seconds(t0));
      }
      t0 = std::chrono::steady_clock::now();
      {
        pmwin::controls::LbItems items;
        for (const std::string& s : texts) items.insertSorted(s, false);
        t[1] = std::min(t[1], Seconds(t0));
      }
      WinSendMsg(lb, LM_DELETEALL, 0, 0);
      t0 = std::chrono::steady_clock::now();
      for (const std::string& s : texts)
        WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(LIT_SORTASCENDING), MPFROMP(s.c_str()));
      t[2] = std::min(t[2], Seconds(t0));
      WinSendMsg(lb, LM_DELETEALL, 0, 0);
    }
    std::printf("%9d %8.0f %8.0f %8.0f %11.2f %11.2f", n, t[0] * 1e9 / n, t[1] * 1e9 / n,
                t[2] * 1e9 / n, t[1] / t[0], t[2] / t[0]);
    if (last[0] > 0)
      std::printf(" %8.1f %8.1f %8.1f\n", t[0] / last[0], t[1] / last[1], t[2] / last[2]);
    else
      std::printf(" %8s %8s %8s\n", "-", "-", "-");
    for (int i = 0; i < 3; ++i) last[i] = t[i];
  }
  WinDestroyWindow(WinQueryWindow(lb, QW_PARENT));
  WinDestroyMsgQueue(hmq);
}

}  // namespace

int main() {
  std::vector<std::string> texts = Texts();

  // The floor.
  double floorAppend, floorSorted;
  {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> v;
    for (const std::string& s : texts) v.push_back(s);
    floorAppend = Seconds(t0);
    auto less = [](const std::string& a, const std::string& b) {
      return Compare(a, b) < 0;
    };
    t0 = std::chrono::steady_clock::now();
    std::multiset<std::string, decltype(less)> m(less);
    for (const std::string& s : texts) m.insert(s);
    floorSorted = Seconds(t0);
  }

  // The same thread: the owner sends to its own list box.
  double sameAppend, sameSorted;
  {
    HMQ hmq = WinThreadQueueSetup();
    HWND lb = MakeListBox();
    sameAppend = Fill(lb, texts, LIT_END);
    sameSorted = Fill(lb, texts, LIT_SORTASCENDING);
    WinDestroyWindow(WinQueryWindow(lb, QW_PARENT));
    WinDestroyMsgQueue(hmq);
  }

  // Another thread: a user-interface thread owns the list box and runs its loop; this
  // thread (without a queue, like a script's) sends.
  double otherAppend, otherSorted;
  {
    HWND lb = 0;
    std::mutex m;
    std::condition_variable cv;
    std::thread ui([&] {
      HAB hab = WinInitialize(0);
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      HWND made = MakeListBox();
      {
        std::lock_guard<std::mutex> lock(m);
        lb = made;
      }
      cv.notify_all();
      QMSG q;
      while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
      WinDestroyWindow(WinQueryWindow(made, QW_PARENT));
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return lb != 0; });
    }
    otherAppend = Fill(lb, texts, LIT_END);
    otherSorted = Fill(lb, texts, LIT_SORTASCENDING);
    WinPostMsg(lb, WM_QUIT, 0, 0);
    ui.join();
  }

  Row rows[] = {{"append (LIT_END)", floorAppend, sameAppend, otherAppend},
                {"sorted (LIT_SORTASCENDING)", floorSorted, sameSorted, otherSorted}};
  std::printf("list box, %d items; ns per item; ratios to the floor\n", kItems);
  std::printf("%-28s %10s %10s %10s %12s %12s\n", "", "floor", "same thr.", "other thr.",
              "same/floor", "other/floor");
  for (const Row& r : rows)
    std::printf("%-28s %10.0f %10.0f %10.0f %12.2f %12.2f\n", r.name, r.floor * 1e9 / kItems,
                r.same * 1e9 / kItems, r.other * 1e9 / kItems, r.same / r.floor,
                r.other / r.floor);
  SortedBySize();
  return 0;
}
