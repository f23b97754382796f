// Resources of the calling executable: a table the host program exports as a symbol.
//
// The symbol is looked up in the main program and must lie in it: a library that happens
// to carry a symbol of the same name does not make a table of the program.
#include <dlfcn.h>
#include <link.h>

#include <mutex>

#include "os2err.h"
#include "os2res.h"
#include "tv/resources.h"
#include "tv/threads.h"

namespace os2 {
namespace {

const TvResourceDirectory* MainTable() {
  static const TvResourceDirectory* table = []() -> const TvResourceDirectory* {
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (!self) return nullptr;
    void* sym = dlsym(self, kTvResourceSymbol);
    struct link_map* main_map = nullptr;
    struct link_map* sym_map = nullptr;
    Dl_info info;
    bool ours = sym && dlinfo(self, RTLD_DI_LINKMAP, &main_map) == 0 &&
                dladdr1(sym, &info, reinterpret_cast<void**>(&sym_map), RTLD_DL_LINKMAP) &&
                sym_map == main_map;
    dlclose(self);
    if (!ours) return nullptr;
    auto* t = static_cast<const TvResourceDirectory*>(sym);
    if (t->magic != kTvResourceMagic || t->version != 1) return nullptr;
    return t;
  }();
  return table;
}

}  // namespace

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
  if (!ppb) return ERROR_INVALID_PARAMETER;
  *ppb = nullptr;
  if (hmod != 0) return ERROR_INVALID_HANDLE;
  const void* data = nullptr;
  os2::NoSuspend hold_off;  // others wait for the first caller's look-up of the table
  APIRET rc = os2::FindResource(os2::MainTable(), type, id, &data, nullptr);
  if (rc == NO_ERROR) *ppb = const_cast<void*>(data);
  return rc;
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG type, ULONG id, PULONG pcb) {
  if (!pcb) return ERROR_INVALID_PARAMETER;
  *pcb = 0;
  if (hmod != 0) return ERROR_INVALID_HANDLE;
  os2::NoSuspend hold_off;
  return os2::FindResource(os2::MainTable(), type, id, nullptr, pcb);
}

APIRET DosFreeResource(PVOID) { return NO_ERROR; }
