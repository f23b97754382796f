// Inside os2/store only: what the store's files share. The process's view of the registry
// (State, the objects it knows), the accessors of the mapped file, and the functions each
// file offers the others. Which file does what:
//
//   layout.h     the file's layout: offsets, segments, size classes, the records
//   cache.cpp    this process's view: its state, the segments it maps, the objects it knows
//   locks.cpp    byte-range locks on the registry file and the process slots' robust mutexes
//   registry.cpp finding, making and mapping the registry file
//   heap.cpp     the heap: chunks in size classes, the file's growth
//   numbers.cpp  the bitmap of object numbers
//   index.cpp    the hash index of names
//   lifetime.cpp holds, uses, freeing, and the sweep for dead objects
//   fork.cpp     giving up holds at exit, and a child made by fork
//   store.cpp    the public operations of store.h
//   inspect.cpp  what tests and the listing tool look at
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "os2err.h"
#include "store/layout.h"
#include "store/store.h"

namespace store {

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The byte of the registry file whose locks stand for object number n (byte 0 is
// kPresentByte).
inline off_t LockByte(uint32_t number) { return off_t(number) + 1; }

// ---------------------------------------------------------------- this process's view

struct Object {
  std::string name;  // folded; empty for an unnamed object
  Kind kind = Kind::kMemory;
  uint64_t meta_off = 0;
  Meta* meta = nullptr;
  uint32_t gen = 0;
  uint32_t number = 0;
  char* data = nullptr;
  size_t data_size = 0;
  char* layer = nullptr;
  uint64_t uses = 0;     // counted once in the shared users while above 0
  uint64_t holds = 0;    // the number's lock is held while above 0
  bool in_users = false;
  bool locked = false;
  bool named = false;    // reachable through by_name
  bool kept = false;     // unreferenced, kept for a quick reopen
  std::list<Object*>::iterator kept_at;
};

struct State {
  // A suspend never holds a thread while it keeps this lock: the layer's code is no hold
  // point (see doscalls/safepoint.h). The registry's own lock is only ever taken under it,
  // so no thread is held with that one either (it would stop every process of the user).
  static std::mutex mu;
  std::string root_path;
  int root = -1;
  int fd = -1;  // the registry
  char* base = nullptr;  // segment 0: the header, numbers, process slots and index
  // Where each segment is mapped in this process; null until the file has it and we need it.
  // Read without the lock (Block), written under it.
  std::atomic<char*> segment[kSegments] = {};
  uint64_t mapped = 0;  // the file's bytes mapped here: every segment below it
  bool fail_alloc = false;
  uint64_t me = 0;  // our process slot and its generation, as objects record it; 0: none
  std::unordered_map<std::string_view, Object*> by_name;
  std::unordered_map<const void*, Object*> by_data;
  std::list<Object*> kept;  // most recently closed first
};

// ---------------------------------------------------------------- the mapped file

inline Header* H(State& s) { return reinterpret_cast<Header*>(s.base); }
inline Entry* Index(State& s) { return reinterpret_cast<Entry*>(s.base + kIndexOff); }
inline uint8_t* Bitmap(State& s) { return reinterpret_cast<uint8_t*>(s.base + kBitmapOff); }
constexpr uint64_t kEntriesPerPage = kPage / 16;
// Whether the index page of entry i was ever given memory. One that was not holds no entry
// and is never read: reading a hole of a tmpfs mapping gives it memory too, and when
// /dev/shm is full that ends the process with SIGBUS.
inline bool IndexPageReady(State& s, uint64_t i) {
  uint64_t page = i / kEntriesPerPage;
  return H(s)->index_pages[page / 8] & (1u << (page % 8));
}
// The object offset of entry i, 0 when it is empty.
inline uint64_t EntryMeta(State& s, uint64_t i) {
  return IndexPageReady(s, i) ? Index(s)[i].meta : 0;
}
// The memory of a file offset, in whichever segment it lies. Only for offsets below what
// this process has mapped (see MapUpTo).
inline char* At(State& s, uint64_t off) {
  int k = SegmentOf(off);
  return s.segment[k].load(std::memory_order_acquire) + (off - SegmentStart(k));
}
inline bool IsMapped(State& s, uint64_t off) { return off < s.mapped; }
inline Meta* MetaAt(State& s, uint64_t off) { return reinterpret_cast<Meta*>(At(s, off)); }
inline ProcessSlot* Slot(State& s, uint64_t i) {
  return reinterpret_cast<ProcessSlot*>(s.base + kProcessOff + i * 64);
}
inline char* NameOf(Meta* m) { return reinterpret_cast<char*>(m) + kNameOff; }

// The registry's lock, taken with the process's lock held. An owner that died leaves the
// structures in a state every reader checks anyway (entries are validated against the
// object's generation; a chunk or number lost half way stays lost until the registry is
// next reset), so its lock is simply taken over.
//
// Another process may have grown the file meanwhile: the lock maps what is new, so every
// offset found under it can be reached. ok() is false when that mapping failed (the address
// space is full); the caller then touches nothing beyond what it had mapped.
bool MapUpTo(State& s, uint64_t size);  // cache.cpp
class RegistryLock {
 public:
  explicit RegistryLock(State& s) : m_(&H(s)->lock) {
    if (pthread_mutex_lock(m_) == EOWNERDEAD) pthread_mutex_consistent(m_);
    ok_ = MapUpTo(s, H(s)->file_size.load(std::memory_order_acquire));
  }
  ~RegistryLock() { pthread_mutex_unlock(m_); }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
  bool ok() const { return ok_; }

 private:
  pthread_mutex_t* m_;
  bool ok_ = false;
};

// ---------------------------------------------------------------- what the files share

// cache.cpp
State& S();
void Unreferenced(State& s, Object* o);
void Unkeep(State& s, Object* o);
Object* NewLocal(State& s, uint64_t meta_off, std::string_view folded);
bool Publish(State& s, Object* o);

// locks.cpp
int Lock(int fd, short type, off_t at, bool wait = false);
void LockRun(int fd, uint32_t first, uint32_t count);
short Others(int fd, off_t at);
void ClaimSlot(State& s);
bool HolderRuns(State& s, Meta* m);

// registry.cpp
APIRET OpenRegistry(State& s);

// heap.cpp (the registry's lock held)
bool Reserve(State& s, uint64_t off, uint64_t len);
APIRET Alloc(State& s, Pool pool, uint64_t size, uint64_t* out, int* cls, bool reserve = true);
void Free(State& s, Pool pool, uint64_t off, int c);

// numbers.cpp (the registry's lock held)
bool TakeNumber(State& s, uint32_t* out);
void GiveNumber(State& s, uint32_t n);

// index.cpp (the registry's lock held)
uint32_t HashName(std::string_view s);
bool EntryValid(State& s, const Entry& e);
void RemoveAt(State& s, uint64_t i);
uint64_t Find(State& s, std::string_view folded, uint32_t hash);
uint64_t FindMeta(State& s, uint64_t meta_off, uint32_t hash);
APIRET Insert(State& s, uint64_t meta_off, uint32_t hash, uint32_t gen);

// fork.cpp: the hooks S() installs
void LeaveAtExit();
void ForkPrepare();
void ForkParent();
void ForkChild();

// lifetime.cpp
void FreeChunks(State& s, uint64_t meta_off);
bool ReapIfDead(State& s, uint64_t meta_off, uint32_t number);
bool TryUse(Meta* m, uint32_t gen);
void EndUse(State& s, Meta* m, uint64_t meta_off, uint32_t gen);
APIRET LockHold(State& s, Object* o);
void UnlockHold(State& s, Object* o);
void DropHold(State& s, Object* o);
void DropUse(State& s, Object* o);
bool AliveOrReap(State& s, uint64_t meta_off);
void SweepLocked(State& s, uint64_t from = 0, uint64_t to = kSlots);

}  // namespace store
