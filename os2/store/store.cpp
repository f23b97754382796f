#include "store/store.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "os2err.h"

namespace os2::store {

namespace {

// ---------------------------------------------------------------- the file's layout
//
// [0, 4 KiB)          header: magic, version, the registry's lock, the heap's free lists
// [4 KiB, +128 KiB)   one bit per object number in use
// index               kSlots entries of 16 bytes: linear probing on the name's hash
// heap                chunks for objects, their data and their blocks, up to the file's size
//
// The file starts at 32 MiB and grows in segments, each as long as everything before it, up
// to 64 GiB; each process maps a segment only once the file has it. A chunk never straddles
// two segments, so every chunk is one piece of memory in every process. Mapping only what
// exists keeps a process whose address space is limited able to use the store, and a process
// maps at most twelve pieces whatever the registry holds.
//
// The file is sparse: only pages that were written take memory. Lock bytes are not file
// bytes at all: byte 0 is "this process has the registry open", byte 1 + n is object n.
constexpr uint32_t kMagic = 0x47525654;  // "TVRG"
// Raised whenever the layout changes, the kinds' parts included, so that processes of
// different builds refuse each other's registry instead of misreading it.
constexpr uint32_t kVersion = 5;
constexpr uint64_t kSlots = uint64_t(1) << 20;
constexpr uint64_t kMaxObjects = kSlots / 8 * 7;  // keeps probe runs short
constexpr uint64_t kBitmapOff = 4096;
constexpr uint64_t kProcesses = 4096;
constexpr uint64_t kProcessOff = kBitmapOff + kSlots / 8;
constexpr uint64_t kIndexOff = kProcessOff + kProcesses * 64;
constexpr uint64_t kHeapOff = (kIndexOff + kSlots * 16 + 0xFFFFF) & ~uint64_t(0xFFFFF);
constexpr uint64_t kFirstSegment = uint64_t(32) << 20;
constexpr uint64_t kMaxFileSize = uint64_t(64) << 30;
constexpr int kSegments = 12;  // 32 MiB, then 32 MiB, 64 MiB, ... 32 GiB: 64 GiB in all
static_assert(kHeapOff < kFirstSegment, "the fixed parts lie in the first segment");
static_assert((kFirstSegment << (kSegments - 1)) == kMaxFileSize, "segments cover the file");
// Segment 0 is [0, 32 MiB); segment k > 0 is [32 MiB << (k - 1), 32 MiB << k).
int SegmentOf(uint64_t off) {
  uint64_t q = off / kFirstSegment;
  return q == 0 ? 0 : 64 - __builtin_clzll(q);
}
uint64_t SegmentStart(int k) { return k == 0 ? 0 : kFirstSegment << (k - 1); }
uint64_t SegmentEnd(int k) { return kFirstSegment << (k == 0 ? 0 : k); }
constexpr off_t kPresentByte = 0;
constexpr uint64_t kPage = 4096;

// Size classes: multiples of 64 bytes up to 4 KiB, then powers of two. Classes of a page
// and more are page-aligned, and their pages are given back to the system when freed.
constexpr int kSmallClasses = 63;  // 64 .. 4032 bytes
constexpr int kClasses = 64 + 24;  // 4 KiB .. 32 GiB
int ClassOf(uint64_t size) {
  if (size <= 4032) return size == 0 ? 0 : int((size + 63) / 64) - 1;
  int c = kSmallClasses;
  for (uint64_t s = 4096; s < size; s <<= 1) ++c;
  return c;
}
uint64_t ClassSize(int c) {
  return c < kSmallClasses ? uint64_t(c + 1) * 64 : kPage << (c - kSmallClasses);
}
bool PageClass(int c) { return c >= kSmallClasses; }

enum Pool { kMetaPool = 0, kDataPool = 1 };

// A free page-class chunk keeps no link in itself (that would bring a page back): their
// free lists are stacks of offsets kept in blocks of the metadata pool.
struct StackBlock {
  uint64_t next;
  uint64_t count;
  uint64_t items[(4032 - 16) / 8];
};
constexpr int kStackBlockClass = 62;  // 4032 bytes
static_assert(sizeof(StackBlock) <= 4032, "a stack block fits its class");

struct Header {
  uint32_t magic;
  uint32_t version;
  std::atomic<uint64_t> file_size;  // grows under the lock, whole segments at a time
  pthread_mutex_t lock;  // robust, process-shared: every change to index, bitmap and heap
  uint64_t bump;         // the heap's first never-used byte
  uint64_t in_use;       // bytes of chunks handed out
  uint64_t objects;      // entries in the index
  uint64_t number_hint;  // where the search for a free number starts
  uint64_t sweep_at;     // where the next process to open the registry looks for dead objects
  std::atomic<uint64_t> names_gen;  // moves with every entry of the index added or removed
  uint64_t free_small[2][kSmallClasses];  // per pool: lists linked through the chunks
  uint64_t free_pages[2][kClasses];       // per pool: stacks of StackBlock
  uint8_t index_pages[kSlots * 16 / kPage / 8];  // pages of the index given their memory
};
static_assert(sizeof(Header) <= kBitmapOff, "header fits its page");

// The reference word of an object: generation, state and the users of the moment. All
// changes go through compare-and-swap on this one word, so a reuse of the memory (which
// bumps the generation) can never be mistaken for the object a process had.
enum : uint64_t { kFree = 0, kLive = 1, kDying = 2 };
constexpr uint64_t kUsersMask = (uint64_t(1) << 30) - 1;
uint32_t GenOf(uint64_t r) { return uint32_t(r >> 32); }
uint64_t StateOf(uint64_t r) { return (r >> 30) & 3; }
uint64_t UsersOf(uint64_t r) { return r & kUsersMask; }
uint64_t Word(uint32_t gen, uint64_t state, uint64_t users) {
  return uint64_t(gen) << 32 | state << 30 | users;
}

// An object's chunk in the metadata pool: this, then the name, the layer area and (for
// small data that is not shared memory) the data.
struct Meta {
  std::atomic<uint64_t> ref;
  uint64_t free_link;  // only while the chunk is on a free list
  uint32_t kind;
  uint32_t name_len;
  uint32_t number;
  uint32_t hash;
  uint32_t cls;
  uint32_t layer_off;
  uint32_t layer_size;
  uint32_t data_off;   // from the chunk's start when the data is inline, else 0
  uint64_t data_size;
  uint64_t raw;        // the data's own chunk, 0 when inline
  uint64_t block[2];
  uint32_t block_cls[2];
  uint32_t raw_cls;
  uint32_t pad;
  std::atomic<uint64_t> holder;  // a process that holds it: its slot << 32 | the slot's generation
};
static_assert(sizeof(Meta) <= 128, "meta header stays small");
constexpr uint64_t kNameOff = 128;

// A process that uses the registry owns one of these while it runs: a thread of it keeps the
// robust mutex locked, and the kernel marks the mutex when that thread ends, however it
// ends (before it drops the process's byte locks). An object records one process that holds
// it, so "is anybody holding it?" is mostly answered by a look at that mutex, no system call.
struct ProcessSlot {
  pthread_mutex_t m;
  std::atomic<uint32_t> gen;
};
static_assert(sizeof(ProcessSlot) <= 64, "process slot fits");

struct Entry {
  uint64_t meta;  // 0: empty
  uint32_t hash;
  uint32_t gen;
};

uint64_t Align(uint64_t n, uint64_t a) { return (n + a - 1) / a * a; }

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

// ---------------------------------------------------------------- errors
//
// errno means different things in different calls, so each call site says which answer it
// wants; this only gives the common ones.
APIRET FromErrno(int err) {
  switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:  // a link where the folder or registry should be: never followed
    case ENOTDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC:
    case EFBIG:
    case ENOLCK: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_INVALID_PARAMETER;
  }
}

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

// ---------------------------------------------------------------- locks on bytes

off_t LockByte(uint32_t number) { return off_t(number) + 1; }

int Lock(int fd, short type, off_t at, bool wait = false) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  int r;
  do {
    r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Shared locks on the bytes of count numbers from first on, in one call.
void LockRun(int fd, uint32_t first, uint32_t count) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = LockByte(first);
  fl.l_len = off_t(count);
  while (fcntl(fd, F_OFD_SETLK, &fl) < 0 && errno == EINTR) {
  }
}

// What other processes hold on a byte: F_UNLCK (nothing), F_RDLCK (holders) or F_WRLCK
// (a process freeing it). Our own locks never show.
short Others(int fd, off_t at) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return F_RDLCK;  // cannot tell: take it as alive
  return fl.l_type;
}

}  // namespace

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

