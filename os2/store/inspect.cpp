/*
 * Looks at the registry from outside for tests and listings: each function takes the process's
 * lock first, then the registry's lock where it reads or changes shared records.
 */
#include "store/internal.h"

#include <new>
#include <utility>
#include <vector>

namespace store {

void SetRootForTesting(const std::string& path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.root >= 0) close(s.root);
  s.root = -1;
  s.root_path = path;
}

// Counts segments, not objects: a fully mapped 64 MiB file gives 2.
size_t MappedCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  size_t n = 0;
  for (auto& k : s.segment) n += k.load() != nullptr;
  return n;
}

void Sweep() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (OpenRegistry(s) != NO_ERROR) return;
  RegistryLock reg(s);
  if (reg.ok()) SweepLocked(s);
}

void ForEachLive(const std::function<void(std::string_view name, Kind kind)>& fn) {
  // Before s.mu is taken below: Sweep locks it itself, and a std::mutex is not recursive.
  Sweep();
  State& s = S();
  std::vector<std::pair<std::string, Kind>> live;
  try {
    std::lock_guard<std::mutex> lock(s.mu);
    if (!s.base) return;
    RegistryLock reg(s);
    if (!reg.ok()) return;
    Entry* idx = Index(s);
    for (uint64_t i = 0; i < kSlots; ++i) {
      if (!IndexPageReady(s, i) || !EntryValid(s, idx[i])) continue;
      Meta* m = MetaAt(s, idx[i].meta);
      live.emplace_back(std::string(NameOf(m), m->name_len), Kind(m->kind));
    }
  } catch (const std::bad_alloc&) {
    // Lists what fitted.
  }
  // Both locks are released by now, so fn may call back into the store; the names are copies
  // because an object can die meanwhile.
  for (auto& e : live) fn(e.first, e.second);
}

uint64_t HeapInUse() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (OpenRegistry(s) != NO_ERROR) return 0;
  RegistryLock reg(s);
  // No ok() check needed: the header lies in segment 0, mapped since the registry was opened.
  return H(s)->in_use;
}

void FailAllocationsForTesting(bool fail) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.fail_alloc = fail;
}

}  // namespace store
