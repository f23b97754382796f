#include "store/internal.h"

#include <cstring>

namespace store {

// ---------------------------------------------------------------- the index (registry lock held)


uint32_t HashName(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return uint32_t(h);
}

bool EntryValid(State& s, const Entry& e) {
  if (!e.meta) return false;
  uint64_t r = MetaAt(s, e.meta)->ref.load(std::memory_order_acquire);
  return GenOf(r) == e.gen && StateOf(r) == kLive;
}

void RemoveAt(State& s, uint64_t i) {
  Entry* idx = Index(s);
  const uint64_t mask = kSlots - 1;
  // Backward shift: entries after the hole that may live in it move up, so no marker of a
  // removed entry is ever needed. Each move writes the copy before clearing the original.
  uint64_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (!EntryMeta(s, j)) break;
    uint64_t home = idx[j].hash & mask;
    bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    idx[i] = idx[j];
    idx[j].meta = 0;
    i = j;
  }
  idx[i].meta = 0;
  if (H(s)->objects > 0) --H(s)->objects;
  H(s)->names_gen.fetch_add(1, std::memory_order_release);
}

// The entry of a live object of that name, or kSlots. Stale entries met on the way (left
// by a process that died while changing the index) are removed.
uint64_t Find(State& s, std::string_view folded, uint32_t hash) {
  Entry* idx = Index(s);
  const uint64_t mask = kSlots - 1;
  uint64_t i = hash & mask;
  for (uint64_t probes = 0; probes < kSlots && EntryMeta(s, i); ++probes) {
    Entry e = idx[i];
    if (!EntryValid(s, e)) {
      RemoveAt(s, i);
      continue;  // the shift may have moved the next entry here
    }
    if (e.hash == hash) {
      Meta* m = MetaAt(s, e.meta);
      if (m->name_len == folded.size() &&
          std::memcmp(NameOf(m), folded.data(), folded.size()) == 0)
        return i;
    }
    i = (i + 1) & mask;
  }
  return kSlots;
}

uint64_t FindMeta(State& s, uint64_t meta_off, uint32_t hash) {
  Entry* idx = Index(s);
  const uint64_t mask = kSlots - 1;
  uint64_t i = hash & mask;
  for (uint64_t probes = 0; probes < kSlots && EntryMeta(s, i); ++probes, i = (i + 1) & mask)
    if (idx[i].meta == meta_off) return i;
  return kSlots;
}

APIRET Insert(State& s, uint64_t meta_off, uint32_t hash, uint32_t gen) {
  Header* h = H(s);
  if (h->objects >= kMaxObjects) return ERROR_TOO_MANY_OPEN_FILES;
  Entry* idx = Index(s);
  uint64_t i = hash & (kSlots - 1);
  while (EntryMeta(s, i)) i = (i + 1) & (kSlots - 1);
  uint64_t page = i / kEntriesPerPage;
  if (!(h->index_pages[page / 8] & (1u << (page % 8)))) {
    if (!Reserve(s, kIndexOff + page * kPage, kPage)) return ERROR_NOT_ENOUGH_MEMORY;
    h->index_pages[page / 8] |= uint8_t(1u << (page % 8));
  }
  idx[i].hash = hash;
  idx[i].gen = gen;
  idx[i].meta = meta_off;  // last: the entry exists from here on
  ++h->objects;
  h->names_gen.fetch_add(1, std::memory_order_release);
  return NO_ERROR;
}

}  // namespace store
