// Processes, sleep and the program's name.
#include "frame.h"
#include "os2err.h"
#include "os2thread.h"

// RxKillProcess(pid): asks the process to end (SIGTERM), so its own end-of-run handling
// runs. 0 and ids that are not positive process ids answer "Invalid process id" and signal
// nothing. A wrong call leaves the result as the interpreter supplied it.
TV_FUNCTION_RAW(RxKillProcess) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  call.SetEmpty();
  switch (DosKillProcess(DKP_PROCESS, tv::ReadDecimal(call.Text(0)))) {
    case NO_ERROR: call.Set("Killed"); break;
    case ERROR_INVALID_DATA: call.Set("Invalid Data"); break;
    case ERROR_ZOMBIE_PROCESS: call.Set("Zombie process"); break;
    case ERROR_INVALID_PROCID: call.Set("Invalid process id"); break;
    case ERROR_NOT_DESCENDANT: call.Set("Not a descendant process"); break;
    default: break;  // the result stays empty
  }
  return tv::kHandled;
}

// RxNap(ms): sleeps; the argument must start with a digit ('1000ms' is 1000).
TV_FUNCTION(RxNap) {
  if (!call.CountIs(1) || !call.Present(0) || !tv::IsDigit(static_cast<unsigned char>(call.Text(0)[0])))
    return tv::kIncorrectCall;
  DosSleep(tv::ReadDecimal(call.Text(0)));
  return tv::kHandled;
}

// RxGetEXEName(): the full path of the running program.
TV_FUNCTION(RxGetEXEName) {
  PPIB pib = nullptr;
  if (DosGetInfoBlocks(nullptr, &pib) == NO_ERROR && pib && pib->pib_pchcmd)
    call.Set(pib->pib_pchcmd);
  return tv::kHandled;
}
