// Noticing, during a long call, that the user asked the program to stop. The interpreter turns
// SIGINT, SIGTERM and SIGHUP into HALT at the next clause, but a call of ours that runs for
// a long time (a print job of many pages) would only finish its work first and then halt. While
// a watch lives, our handler notes each such signal and passes it on to the handler that was
// there before (the interpreter's), so the halt still comes, and the call can give up at once.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>

#include "doscalls/interrupt.h"
#include "tv/threads.h"

namespace os2 {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = 3;

std::mutex g_mutex;
int g_watches = 0;
struct sigaction g_before[kCount];
bool g_watched[kCount];  // a signal the process ignores is no request to stop: left alone
std::atomic<unsigned> g_halts{0};

void Pass(int sig, siginfo_t* info, void* context) {
  for (int i = 0; i < kCount; ++i) {
    if (kSignals[i] != sig) continue;
    const struct sigaction& b = g_before[i];
    if (b.sa_flags & SA_SIGINFO) {
      if (b.sa_sigaction) b.sa_sigaction(sig, info, context);
    } else if (b.sa_handler == SIG_DFL) {
      // Nobody handled it before: it ends the process, as it would have.
      signal(sig, SIG_DFL);
      raise(sig);
    } else if (b.sa_handler != SIG_IGN) {
      b.sa_handler(sig);
    }
  }
}

void OnHalt(int sig, siginfo_t* info, void* context) {
  g_halts.fetch_add(1, std::memory_order_relaxed);
  Pass(sig, info, context);
}

}  // namespace

HaltWatch::HaltWatch() : start_(g_halts.load()) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_watches++ > 0) return;
  for (int i = 0; i < kCount; ++i) {
    g_watched[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_before[i]) != 0) continue;
    if (!(g_before[i].sa_flags & SA_SIGINFO) && g_before[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_sigaction = OnHalt;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    g_watched[i] = sigaction(kSignals[i], &sa, nullptr) == 0;
  }
}

HaltWatch::~HaltWatch() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_watches > 0) return;
  for (int i = 0; i < kCount; ++i)
    if (g_watched[i]) sigaction(kSignals[i], &g_before[i], nullptr);
}

bool HaltWatch::Halted() const {
  return g_halts.load(std::memory_order_relaxed) != start_ || InterruptPending();
}

}  // namespace os2
