// Inside the platform layer only: the resource table of a loaded module (or of the
// executable), with the memory it may point into, so a damaged entry is never followed.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "os2def.h"
#include "os2res.h"
#include "tv/resources.h"

namespace doscalls {

// The address ranges a module maps (its loadable segments): [begin, end) pairs.
using Spans = std::vector<std::pair<uintptr_t, uintptr_t>>;

// True when [p, p + size) lies inside one of the spans; size 0 needs p inside too.
bool WithinSpans(const Spans& spans, const void* p, uint64_t size);

// The table of module `hmod` (0: the executable) and its spans. NO_ERROR with a null table
// when the module carries none; ERROR_INVALID_HANDLE for a handle that names no loaded
// module. Tables and spans never change once a module is loaded, and stay valid for the
// rest of the process (modules stay mapped), so the copies answered here may be used
// without a lock.
APIRET ModuleTable(HMODULE hmod, const TvResourceDirectory** table, const Spans** spans);

}  // namespace doscalls
