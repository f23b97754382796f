#include "registry.h"

#include <cstring>

#include "rexx.h"

namespace tv {

// Every function of the package, in registration order, ended by a null entry.
const char* const kFunctionTable[] = {
#define TV_FN(name, what) #name,
#include "functions.def"
#undef TV_FN
    nullptr,
};

const size_t kFunctionCount = sizeof kFunctionTable / sizeof kFunctionTable[0] - 1;

void RegisterAll() {
  for (const char* const* name = kFunctionTable; *name; ++name) {
    // The loader is already registered, since it is the one being called.
    if (std::strcmp(*name, kLoaderName) == 0) continue;
    // A refused registration (already registered, say) is passed over.
    RexxRegisterFunctionDll(*name, kLibraryName, *name);
  }
}

void DeregisterAll() {
  for (const char* const* name = kFunctionTable; *name; ++name) RexxDeregisterFunction(*name);
}

}  // namespace tv