namespace {

// Unreferenced objects kept so that a name opened again and again (every event and
// resource function opens by name) costs no look-up in the registry.
constexpr size_t kKeepClosed = 256;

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

std::mutex State::mu;

void LeaveAtExit();
void ForkPrepare();
void ForkParent();
void ForkChild();

State& S() {
  static State* s = [] {
    State* st = new State();  // never destroyed: objects may be released at exit
    std::atexit(LeaveAtExit);
    pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    return st;
  }();
  return *s;
}

Header* H(State& s) { return reinterpret_cast<Header*>(s.base); }
Entry* Index(State& s) { return reinterpret_cast<Entry*>(s.base + kIndexOff); }
uint8_t* Bitmap(State& s) { return reinterpret_cast<uint8_t*>(s.base + kBitmapOff); }
constexpr uint64_t kEntriesPerPage = kPage / 16;
// Whether the index page of entry i was ever given memory. One that was not holds no entry
// and is never read: reading a hole of a tmpfs mapping gives it memory too, and when
// /dev/shm is full that ends the process with SIGBUS.
bool IndexPageReady(State& s, uint64_t i) {
  uint64_t page = i / kEntriesPerPage;
  return H(s)->index_pages[page / 8] & (1u << (page % 8));
}
// The object offset of entry i, 0 when it is empty.
uint64_t EntryMeta(State& s, uint64_t i) { return IndexPageReady(s, i) ? Index(s)[i].meta : 0; }
// The memory of a file offset, in whichever segment it lies. Only for offsets below what
// this process has mapped (see MapUpTo).
char* At(State& s, uint64_t off) {
  int k = SegmentOf(off);
  return s.segment[k].load(std::memory_order_acquire) + (off - SegmentStart(k));
}
bool IsMapped(State& s, uint64_t off) { return off < s.mapped; }
Meta* MetaAt(State& s, uint64_t off) { return reinterpret_cast<Meta*>(At(s, off)); }
ProcessSlot* Slot(State& s, uint64_t i) {
  return reinterpret_cast<ProcessSlot*>(s.base + kProcessOff + i * 64);
}

// Takes a process slot for this process (the calling thread keeps its mutex). A process
// that finds none, or whose thread that took it ended, only loses the quick answer.
void ClaimSlot(State& s) {
  for (uint64_t k = 0; k < kProcesses; ++k) {
    uint64_t i = (uint64_t(getpid()) + k) % kProcesses;
    ProcessSlot* p = Slot(s, i);
    int r = pthread_mutex_trylock(&p->m);
    if (r == EOWNERDEAD) r = pthread_mutex_consistent(&p->m);
    if (r != 0) continue;
    uint32_t gen = p->gen.fetch_add(1) + 1;
    s.me = (i + 1) << 32 | gen;
    return;
  }
}

// True when the process an object records as a holder is certainly still running (and so
// still holds it: a holder clears the record before it lets go).
bool HolderRuns(State& s, Meta* m) {
  uint64_t h = m->holder.load(std::memory_order_acquire);
  if (h == 0) return false;
  uint64_t i = (h >> 32) - 1;
  if (i >= kProcesses) return false;
  ProcessSlot* p = Slot(s, i);
  if (p->gen.load(std::memory_order_acquire) != uint32_t(h)) return false;
  int word = __atomic_load_n(&p->m.__data.__lock, __ATOMIC_ACQUIRE);
  return (word & FUTEX_TID_MASK) != 0 && !(word & FUTEX_OWNER_DIED);
}
char* NameOf(Meta* m) { return reinterpret_cast<char*>(m) + kNameOff; }

// The registry's lock, taken with the process's lock held. An owner that died leaves the
// structures in a state every reader checks anyway (entries are validated against the
// object's generation; a chunk or number lost half way stays lost until the registry is
// next reset), so its lock is simply taken over.
//
// Another process may have grown the file meanwhile: the lock maps what is new, so every
// offset found under it can be reached. ok() is false when that mapping failed (the address
// space is full); the caller then touches nothing beyond what it had mapped.
bool MapUpTo(State& s, uint64_t size);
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

// Maps the segments of the file below size that this process has not mapped yet (the
// process's lock held). Each segment is a mapping of its own, so one that is new never moves
// what callers already point into.
bool MapUpTo(State& s, uint64_t size) {
  while (s.mapped < size) {
    int k = SegmentOf(s.mapped);
    if (k >= kSegments) return false;
    void* p = mmap(nullptr, SegmentEnd(k) - SegmentStart(k), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_NORESERVE, s.fd, off_t(SegmentStart(k)));
    if (p == MAP_FAILED) return false;
    s.segment[k].store(static_cast<char*>(p), std::memory_order_release);
    s.mapped = SegmentEnd(k);
  }
  return true;
}

// ---------------------------------------------------------------- the heap (registry lock held)

uint64_t* SmallLink(State& s, Pool pool, uint64_t off) {
  // A metadata chunk keeps its reference word while free, so a process that remembers the
  // old object sees a new generation, never a free list link.
  return reinterpret_cast<uint64_t*>(At(s, off) + (pool == kMetaPool ? 8 : 0));
}

bool PushPage(State& s, Pool pool, int c, uint64_t off);

// Gives the pages of [off, off + len) their memory now, so that a full /dev/shm answers an
// error here instead of ending the process with SIGBUS when the page is first written.
bool Reserve(State& s, uint64_t off, uint64_t len) {
  uint64_t lo = off / kPage * kPage, hi = Align(off + len, kPage);
  int r;
  do {
    r = fallocate(s.fd, 0, off_t(lo), off_t(hi - lo));
  } while (r != 0 && errno == EINTR);
  return r == 0 || errno == EOPNOTSUPP;  // a file system without it: nothing to do
}

// Makes the file size bytes long (the registry's lock held), mapping the new segments here
// first: other processes map them when they next take the lock.
APIRET Grow(State& s, uint64_t size) {
  if (!MapUpTo(s, size)) return ERROR_NOT_ENOUGH_MEMORY;
  int r;
  do {
    r = ftruncate(s.fd, off_t(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return ERROR_NOT_ENOUGH_MEMORY;
  H(s)->file_size.store(size, std::memory_order_release);
  return NO_ERROR;
}

// A chunk of at least size bytes. Small chunks are written at once and always get their
// memory; a page-class chunk only when reserve says the caller will write it (shared memory
// that is never written, the usual global's, costs nothing).
APIRET Alloc(State& s, Pool pool, uint64_t size, uint64_t* out, int* cls, bool reserve = true) {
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
  fallocate(s.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(off), off_t(ClassSize(c)));
  PushPage(s, pool, c, off);
}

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

// ---------------------------------------------------------------- numbers (registry lock held)

bool TakeNumber(State& s, uint32_t* out) {
  uint8_t* bits = Bitmap(s);
  Header* h = H(s);
  uint64_t start = h->number_hint % kSlots;
  for (uint64_t k = 0; k < kSlots; ++k) {
    uint64_t n = (start + k) % kSlots;
    if (bits[n / 8] == 0xFF) {
      k += 7 - n % 8;
      continue;
    }
    if (!(bits[n / 8] & (1u << (n % 8)))) {
      bits[n / 8] |= uint8_t(1u << (n % 8));
      h->number_hint = n + 1;
      *out = uint32_t(n);
      return true;
    }
  }
  return false;
}

void GiveNumber(State& s, uint32_t n) {
  Bitmap(s)[n / 8] &= uint8_t(~(1u << (n % 8)));
  // Lowest numbers first, so one process's holds lie side by side: the kernel keeps the locks
  // of a file in one list, and neighbouring locks of one process merge into one entry.
  if (n < H(s)->number_hint) H(s)->number_hint = n;
}

// ---------------------------------------------------------------- the index (registry lock held)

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

// ---------------------------------------------------------------- freeing (registry lock held)

void FreeChunks(State& s, uint64_t meta_off) {
  Meta* m = MetaAt(s, meta_off);
  Free(s, kDataPool, m->raw, int(m->raw_cls));
  for (int i = 0; i < 2; ++i) Free(s, kDataPool, m->block[i], int(m->block_cls[i]));
  GiveNumber(s, m->number);
  Free(s, kMetaPool, meta_off, int(m->cls));
}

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

// ---------------------------------------------------------------- the local table

void Forget(State& s, Object* o) {
  if (o->kept) s.kept.erase(o->kept_at);
  if (o->named) {
    auto it = s.by_name.find(o->name);
    if (it != s.by_name.end() && it->second == o) s.by_name.erase(it);
  }
  auto d = s.by_data.find(o->data);
  if (d != s.by_data.end() && d->second == o) s.by_data.erase(d);
  delete o;
}

// An object nobody in this process refers to any more: kept for a reopen, or forgotten.
void Unreferenced(State& s, Object* o) {
  if (o->uses > 0 || o->holds > 0) return;
  if (!o->named) {
    Forget(s, o);
    return;
  }
  try {
    s.kept.push_front(o);
  } catch (...) {
    Forget(s, o);  // not kept, then: the next open looks it up afresh
    return;
  }
  o->kept = true;
  o->kept_at = s.kept.begin();
  while (s.kept.size() > kKeepClosed) Forget(s, s.kept.back());
}

void Unkeep(State& s, Object* o) {
  if (!o->kept) return;
  s.kept.erase(o->kept_at);
  o->kept = false;
}

Object* NewLocal(State& s, uint64_t meta_off, std::string_view folded) {
  Meta* m = MetaAt(s, meta_off);
  std::unique_ptr<Object> made(new Object());
  Object* o = made.get();
  o->name = std::string(folded);
  o->kind = Kind(m->kind);
  o->meta_off = meta_off;
  o->meta = m;
  o->gen = GenOf(m->ref.load());
  o->number = m->number;
  o->layer = reinterpret_cast<char*>(m) + m->layer_off;
  o->data = m->raw ? At(s, m->raw) : reinterpret_cast<char*>(m) + m->data_off;
  o->data_size = size_t(m->data_size);
  return made.release();
}

// Makes the object known to this process by name and data. False (and nothing changed but
// an older dead namesake dropped) when memory runs out.
bool Publish(State& s, Object* o) {
  try {
    s.by_data[o->data] = o;
  } catch (...) {
    return false;
  }
  if (o->name.empty()) return true;
  auto it = s.by_name.find(o->name);
  if (it != s.by_name.end()) {
    // An older object of the same name, now dead: kept ones go, referenced ones are merely
    // unreachable by name.
    Object* old = it->second;
    s.by_name.erase(it);
    old->named = false;
    if (old->kept) Forget(s, old);
  }
  try {
    s.by_name[o->name] = o;
  } catch (...) {
    s.by_data.erase(o->data);
    return false;
  }
  o->named = true;
  return true;
}

// ---------------------------------------------------------------- opening the registry

APIRET RootLocked(State& s) {
  if (s.root >= 0) return NO_ERROR;
  std::string path = s.root_path;
  if (path.empty()) path = "/dev/shm/tolvanes-" + std::to_string(geteuid());
  return OpenRoot(path, &s.root);
}

void InitHeader(State& s) {
  Header* h = H(s);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&h->lock, &a);
  for (uint64_t i = 0; i < kProcesses; ++i) pthread_mutex_init(&Slot(s, i)->m, &a);
  pthread_mutexattr_destroy(&a);
  h->version = kVersion;
  h->file_size.store(kFirstSegment, std::memory_order_relaxed);
  h->bump = kHeapOff;
  std::atomic_thread_fence(std::memory_order_release);
  h->magic = kMagic;
}

void SweepLocked(State& s, uint64_t from, uint64_t to);
constexpr uint64_t kSweepPerOpen = 4096;

// Maps the registry, making it when this is the first process of the user to look (then
// whatever an earlier generation of processes left is cleared in one go).
APIRET OpenRegistry(State& s) {
  if (s.base) return NO_ERROR;
  APIRET rc = RootLocked(s);
  if (rc != NO_ERROR) return rc;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Fd fd;
    for (;;) {
      fd.reset(openat(s.root, "registry", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (fd.ok() || errno != EINTR) break;
    }
    if (!fd.ok()) return FromErrno(errno);
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
      return ERROR_ACCESS_DENIED;
    bool alone = Lock(fd.get(), F_WRLCK, kPresentByte) == 0;
    if (alone) {
      // Nobody else has it open: every object in it is dead. Start afresh.
      if (ftruncate(fd.get(), 0) != 0 || ftruncate(fd.get(), off_t(kFirstSegment)) != 0)
        return FromErrno(errno);
      // The header, numbers and process slots are written from the start: their memory now
      // (see Reserve).
      if (fallocate(fd.get(), 0, 0, off_t(kIndexOff)) != 0 && errno != EOPNOTSUPP)
        return FromErrno(errno);
    } else if (Lock(fd.get(), F_RDLCK, kPresentByte, true) != 0) {
      // Waits while another process starts it afresh.
      return FromErrno(errno);
    }
    // Something removed or replaced the file while we opened it: the one under the name is
    // the one everybody else will use.
    struct stat named;
    if (fstat(fd.get(), &st) != 0 ||
        fstatat(s.root, "registry", &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_ino != st.st_ino || named.st_dev != st.st_dev) {
      sched_yield();
      continue;
    }
    if (uint64_t(st.st_size) < kFirstSegment) {
      sched_yield();  // the last process left while we looked: try again
      continue;
    }
    // The first segment now; the rest as the file has them (MapUpTo).
    void* p = mmap(nullptr, kFirstSegment, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE,
                   fd.get(), 0);
    if (p == MAP_FAILED) return FromErrno(errno);
    s.base = static_cast<char*>(p);
    if (alone) {
      InitHeader(s);
      Lock(fd.get(), F_RDLCK, kPresentByte);  // our exclusive lock becomes a shared one
    }
    Header* h = H(s);
    uint64_t size = h->file_size.load(std::memory_order_acquire);
    if (h->magic == kMagic && h->version == kVersion && size >= kFirstSegment &&
        size <= kMaxFileSize) {
      s.fd = fd.release();
      s.segment[0].store(s.base, std::memory_order_release);
      s.mapped = kFirstSegment;
      ClaimSlot(s);
      if (!alone) {
        // Objects whose last holder was killed and that nobody met since may still be here.
        // Each process that starts looks at the next part of the index and frees them, so
        // they go in time without any one start paying for a look at all (whose records it
        // would have to bring into its memory first).
        RegistryLock reg(s);
        if (!reg.ok()) return NO_ERROR;  // the next process sweeps instead
        uint64_t from = H(s)->sweep_at % kSlots;
        H(s)->sweep_at = (from + kSweepPerOpen) % kSlots;
        SweepLocked(s, from, from + kSweepPerOpen);
      }
      return NO_ERROR;
    }
    uint32_t magic = h->magic;
    munmap(p, kFirstSegment);
    s.base = nullptr;
    // Magic 0: the last process gave its memory back as we came in; start again. Anything
    // else is a registry of another build in use.
    if (magic != 0 || alone) return ERROR_INVALID_HANDLE;
    sched_yield();
  }
  return ERROR_BUSY;
}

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

// ---------------------------------------------------------------- holds

// Takes the number's lock for an object we have a reference to (or are making).
APIRET LockHold(State& s, Object* o) {
  if (Lock(s.fd, F_RDLCK, LockByte(o->number)) != 0)
    return errno == EAGAIN ? ERROR_INVALID_HANDLE : FromErrno(errno);  // EAGAIN: being freed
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

// ---------------------------------------------------------------- at exit and fork

// At exit the process gives up what it holds, so a process that ends normally leaves nothing
// behind either (the package never frees its globals). It keeps its shared lock on byte 0
// to the end, so that no newcomer starts the registry afresh while it still lets go of
// objects in it. (It never takes byte 0 exclusively here to give the whole file's memory
// back: a process whose exit then stalled, in a destructor that waits for a thread, say,
// would keep every new process of the user from opening the registry. The next process that
// finds itself alone starts afresh instead.) Objects stay mapped: other threads may still be
// running.
void LeaveAtExit() {
  State& s = S();
  if (!s.mu.try_lock()) return;
  if (s.base) {
    // Lowest number first: what we still hold stays one run of bytes, which the kernel
    // keeps as one lock (letting go in any other order would split it into thousands, and
    // every lock call of every process of the user walks them all).
    std::vector<Object*> held;
    try {
      for (auto& entry : s.by_data)
        if (entry.second->locked) held.push_back(entry.second);
      std::sort(held.begin(), held.end(),
                [](const Object* a, const Object* b) { return a->number < b->number; });
    } catch (...) {
      held.clear();  // no memory left: the kernel drops our locks at exit all the same
    }
    for (Object* o : held) UnlockHold(s, o);
  }
  s.mu.unlock();
}

// A child made by fork shares its parent's open file description, and with it the parent's
// locks: it would not count as a holder of its own. So the child opens the registry anew,
// which gives it locks of its own, takes them again, and keeps the inherited mapping.
void ForkPrepare() { S().mu.lock(); }
void ForkParent() { S().mu.unlock(); }
void ForkChild() {
  State& s = S();
  if (s.base) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", s.fd);
    int fd = open(proc, O_RDWR | O_CLOEXEC);
    // The parent's process slot is the parent's: the child takes one of its own.
    s.me = 0;
    ClaimSlot(s);
    if (fd >= 0) {  // without /proc the child shares the parent's locks
      close(s.fd);
      s.fd = fd;
      Lock(fd, F_RDLCK, kPresentByte);
      // One lock call per run of neighbouring numbers: a child that runs a command (fork,
      // then exec) should not pay a call for each of 100,000 globals.
      std::vector<uint32_t> numbers;
      try {
        for (auto& entry : s.by_data)
          if (entry.second->locked) numbers.push_back(entry.second->number);
      } catch (...) {
        numbers.clear();
        for (auto& entry : s.by_data)
          if (entry.second->locked) LockRun(fd, entry.second->number, 1);
      }
      std::sort(numbers.begin(), numbers.end());
      for (size_t i = 0; i < numbers.size();) {
        size_t j = i + 1;
        while (j < numbers.size() && numbers[j] <= numbers[j - 1] + 1) ++j;
        LockRun(fd, numbers[i], numbers[j - 1] - numbers[i] + 1);
        i = j;
      }
      for (auto& entry : s.by_data) {
        Object* o = entry.second;
        if (o->in_users && !TryUse(o->meta, o->gen)) o->in_users = false;
      }
    }
  }
  s.mu.unlock();
}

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
void SweepLocked(State& s, uint64_t from = 0, uint64_t to = kSlots) {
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

template <typename F>
APIRET Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INVALID_PARAMETER;
  }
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

APIRET OpenRoot(const std::string& path, int* dirfd) {
  *dirfd = -1;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FromErrno(errno);
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) return FromErrno(errno);  // ELOOP, ENOTDIR: a link or a file, never followed
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return ERROR_ACCESS_DENIED;
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) return ERROR_ACCESS_DENIED;
  *dirfd = fd.release();
  return NO_ERROR;
}

APIRET Create(std::string_view name, Kind kind, size_t data_size, const Init& init,
              Object** out) {
  *out = nullptr;
  return Guarded([&] {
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
  return Guarded([&] {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return CreateLocked(s, "", kind, data_size, init, out);
  });
}

APIRET Open(std::string_view name, Kind kind, bool hold, Object** out) {
  *out = nullptr;
  return Guarded([&] {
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

void SetRootForTesting(const std::string& path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.root >= 0) close(s.root);
  s.root = -1;
  s.root_path = path;
}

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
  for (auto& e : live) fn(e.first, e.second);
}

uint64_t HeapInUse() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (OpenRegistry(s) != NO_ERROR) return 0;
  RegistryLock reg(s);
  return H(s)->in_use;
}

void FailAllocationsForTesting(bool fail) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.fail_alloc = fail;
}

}  // namespace os2::store
