#include "store/internal.h"

#include <cerrno>

#include "base/errors.h"

namespace store {

// ---------------------------------------------------------------- freeing (registry lock held)

void FreeChunks(State& s, uint64_t meta_off) {
  Meta* m = MetaAt(s, meta_off);
  Free(s, kDataPool, m->raw, int(m->raw_cls));
  for (int i = 0; i < 2; ++i) Free(s, kDataPool, m->block[i], int(m->block_cls[i]));
  GiveNumber(s, m->number);
  Free(s, kMetaPool, meta_off, int(m->cls));
}


namespace {

// Ends the object: no look-up finds it from here on, and its memory is freed now or by the
// last of its users. The caller holds its number exclusively (or made it and never
// published it).
void Kill(State& s, uint64_t meta_off) {
  Meta* m = MetaAt(s, meta_off);
  uint64_t r = m->ref.load();
  for (;;) {
    if (StateOf(r) != kLive) return;
    uint64_t next = UsersOf(r) == 0 ? Word(GenOf(r) + 1, kFree, 0)
                                    : Word(GenOf(r), kDying, UsersOf(r));
    if (m->ref.compare_exchange_weak(r, next)) {
      if (m->name_len > 0) {
        uint64_t i = FindMeta(s, meta_off, m->hash);
        if (i < kSlots) RemoveAt(s, i);
      }
      if (StateOf(next) == kFree) FreeChunks(s, meta_off);
      return;
    }
  }
}

}  // namespace

// Frees the object when no process holds it. True when it was dead.
bool ReapIfDead(State& s, uint64_t meta_off, uint32_t number) {
  if (Lock(s.fd, F_WRLCK, LockByte(number)) != 0) return false;  // somebody holds it
  Kill(s, meta_off);
  Lock(s.fd, F_UNLCK, LockByte(number));
  return true;
}

// ---------------------------------------------------------------- uses

bool TryUse(Meta* m, uint32_t gen) {
  uint64_t r = m->ref.load(std::memory_order_acquire);
  for (;;) {
    if (GenOf(r) != gen || StateOf(r) != kLive || UsersOf(r) == kUsersMask) return false;
    if (m->ref.compare_exchange_weak(r, r + 1, std::memory_order_acq_rel)) return true;
  }
}

// Ends a use; the last user of an object that died meanwhile frees it.
void EndUse(State& s, Meta* m, uint64_t meta_off, uint32_t gen) {
  uint64_t r = m->ref.load();
  for (;;) {
    if (UsersOf(r) == 0 || GenOf(r) != gen) return;  // not ours to end (never the case)
    bool last_of_dead = StateOf(r) == kDying && UsersOf(r) == 1;
    uint64_t next = last_of_dead ? Word(GenOf(r) + 1, kFree, 0) : r - 1;
    if (m->ref.compare_exchange_weak(r, next)) {
      if (last_of_dead) {
        RegistryLock lock(s);
        FreeChunks(s, meta_off);
      }
      return;
    }
  }
}

// ---------------------------------------------------------------- holds

// Takes the number's lock for an object we have a reference to (or are making).
APIRET LockHold(State& s, Object* o) {
  if (Lock(s.fd, F_RDLCK, LockByte(o->number)) != 0)
    // EAGAIN: being freed
    return errno == EAGAIN ? ERROR_INVALID_HANDLE
                           : base::ErrorFromErrno(base::Failed::kLock, errno);
  uint64_t r = o->meta->ref.load(std::memory_order_acquire);
  if (GenOf(r) != o->gen || StateOf(r) != kLive) {
    Lock(s.fd, F_UNLCK, LockByte(o->number));
    return ERROR_INVALID_HANDLE;  // it died before our lock took hold
  }
  o->locked = true;
  uint64_t none = 0;
  if (s.me) o->meta->holder.compare_exchange_strong(none, s.me);
  return NO_ERROR;
}

// Gives up the number's lock; the last holder anywhere frees the object. Letting go first and
// then trying for the exclusive lock matters: two processes closing at once would each see
// the other's lock if they tried to convert theirs, and neither would free it.
void UnlockHold(State& s, Object* o) {
  o->locked = false;
  // Not recorded as a holder any more before we stop being one.
  uint64_t mine = s.me;
  if (mine) o->meta->holder.compare_exchange_strong(mine, 0);
  RegistryLock lock(s);
  Lock(s.fd, F_UNLCK, LockByte(o->number));
  ReapIfDead(s, o->meta_off, o->number);
}

void DropHold(State& s, Object* o) {
  if (o->holds == 0) return;
  if (--o->holds == 0) {
    // Uses that came while we held it were not counted; they are from here on, before the
    // lock goes (it is still alive: we hold it).
    if (o->uses > 0 && !o->in_users) o->in_users = TryUse(o->meta, o->gen);
    if (o->locked) UnlockHold(s, o);
  }
  Unreferenced(s, o);
}

void DropUse(State& s, Object* o) {
  if (o->uses == 0) return;
  if (--o->uses == 0 && o->in_users) {
    o->in_users = false;
    EndUse(s, o->meta, o->meta_off, o->gen);
  }
  Unreferenced(s, o);
}

// ---------------------------------------------------------------- dead objects

// Meets an object of the index: true when it is alive (somebody holds it); a dead one is
// freed on the way.
bool AliveOrReap(State& s, uint64_t meta_off) {
  Meta* m = MetaAt(s, meta_off);
  auto it = s.by_data.find(m->raw ? At(s, m->raw) : reinterpret_cast<char*>(m) + m->data_off);
  if (it != s.by_data.end() && it->second->locked && it->second->meta_off == meta_off) return true;
  if (HolderRuns(s, m) || Others(s.fd, LockByte(m->number)) == F_RDLCK) return true;
  return !ReapIfDead(s, meta_off, m->number);
}

// Frees every object of the index that no process holds (the registry's lock held), in
// entries [from, to).
void SweepLocked(State& s, uint64_t from, uint64_t to) {
  Entry* idx = Index(s);
  for (uint64_t i = from; i < to; ++i) {
    if (!IndexPageReady(s, i)) {
      i += kEntriesPerPage - 1 - i % kEntriesPerPage;
      continue;
    }
    uint64_t meta_off = idx[i].meta;
    if (!meta_off) continue;
    if (!EntryValid(s, idx[i])) {
      RemoveAt(s, i);
      --i;  // look at what moved here
      continue;
    }
    if (!AliveOrReap(s, meta_off) && EntryMeta(s, i)) --i;
  }
}

}  // namespace store
