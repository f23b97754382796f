// The one registration table of the package.
#pragma once

#include <cstddef>

namespace tv {

extern const char* const kFunctionTable[];
extern const size_t kFunctionCount;
constexpr const char* kLibraryName = "Tolvanes";
constexpr const char* kLoaderName = "Tolvane";
constexpr const char* kVersion = "1.9";

// Registers every function but the loader for the calling thread, under the library name.
// Sub-procedure threads call this before they run a script: registrations are per thread.
void RegisterAll();
void DeregisterAll();

}  // namespace tv
