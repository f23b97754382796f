#include "store/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/syscalls.h"

namespace store {

// ---------------------------------------------------------------- the heap (registry lock held)

namespace {

uint64_t* SmallLink(State& s, Pool pool, uint64_t off) {
  // A metadata chunk keeps its reference word while free, so a process that remembers the
  // old object sees a new generation, never a free list link.
  return reinterpret_cast<uint64_t*>(At(s, off) + (pool == kMetaPool ? 8 : 0));
}

bool PushPage(State& s, Pool pool, int c, uint64_t off);

}  // namespace

// Gives the pages of [off, off + len) their memory now, so that a full /dev/shm answers an
// error here instead of ending the process with SIGBUS when the page is first written.
bool Reserve(State& s, uint64_t off, uint64_t len) {
  uint64_t lo = off / kPage * kPage, hi = Align(off + len, kPage);
  int r;
  do {
    r = base::Sys().fallocate(s.fd, 0, off_t(lo), off_t(hi - lo));
  } while (r != 0 && errno == EINTR);
  return r == 0 || errno == EOPNOTSUPP;  // a file system without it: nothing to do
}

namespace {

// Makes the file size bytes long (the registry's lock held), mapping the new segments here
// first: other processes map them when they next take the lock.
APIRET Grow(State& s, uint64_t size) {
  if (!MapUpTo(s, size)) return ERROR_NOT_ENOUGH_MEMORY;
  int r;
  do {
    r = base::Sys().ftruncate(s.fd, off_t(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return ERROR_NOT_ENOUGH_MEMORY;
  H(s)->file_size.store(size, std::memory_order_release);
  return NO_ERROR;
}

}  // namespace

// A chunk of at least size bytes. Small chunks are written at once and always get their
// memory; a page-class chunk only when reserve says the caller will write it (shared memory
// that is never written, the usual global's, costs nothing).
APIRET Alloc(State& s, Pool pool, uint64_t size, uint64_t* out, int* cls, bool reserve) {
  *out = 0;
  if (s.fail_alloc) return ERROR_NOT_ENOUGH_MEMORY;
  int c = ClassOf(size);
  if (c >= kClasses) return ERROR_NOT_ENOUGH_MEMORY;
  Header* h = H(s);
  uint64_t off = 0;
  if (!PageClass(c)) {
    off = h->free_small[pool][c];  // its pages have their memory since it was first handed out
    if (off) {
      h->free_small[pool][c] = *SmallLink(s, pool, off);
      std::memset(At(s, off) + 8, 0, ClassSize(c) - 8);
      if (pool == kDataPool) *reinterpret_cast<uint64_t*>(At(s, off)) = 0;
    }
  } else {
    while (uint64_t top = h->free_pages[pool][c]) {
      StackBlock* b = reinterpret_cast<StackBlock*>(At(s, top));
      if (b->count > 0) {
        off = b->items[b->count - 1];  // its pages were given back: it reads as zeros
        if (reserve && !Reserve(s, off, ClassSize(c))) return ERROR_NOT_ENOUGH_MEMORY;
        --b->count;
        break;
      }
      h->free_pages[pool][c] = b->next;
      *SmallLink(s, kMetaPool, top) = h->free_small[kMetaPool][kStackBlockClass];
      h->free_small[kMetaPool][kStackBlockClass] = top;
    }
  }
  if (!off) {
    uint64_t at = Align(std::max(h->bump, kHeapOff), PageClass(c) ? kPage : 64);
    // A chunk lies in one segment: one that would straddle two starts at the next one that
    // is long enough (what is skipped stays a hole of the file, no memory).
    while (at < kMaxFileSize && at + ClassSize(c) > SegmentEnd(SegmentOf(at)))
      at = SegmentEnd(SegmentOf(at));
    if (at + ClassSize(c) > kMaxFileSize) return ERROR_NOT_ENOUGH_MEMORY;
    if (at + ClassSize(c) > h->file_size.load(std::memory_order_relaxed)) {
      APIRET rc = Grow(s, SegmentEnd(SegmentOf(at)));
      if (rc != NO_ERROR) return rc;
    }
    if ((reserve || !PageClass(c)) && !Reserve(s, at, ClassSize(c))) return ERROR_NOT_ENOUGH_MEMORY;
    h->bump = at + ClassSize(c);
    off = at;  // never used: zeros
  }
  h->in_use += ClassSize(c);
  *out = off;
  *cls = c;
  return NO_ERROR;
}

void Free(State& s, Pool pool, uint64_t off, int c) {
  // Beyond what we could map (the address space ran out): lost until the registry is next
  // started afresh, like a chunk a killed process dropped.
  if (!off || !IsMapped(s, off)) return;
  Header* h = H(s);
  h->in_use -= ClassSize(c);
  if (!PageClass(c)) {
    *SmallLink(s, pool, off) = h->free_small[pool][c];
    h->free_small[pool][c] = off;
    return;
  }
  base::Sys().fallocate(s.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(off),
                        off_t(ClassSize(c)));
  PushPage(s, pool, c, off);
}

namespace {

bool PushPage(State& s, Pool pool, int c, uint64_t off) {
  Header* h = H(s);
  uint64_t top = h->free_pages[pool][c];
  StackBlock* b = top ? reinterpret_cast<StackBlock*>(At(s, top)) : nullptr;
  if (!b || b->count == sizeof b->items / sizeof b->items[0]) {
    uint64_t nb;
    int nc;
    bool failing = s.fail_alloc;
    s.fail_alloc = false;
    APIRET rc = Alloc(s, kMetaPool, sizeof(StackBlock), &nb, &nc);
    s.fail_alloc = failing;
    if (rc != NO_ERROR) return false;  // the chunk stays lost until the next reset
    h->in_use -= ClassSize(nc);  // bookkeeping of the free lists, not memory in use
    b = reinterpret_cast<StackBlock*>(At(s, nb));
    b->next = top;
    b->count = 0;
    h->free_pages[pool][c] = nb;
  }
  b->items[b->count] = off;
  ++b->count;  // counted only once the item is written
  return true;
}

}  // namespace

}  // namespace store
