/*
 * Gives each thread its own interrupt flag and picks the interrupting signal.
 */
#include "doscalls/interrupt.h"

namespace doscalls {

std::atomic<bool>& ThisThreadInterruptFlag() {
  static thread_local std::atomic<bool> flag{false};
  return flag;
}

int InterruptSignal() { return SIGRTMIN + 2; }

}  // namespace doscalls
