// Registering the package on a sub-procedure thread.
//
// Regina keeps registrations per thread. Registering by library name makes it search for
// the library once more on every new thread, for each function, which cost a sub-procedure
// more than a millisecond before its first statement. The functions are in this very
// library, so each thread registers them by address instead; the names are the one table's.
#include <utility>
#include <vector>

#include "frame.h"
#include "os2res.h"
#include "registry.h"
#include "register.h"
#include "tv/resources.h"

TV_API APIRET APIENTRY RxThread(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

namespace tv {
namespace {

using Entry = std::pair<const char*, RexxFunctionHandler*>;

// Never destroyed: a sub-procedure may still be starting while the main program's exit runs
// the library's destructors.
const std::vector<Entry>& Table() {
  static const std::vector<Entry>* table = [] {
    auto* t = new std::vector<Entry>;
    for (const char* const* name = kFunctionTable; *name; ++name) {
      void* p = os2::ProcAddressBeside(reinterpret_cast<const void*>(&RxThread), *name);
      if (p) t->emplace_back(*name, reinterpret_cast<RexxFunctionHandler*>(p));
    }
    return t;
  }();
  return *table;
}

}  // namespace

void PrepareRegistration() { Table(); }

void RegisterOnThisThread() {
  const std::vector<Entry>& table = Table();
  if (table.empty()) {
    RegisterAll();  // by library name: slower, the same in effect
    return;
  }
  // The loader too: a new thread has no registration of its own yet, not even Tolvane.
  for (const Entry& e : table) RexxRegisterFunctionExe(e.first, e.second);
}

}  // namespace tv
