// Inner workings of the window layer shared by its files: the window records, the handle
// table, message queues and the per-thread state.
//
// Locks. One mutex guards the whole tree (records, relations, the handle table, focus); each
// queue has its own. The tree lock is never held while a window procedure runs, and a
// queue's lock is never taken while the tree lock is held, except in the short helpers that
// say so. Window procedures see only handles; a record is reached through Lookup, which
// holds a reference so that a window destroyed meanwhile stays readable until it is dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os2win.h"

namespace pmwin {

struct Queue;

struct Window {
  HWND hwnd = 0;
  std::string cls;
  PFNWP proc = nullptr;
  ULONG classStyle = 0;
  HWND parent = 0;
  HWND owner = 0;
  std::vector<HWND> children;  // z-order, the topmost first
  ULONG id = 0;
  ULONG style = 0;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  // The restored place of a frame while it is minimized or maximized.
  bool saved = false;
  LONG sx = 0, sy = 0, scx = 0, scy = 0;
  std::vector<uint8_t> words;
  void* ctlData = nullptr;
  // Presentation parameters (presparam.cpp): the PP_* id and its bytes, in the order set.
  std::vector<std::pair<ULONG, std::vector<uint8_t>>> presParams;
  std::shared_ptr<Queue> queue;  // the owning thread's; null for the desktop and object window
  HACCEL accel = 0;
  bool invalid = false;
  RECTL update{0, 0, 0, 0};
  HDC hdc = 0;                   // top-level windows: the memory device context
  bool destroyed = false;
  // A top-level window that was shown on a display whose connection was lost.
  bool displayLost = false;
  // Dialogs.
  bool dialog = false;
  bool dismissed = false;
  ULONG dlgResult = 0;
};

// A message sent from another thread, waiting for its answer in the sender's frame.
struct SentMsg {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  MRESULT result = nullptr;
  std::atomic<bool> done{false}; // set under replyTo->m; read without it while spinning
  std::shared_ptr<Queue> replyTo;
};

// A thread's message queue, or (msgQueue false) the private waiting place of a thread that
// has no message queue but sends to other threads.
struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<QMSG> posted;
  std::deque<SentMsg*> sent;
  // Moves on with every change a waiting thread must see; changed under m, read without it
  // while spinning.
  std::atomic<uint64_t> seq{0};
  bool alive = true;
  bool msgQueue = false;
  HMQ hmq = 0;
  HACCEL accel = 0;
  TID tid = 0;
  HAB hab = 0;
};

// --- The tree (window.cpp) ---
std::mutex& TreeLock();
// The record of a live window (the desktop and object window included), or null.
std::shared_ptr<Window> Lookup(HWND hwnd);
// The same with the tree lock held by the caller.
Window* LookupLocked(HWND hwnd);
// Sets the calling thread's last error.
void SetError(ERRORID err);
// Registers the predefined classes once.
void EnsureClasses();
// Frame states apply to windows of classes with CS_FRAME.
bool IsFrameLocked(const Window& w);
// The top-level ancestor (child of the desktop or object window) of a window, and the
// window's lower left corner in that ancestor's coordinates.
Window* TopLevelLocked(Window* w, LONG* dx, LONG* dy);
// Every window of the queue, children after parents.
std::vector<HWND> WindowsOfQueue(const Queue* q);
// Destroys a window on the calling thread, which must own it.
bool DestroyOnThisThread(HWND hwnd);
// Calls a window's procedure on the calling thread (which must own it, or the window is the
// desktop): no queueing. Answers 0 for a window that is gone.
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The first invalid window of the queue in painting order (parents first, siblings from the
// bottom), or 0.
HWND NextToPaint(const Queue* q);

// --- Threads and queues (msgqueue.cpp) ---
// The calling thread's message queue, or null.
std::shared_ptr<Queue> CurrentQueue();
// Wakes a queue's thread (after an invalidation, say).
void Wake(const std::shared_ptr<Queue>& q);
// Runs fn on the thread of the window (at once when it is the caller's). Answers false when
// the window or its thread has gone.
bool RunOnWindowThread(HWND hwnd, const std::function<void()>& fn);
ULONG NowMs();
// WinGetMsg for a loop that must be able to end early: it waits in slices, and answers
// Stopped (nothing in *pqmsg) once stop() holds.
enum class Got { Msg, Quit, Stopped };
Got GetMsgUnless(HAB hab, PQMSG pqmsg, const std::function<bool()>& stop);

// --- Presentation parameters (presparam.cpp) ---
// Keeps the PRESPARAMS of WinCreateWindow (cb bytes of PARAM records, read no further than
// cb, a record that runs past the end dropped) as the new window's own. Tree lock held.
void TakeCreatePresParams(Window* w, const void* presParams);
// The window's own parameters as such a block (empty when it has none). Tree lock held.
std::vector<uint8_t> PresParamsBlockLocked(const Window& w);

// --- A lost display (window.cpp) ---
// Marks top-level windows as shown on a display that has gone.
void MarkDisplayLost(const std::vector<HWND>& tops);
// Whether the window's top-level window was shown on a display that has gone.
bool DisplayLostFor(HWND hwnd);

// --- Painting (paint.cpp) ---
// Called by the tree when a top-level window is made, sized or destroyed.
void SurfaceCreated(Window* w);
void SurfaceResized(Window* w);
void SurfaceDestroyed(Window* w);
// Called once a top-level window has gone, outside the tree's lock: hands memory freed by
// closed windows back to the system when enough of them have gone since the last time.
void MaybeGiveBackMemory();

}  // namespace pmwin
