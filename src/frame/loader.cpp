#include "frame.h"
#include "registry.h"
#include "tv/threads.h"

// Tolvane('LOAD') registers the package's functions, Tolvane('DROP') removes them all, the
// loader included. Only the first four characters count, so 'Loaded' is LOAD; any other
// present word changes nothing. The answer is always the version.
TV_FUNCTION(Tolvane) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  std::string word = tv::UpperCopy(call.View(0));
  if (word.compare(0, 4, "LOAD") == 0 && word.size() >= 4) {
    tv::RegisterAll();
    os2::WatchHalts();  // the interpreter has its handlers by now: ours go in front
  }
  else if (word.compare(0, 4, "DROP") == 0 && word.size() >= 4)
    tv::DeregisterAll();
  call.Set(tv::kVersion);
  return tv::kHandled;
}
