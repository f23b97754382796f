// Processes, sleep and the program's name.
#include "frame.h"
#include "os2err.h"
#include "os2thread.h"

// RxKillProcess(pid): asks the process to end (SIGTERM), so its own end-of-run handling
// runs. Only decimal digits alone (blanks around them allowed) naming a positive process id
// reach the system: a misread id would signal some other process ('4294967297' read modulo
// 2^32 is init, '123.5' and '123abc' would be 123, '4.29E+9' would be 4). Everything else
// answers "Invalid process id" and signals nothing. A wrong call leaves the result as the
// interpreter supplied it.
TV_FUNCTION_RAW(RxKillProcess) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  call.SetEmpty();
  uint32_t pid = 0;
  if (tv::ReadId(call.Bytes(0), 0x7FFFFFFFu, &pid) != tv::IdText::kId || pid == 0) {
    call.Set("Invalid process id");
    return tv::kHandled;
  }
  switch (DosKillProcess(DKP_PROCESS, pid)) {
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
