// Noticing, during a long call, that the program is asked to stop: a halt signal (Ctrl-C,
// SIGTERM, SIGHUP; halt.cpp notes it for the call under way) or a kill of the thread. A call
// that runs for a long time without waiting (a print job of many pages) asks now and then,
// and gives its work up at once instead of finishing it first.
#include "doscalls/interrupt.h"
#include "tv/threads.h"

namespace doscalls {

namespace {

// How many questions go by between two looks at whether our halt handler is still in front.
constexpr unsigned kRecheckEvery = 1024;

}  // namespace

}  // namespace doscalls

namespace os2 {

HaltWatch::HaltWatch() : start_(0) { WatchHalts(); }

HaltWatch::~HaltWatch() = default;

bool HaltWatch::Halted() const {
  if (++start_ % doscalls::kRecheckEvery == 0) WatchHalts();
  return doscalls::InterruptPending();
}

}  // namespace os2
