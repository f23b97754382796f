// The user-interface thread and the dialogs it keeps for programs without a message loop.
// A script's thread runs no message loop, and a REXX program cannot be a window procedure, so the
// dialogs of scripts live on one thread of the layer's own that does nothing else: it makes them,
// runs their procedures and queues what happens in them as events, which the script's thread takes
// when it asks (NextEvent). Every call on a dialog from a script's thread is run on that thread
// (Run), so the dialogs' windows are only ever touched where they belong.
#include "tv/uithread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "doscalls/interrupt.h"
#include "os2ctl.h"
#include "pmwin/dialogs/dialog.h"
#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin::ui {
namespace {

constexpr const char* kRunnerClass = "TvUiRunner";

// Each dialog's events wait in a queue of their own, not on the thread's message queue, so a script
// that reads one dialog never takes another dialog's events, and a script that does not read at all
// holds up nothing but its own dialog.
struct EventQueue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Event> events;
  bool gone = false;
  // Its display has gone: a CLOSE is queued, and once it is read the dialog is destroyed.
  bool lost = false;
};

struct State {
  std::once_flag started;
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  HWND runner = 0;
  HMQ hmq = 0;
  std::mutex dialogsLock;
  std::map<HWND, std::shared_ptr<EventQueue>> dialogs;
};

State& S() {
  static State* s = new State;  // never destroyed: the thread outlives static destruction
  return *s;
}

std::shared_ptr<EventQueue> QueueOf(HWND hwnd) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.dialogsLock);
  auto it = s.dialogs.find(hwnd);
  return it == s.dialogs.end() ? nullptr : it->second;
}

void Push(HWND hwnd, Event ev) {
  auto q = QueueOf(hwnd);
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->m);
  q->events.push_back(ev);
  q->cv.notify_all();
}

// A control's note that it gained or lost the focus. The focus moves as much because windows
// open, close and are activated (a new dialog takes it from the others, the window manager
// hands it back and forth) as because of the user, so these notes say nothing of what the
// user did and are not reported.
bool IsFocusNote(HWND dlg, ULONG id, ULONG code) {
  char cls[16] = "";
  if (WinQueryClassName(WinWindowFromID(dlg, id), LONG(sizeof cls), cls) <= 0) return false;
  std::string_view c(cls);
  if (c == WC_LISTBOX) return code == LN_SETFOCUS || code == LN_KILLFOCUS;
  if (c == WC_ENTRYFIELD) return code == EN_SETFOCUS || code == EN_KILLFOCUS;
  if (c == WC_SPINBUTTON) return code == SPBN_SETFOCUS || code == SPBN_KILLFOCUS;
  return false;
}

// What a dialog of a script does: it reports, and leaves the decisions to the script.
MRESULT CompanionDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND:
      Push(hwnd, Event{Event::Command, SHORT1FROMMP(mp1), 0});
      return nullptr;
    case WM_CONTROL:
      if (!IsFocusNote(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)))
        Push(hwnd, Event{Event::Control, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
      return nullptr;
    case WM_CLOSE:
      Push(hwnd, Event{Event::Close, 0, 0});
      return nullptr;
    case WM_DESTROY: {
      if (auto q = QueueOf(hwnd)) {
        std::lock_guard<std::mutex> lock(q->m);
        q->gone = true;
        q->cv.notify_all();
      }
      {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.dialogsLock);
        s.dialogs.erase(hwnd);
      }
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// An object window of the thread, only so that RunOnWindowThread has a window of the thread to send
// its requests to.
MRESULT RunnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Started on first use, never ended: dialogs may be opened by any thread of the process until it
// exits, and a detached thread costs nothing while it waits.
void ThreadMain() {
  State& s = S();
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, kRunnerClass, RunnerProc, 0, 0);
  HWND runner = WinCreateWindow(HWND_OBJECT, kRunnerClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0,
                                nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.runner = runner;
    s.hmq = hmq;
    s.ready = true;
  }
  s.cv.notify_all();
  QMSG m;
  for (;;) {
    // WM_QUIT does not end this loop: the thread serves the process to its end.
    if (WinGetMsg(hab, &m, 0, 0, 0) || m.msg != WM_QUIT) WinDispatchMsg(hab, &m);
  }
}

// The display has gone: every dialog that was shown on it is told CLOSE, once.
void OnDisplayLost() {
  State& s = S();
  std::vector<std::pair<HWND, std::shared_ptr<EventQueue>>> all;
  {
    std::lock_guard<std::mutex> lock(s.dialogsLock);
    all.assign(s.dialogs.begin(), s.dialogs.end());
  }
  for (auto& [hwnd, q] : all) {
    if (!DisplayLostFor(hwnd)) continue;
    std::lock_guard<std::mutex> lock(q->m);
    if (q->lost) continue;
    q->lost = true;
    q->events.push_back(Event{Event::Close, 0, 0});
    q->cv.notify_all();
  }
}

HWND Runner() {
  State& s = S();
  std::call_once(s.started, [&s] {
    AddDisplayLostListener(&OnDisplayLost);
    doscalls::StartHelperThread(ThreadMain).detach();  // a Ctrl-C is for a thread that runs the script
    std::unique_lock<std::mutex> lock(s.m);
    s.cv.wait(lock, [&s] { return s.ready; });
  });
  return s.runner;
}

// A dialog is always shown (a script has no other call to show it), and its subclass replaces the
// default dismissal: a script's dialog stays until the script closes it, whatever button was
// pressed.
HWND Open(const dlgtemplate::DlgTemplate& t, std::string* error) {
  HWND hwnd = 0;
  std::string err;
  Run([&] {
    // The event queue must exist before the dialog's first notification.
    dlgtemplate::DlgTemplate shown = t;
    shown.style |= WS_VISIBLE;
    hwnd = dialogs::CreateDialogFromTemplate(HWND_DESKTOP, 0, WinDefDlgProc, shown, nullptr, &err);
    if (!hwnd) return;
    {
      State& s = S();
      std::lock_guard<std::mutex> lock(s.dialogsLock);
      s.dialogs[hwnd] = std::make_shared<EventQueue>();
    }
    WinSubclassWindow(hwnd, CompanionDlgProc);
    WinSetAccelTable(0, 0, hwnd);
  });
  if (!hwnd && error) *error = err;
  return hwnd;
}

}  // namespace

