/*
 * Turns a script's text arguments into semaphore names, flags, limits and handles; none of these
 * reports an error.
 */
#include "rules.h"

namespace tv::sem {

std::string SemaphoreName(const char* arg) {
  std::string name = "\\SEM32\\JXT\\";
  name += arg;
  // The prefix is upper case already, so only the argument changes: 'job' ends as JOB.
  UpperInPlace(name);
  return name;
}

bool CreateSignalled(const Call& call) {
  if (!call.Present(1)) return false;
  std::string option = TrimCopy(call.View(1));
  return !option.empty() && Upper(option[0]) == 'O';
}

ULONG Timeout(const Call& call) {
  if (!call.Present(1)) return SEM_INDEFINITE_WAIT;
  std::string limit = TrimCopy(call.View(1));
  // Tested after trimming, so ' 250' still counts as a limit.
  if (limit.empty() || !IsDigit(static_cast<unsigned char>(limit[0]))) return SEM_INDEFINITE_WAIT;
  return ReadDecimal(limit.c_str());
}

uint32_t HandleFromArg(const char* text) { return ReadNumber(text, 10); }

}  // namespace tv::sem
