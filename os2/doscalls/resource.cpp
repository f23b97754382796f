// Resources of the calling executable or of a loaded module: a table the program or the
// module exports as a symbol (see module.cpp for how it is found and checked).
//
// An entry's data is followed only when it lies inside the module that carries the table:
// a damaged table (a length past the end, a pointer elsewhere) reads as a resource that is
// not there rather than as memory of someone else.
#include <dlfcn.h>

#include "base/errors.h"
#include "doscalls/module.h"
#include "os2err.h"
#include "os2res.h"
#include "tv/resources.h"
#include "tv/threads.h"

namespace doscalls {
namespace {

APIRET FindInModule(HMODULE hmod, ULONG type, ULONG id, const void** data, ULONG* size) {
  const TvResourceDirectory* table = nullptr;
  const Spans* spans = nullptr;
  APIRET rc = ModuleTable(hmod, &table, &spans);
  if (rc != NO_ERROR) return rc;
  const void* p = nullptr;
  ULONG n = 0;
  rc = os2::FindResource(table, type, id, &p, &n);
  if (rc != NO_ERROR) return rc;
  if (!WithinSpans(*spans, p, n)) return ERROR_INVALID_PARAMETER;
  if (data) *data = p;
  if (size) *size = n;
  return NO_ERROR;
}

}  // namespace

}  // namespace doscalls

namespace os2 {

void* ProcAddressBeside(const void* inside, const char* name) {
  Dl_info info;
  if (!dladdr(inside, &info) || !info.dli_fname) return nullptr;
  // Already loaded (it holds `inside`); this adds a reference that is never dropped.
  void* module = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  void* p = module ? dlsym(module, name) : nullptr;
  // A failed lookup leaves a message block on this thread; taking the message and asking
  // once more frees it, so it cannot outlive a thread that the process ends mid-way.
  if (!p) {
    dlerror();
    dlerror();
  }
  return p;
}

APIRET FindResource(const TvResourceDirectory* table, ULONG type, ULONG id, const void** data,
                    ULONG* size) {
  if (!table || !table->entries) return ERROR_INVALID_PARAMETER;
  for (uint32_t i = 0; i < table->count; ++i) {
    const TvResourceEntry& e = table->entries[i];
    if (e.type == type && e.id == id && e.data) {
      if (data) *data = e.data;
      if (size) *size = e.size;
      return NO_ERROR;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace os2

APIRET DosGetResource(HMODULE hmod, ULONG type, ULONG id, PPVOID ppb) {
  return base::Guarded([&]() -> APIRET {
    if (!ppb) return ERROR_INVALID_PARAMETER;
    *ppb = nullptr;
    const void* data = nullptr;
    os2::NoSuspend hold_off;  // others wait for the first caller's look-up of the table
    APIRET rc = doscalls::FindInModule(hmod, type, id, &data, nullptr);
    if (rc == NO_ERROR) *ppb = const_cast<void*>(data);
    return rc;
  });
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG pcb) {
  return base::Guarded([&]() -> APIRET {
    if (!pcb) return ERROR_INVALID_PARAMETER;
    *pcb = 0;
    os2::NoSuspend hold_off;
    return doscalls::FindInModule(hmod, type, id, nullptr, pcb);
  });
}

APIRET DosFreeResource(PVOID) {
  return NO_ERROR;
}