std::string Event::Text() const {
  switch (kind) {
    case Command: return "COMMAND " + std::to_string(id);
    case Control: return "CONTROL " + std::to_string(id) + " " + std::to_string(code);
    case Close: return "CLOSE";
  }
  return "";
}

// On the user-interface thread itself (a dialog procedure calling in) fn runs at once: sending to
// one's own thread would wait for itself.
void Run(const std::function<void()>& fn) {
  HWND runner = Runner();
  auto q = CurrentQueue();
  State& s = S();
  if (q && q->hmq == s.hmq) {
    fn();
    return;
  }
  RunOnWindowThread(runner, fn);
}

HMQ Queue() {
  Runner();
  return S().hmq;
}

HWND OpenDialogText(std::string_view text, ULONG id, std::string* error) {
  dlgtemplate::DlgTemplate t;
  std::string err;
  if (dlgtemplate::ParseDlgTemplate(text, id, &t, &err) != 0) {
    if (error) *error = err.empty() ? "no dialog template with id " + std::to_string(id) : err;
    return 0;
  }
  return Open(t, error);
}

HWND OpenDialogModule(HMODULE hmod, ULONG id, std::string* error) {
  dlgtemplate::DlgTemplate t;
  std::string err;
  APIRET rc = dialogs::LoadDlgTemplate(hmod, id, &t, &err);
  if (rc != 0) {
    if (error)
      *error = !err.empty() ? err
                            : "the module has no dialog template with id " + std::to_string(id);
    return 0;
  }
  return Open(t, error);
}

// A negative timeout waits for good, but still in slices, so an interrupt or a halt of the script's
// thread is seen within one.
Wait NextEvent(HWND hwndDlg, long timeoutMs, Event* ev) {
  auto q = QueueOf(hwndDlg);
  if (!q) return Wait::Gone;
  std::unique_lock<std::mutex> lock(q->m);
  auto ready = [&q] { return !q->events.empty() || q->gone; };
  // Waits in slices, so that a thread being ended or halted notices it.
  const auto slice = std::chrono::milliseconds(doscalls::kInterruptSliceMs);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ready()) {
    os2::WatchHalts();
    if (doscalls::InterruptPending()) return Wait::Interrupted;
    if (timeoutMs < 0) {
      q->cv.wait_for(lock, slice, ready);
      continue;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Wait::Timeout;
    q->cv.wait_for(lock, std::min<std::chrono::steady_clock::duration>(slice, deadline - now),
                   ready);
  }
  if (q->events.empty()) return Wait::Gone;
  *ev = q->events.front();
  q->events.pop_front();
  if (q->lost && ev->kind == Event::Close) {
    // That was its last answer: the dialog goes, and later calls on it are refused.
    lock.unlock();
    Run([hwndDlg] { WinDestroyWindow(hwndDlg); });
  }
  return Wait::Event;
}

bool IsDialog(HWND hwndDlg) { return QueueOf(hwndDlg) != nullptr; }

bool CloseDialog(HWND hwndDlg) {
  if (!QueueOf(hwndDlg)) return false;
  bool ok = false;
  Run([&] { ok = WinDestroyWindow(hwndDlg) != FALSE; });
  return ok;
}

}  // namespace pmwin::ui
