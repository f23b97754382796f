// The resource table a host program carries (see os2res.h), and this layer's own lookups
// beside the old resource services.
#pragma once

#include <cstdint>

#include "os2def.h"

// The table's layout, shared with the C code the tool writes.
struct TvResourceEntry {
  uint32_t type;
  uint32_t id;
  uint32_t size;       // bytes of data
  uint32_t reserved;
  const void* data;
};
struct TvResourceDirectory {
  uint32_t magic;      // kTvResourceMagic
  uint32_t version;    // 1
  uint32_t count;
  uint32_t reserved;
  const TvResourceEntry* entries;
};
constexpr uint32_t kTvResourceMagic = 0x53525654;  // "TVRS" read as little-endian
constexpr uint32_t kTvResourceVersion = 1;
constexpr const char* kTvResourceSymbol = "TvResourceTable";

namespace os2 {
// The exported function `name` of the module (program or library) whose code holds
// `inside`, or null. The module is pinned: it stays loaded for the rest of the process,
// since threads may still run its code after its last user would have unloaded it.
void* ProcAddressBeside(const void* inside, const char* name);

// The lookup itself, for a given table (the tests use their own).
APIRET FindResource(const TvResourceDirectory* table, ULONG type, ULONG id, const void** data,
                    ULONG* size);
}  // namespace os2
