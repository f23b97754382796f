#include "store/store.h"

#include <cstring>
#include <memory>

#include "base/errors.h"
#include "store/internal.h"

namespace store {

namespace {

APIRET CheckName(std::string_view folded) {
  if (folded.empty() || folded.back() == '\\') return ERROR_INVALID_NAME;
  if (folded.size() > kMaxName) return ERROR_FILENAME_EXCED_RANGE;
  return NO_ERROR;
}

// The folded name: the given one itself when it has no small letters (the usual case: the
// callers upper-case their names), else a folded copy kept in *copy.
std::string_view Folded(std::string_view name, std::string* copy) {
  for (char c : name)
    if (c >= 'a' && c <= 'z') {
      *copy = FoldName(name);
      return *copy;
    }
  return name;
}

APIRET CreateLocked(State& s, std::string_view folded, Kind kind, size_t data_size,
                    const Init& init, Object** out) {
  APIRET rc = OpenRegistry(s);
  if (rc != NO_ERROR) return rc;
  RegistryLock lock(s);
  if (!lock.ok()) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t hash = HashName(folded);
  if (!folded.empty()) {
    uint64_t i = Find(s, folded, hash);
    if (i < kSlots && AliveOrReap(s, Index(s)[i].meta)) return ERROR_DUPLICATE_NAME;
  }
  // Inline data for the small cells of semaphores; shared memory gets a chunk of its own,
  // page-aligned from a page on, whose pages exist only once they are written.
  uint64_t layer_off = Align(kNameOff + folded.size(), 64);
  uint64_t data_off = Align(layer_off + init.layer_size, 64);
  bool inline_data = kind != Kind::kMemory && data_off + data_size <= 4032;
  uint64_t meta_size = inline_data ? data_off + data_size : data_off;
  // The local object first: what can run out of memory here runs out before anything shared
  // has changed.
  std::unique_ptr<Object> made(new Object());
  Object* o = made.get();
  o->name = std::string(folded);
  o->kind = kind;
  uint32_t number;
  if (!TakeNumber(s, &number)) return ERROR_TOO_MANY_OPEN_FILES;
  uint64_t meta_off = 0, raw = 0;
  int meta_cls = 0, raw_cls = 0;
  rc = Alloc(s, kMetaPool, meta_size, &meta_off, &meta_cls);
  if (rc == NO_ERROR && !inline_data)
    rc = Alloc(s, kDataPool, data_size, &raw, &raw_cls, false);  // written by its user, if ever
  if (rc != NO_ERROR) {
    Free(s, kMetaPool, meta_off, meta_cls);
    GiveNumber(s, number);
    return rc;
  }
  Meta* m = MetaAt(s, meta_off);
  uint32_t gen = GenOf(m->ref.load());
  m->kind = uint32_t(kind);
  m->name_len = uint32_t(folded.size());
  m->number = number;
  m->hash = hash;
  m->cls = uint32_t(meta_cls);
  m->layer_off = uint32_t(layer_off);
  m->layer_size = uint32_t(init.layer_size);
  m->data_off = inline_data ? uint32_t(data_off) : 0;
  m->data_size = data_size;
  m->raw = raw;
  m->raw_cls = uint32_t(raw_cls);
  std::memcpy(NameOf(m), folded.data(), folded.size());
  o->meta_off = meta_off;
  o->meta = m;
  o->gen = gen;
  o->number = number;
  o->layer = reinterpret_cast<char*>(m) + layer_off;
  o->data = inline_data ? reinterpret_cast<char*>(m) + data_off : At(s, raw);
  o->data_size = data_size;
  m->ref.store(Word(gen, kLive, 0), std::memory_order_release);
  rc = LockHold(s, o);
  if (rc == NO_ERROR && !folded.empty()) rc = Insert(s, meta_off, hash, gen);
  if (rc == NO_ERROR && !Publish(s, o)) {
    if (!folded.empty()) RemoveAt(s, FindMeta(s, meta_off, hash));
    rc = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (rc != NO_ERROR) {
    // Nobody else can know it yet: the registry's lock was held all along.
    if (o->locked) Lock(s.fd, F_UNLCK, LockByte(number));
    m->ref.store(Word(gen + 1, kFree, 0));
    FreeChunks(s, meta_off);
    return rc;
  }
  m->holder.store(s.me, std::memory_order_release);
  if (init.init) init.init(o, init.ctx);
  o->holds = 1;
  made.release();
  *out = o;
  return NO_ERROR;
}

// The quick way back to an object this process knew: no look-up in the registry, one system
// call to see that it still has a holder (none when this process holds it itself).
enum class Quick { kOpened, kGone, kNoCache };
Quick ReopenKnown(State& s, Object* o, bool hold) {
  if (o->holds > 0) {
    // Our own lock keeps it alive and its memory ours: nothing shared to touch.
    if (hold) ++o->holds;
    else ++o->uses;
    Unkeep(s, o);
    return Quick::kOpened;
  }
  bool counted = o->uses == 0 ? TryUse(o->meta, o->gen) : true;
  if (!counted) return Quick::kNoCache;  // freed or reused since: look it up afresh
  short others = HolderRuns(s, o->meta) ? F_RDLCK : Others(s.fd, LockByte(o->number));
  if (others != F_RDLCK) {
    if (o->uses == 0) EndUse(s, o->meta, o->meta_off, o->gen);
    return others == F_WRLCK ? Quick::kGone : Quick::kNoCache;  // being freed, or dead
  }
  if (o->uses++ == 0) o->in_users = true;
  Unkeep(s, o);
  if (hold) {
    if (LockHold(s, o) != NO_ERROR) {
      DropUse(s, o);
      return Quick::kGone;
    }
    o->holds = 1;
    DropUse(s, o);
  }
  return Quick::kOpened;
}

APIRET OpenLocked(State& s, std::string_view folded, Kind kind, bool hold, Object** out) {
  APIRET rc = OpenRegistry(s);
  if (rc != NO_ERROR) return rc;
  auto it = s.by_name.find(folded);
  if (it != s.by_name.end()) {
    Object* o = it->second;
    Quick q = ReopenKnown(s, o, hold);
    if (q == Quick::kOpened) {
      if (o->kind != kind) {
        if (hold) DropHold(s, o);
        else DropUse(s, o);
        return ERROR_INVALID_HANDLE;
      }
      *out = o;
      return NO_ERROR;
    }
    if (q == Quick::kGone) return ERROR_FILE_NOT_FOUND;
  }
  RegistryLock lock(s);
  if (!lock.ok()) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t hash = HashName(folded);
  uint64_t i = Find(s, folded, hash);
  if (i == kSlots) return ERROR_FILE_NOT_FOUND;
  uint64_t meta_off = Index(s)[i].meta;
  if (!AliveOrReap(s, meta_off)) return ERROR_FILE_NOT_FOUND;
  Meta* m = MetaAt(s, meta_off);
  if (Kind(m->kind) != kind) return ERROR_INVALID_HANDLE;
  Object* o = NewLocal(s, meta_off, folded);
  if (hold) {
    rc = LockHold(s, o);
    if (rc != NO_ERROR) {
      delete o;
      return rc == ERROR_INVALID_HANDLE ? ERROR_FILE_NOT_FOUND : rc;
    }
    o->holds = 1;
  } else {
    if (!TryUse(m, o->gen)) {
      delete o;
      return ERROR_FILE_NOT_FOUND;
    }
    o->uses = 1;
    o->in_users = true;
  }
  if (!Publish(s, o)) {
    if (hold) {
      uint64_t mine = s.me;
      if (mine) m->holder.compare_exchange_strong(mine, 0);
      Lock(s.fd, F_UNLCK, LockByte(o->number));
      ReapIfDead(s, meta_off, o->number);
    } else {
      m->ref.fetch_sub(1);  // live under the registry's lock: never the last use of a dead one
    }
    delete o;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *out = o;
  return NO_ERROR;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

APIRET Create(std::string_view name, Kind kind, size_t data_size, const Init& init,
              Object** out) {
  *out = nullptr;
  return base::Guarded([&] {
    std::string folded_copy;
    std::string_view folded = Folded(name, &folded_copy);
    APIRET rc = CheckName(folded);
    if (rc != NO_ERROR) return rc;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return CreateLocked(s, folded, kind, data_size, init, out);
  });
}

APIRET CreateUnnamed(Kind kind, size_t data_size, const Init& init, Object** out) {
  *out = nullptr;
  return base::Guarded([&] {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return CreateLocked(s, "", kind, data_size, init, out);
  });
}

APIRET Open(std::string_view name, Kind kind, bool hold, Object** out) {
  *out = nullptr;
  return base::Guarded([&] {
    std::string folded_copy;
    std::string_view folded = Folded(name, &folded_copy);
    APIRET rc = CheckName(folded);
    if (rc != NO_ERROR) return rc;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return OpenLocked(s, folded, kind, hold, out);
  });
}

void Retain(Object* obj) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (obj->uses++ == 0 && obj->holds == 0) obj->in_users = TryUse(obj->meta, obj->gen);
}

void Release(Object* obj) {
  if (!obj) return;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  DropUse(s, obj);
}

APIRET Hold(Object* obj) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (obj->holds > 0) {
    ++obj->holds;
    return NO_ERROR;
  }
  APIRET rc = LockHold(s, obj);
  if (rc == NO_ERROR) obj->holds = 1;
  return rc;
}

void Unhold(Object* obj) {
  if (!obj) return;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  DropHold(s, obj);
}

Object* FindByData(const void* data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.by_data.find(data);
  if (it == s.by_data.end()) return nullptr;
  Object* o = it->second;
  if (o->uses == 0 && o->holds == 0) return nullptr;
  if (o->uses++ == 0 && o->holds == 0) o->in_users = TryUse(o->meta, o->gen);
  return o;
}

Object* PeekByData(const void* data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.by_data.find(data);
  if (it == s.by_data.end() || (it->second->uses == 0 && it->second->holds == 0)) return nullptr;
  return it->second;
}

uint64_t NamesGeneration() {
  char* base = S().segment[0].load(std::memory_order_acquire);
  if (!base) return 0;
  return reinterpret_cast<Header*>(base)->names_gen.load(std::memory_order_acquire);
}

bool Held(Object* obj) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (obj->holds > 0) return true;  // by this process
  uint64_t r = obj->meta->ref.load(std::memory_order_acquire);
  if (GenOf(r) != obj->gen || StateOf(r) != kLive) return false;
  return HolderRuns(s, obj->meta) || Others(s.fd, LockByte(obj->number)) == F_RDLCK;
}

void* Data(Object* obj) { return obj->data; }
size_t DataSize(Object* obj) { return obj->data_size; }
void* LayerArea(Object* obj) { return obj->layer; }
Kind KindOf(Object* obj) { return obj->kind; }

void* Block(Object* obj, unsigned i, uint64_t* capacity) {
  Meta* m = obj->meta;
  uint64_t off = m->block[i & 1];
  *capacity = off ? ClassSize(int(m->block_cls[i & 1])) : 0;
  if (!off) return nullptr;
  State& s = S();
  // Made by another process in a segment this one has not mapped yet: map it now. The
  // segment pointer is set once and never changes, so a look without the lock is enough.
  if (!s.segment[SegmentOf(off)].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(s.mu);
    RegistryLock reg(s);
    if (!IsMapped(s, off)) {
      *capacity = 0;
      return nullptr;
    }
  }
  return At(s, off);
}

APIRET NewBlock(Object* obj, unsigned i, uint64_t size, void** block) {
  *block = nullptr;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  RegistryLock reg(s);
  if (!reg.ok()) return ERROR_NOT_ENOUGH_MEMORY;
  Meta* m = obj->meta;
  i &= 1;
  uint64_t off;
  int cls;
  APIRET rc = Alloc(s, kDataPool, size, &off, &cls);
  if (rc != NO_ERROR) return rc;
  uint64_t old = m->block[i];
  int old_cls = int(m->block_cls[i]);
  m->block[i] = off;  // the object owns it from here on, even if this process dies now
  m->block_cls[i] = uint32_t(cls);
  Free(s, kDataPool, old, old_cls);
  *block = At(s, off);
  return NO_ERROR;
}

void DropBlock(Object* obj, unsigned i) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  RegistryLock reg(s);
  Meta* m = obj->meta;
  i &= 1;
  uint64_t old = m->block[i];
  m->block[i] = 0;
  Free(s, kDataPool, old, int(m->block_cls[i]));
}

}  // namespace store
