// Inside os2/store only: how the registry file is laid out. Every process of every build
// that shares a registry reads these structures in place, so any change here raises
// kVersion.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>

namespace store {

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
inline int SegmentOf(uint64_t off) {
  uint64_t q = off / kFirstSegment;
  return q == 0 ? 0 : 64 - __builtin_clzll(q);
}
inline uint64_t SegmentStart(int k) { return k == 0 ? 0 : kFirstSegment << (k - 1); }
inline uint64_t SegmentEnd(int k) { return kFirstSegment << (k == 0 ? 0 : k); }
constexpr off_t kPresentByte = 0;
constexpr uint64_t kPage = 4096;

// Size classes: multiples of 64 bytes up to 4 KiB, then powers of two. Classes of a page
// and more are page-aligned, and their pages are given back to the system when freed.
constexpr int kSmallClasses = 63;  // 64 .. 4032 bytes
constexpr int kClasses = 64 + 24;  // 4 KiB .. 32 GiB
inline int ClassOf(uint64_t size) {
  if (size <= 4032) return size == 0 ? 0 : int((size + 63) / 64) - 1;
  int c = kSmallClasses;
  for (uint64_t s = 4096; s < size; s <<= 1) ++c;
  return c;
}
inline uint64_t ClassSize(int c) {
  return c < kSmallClasses ? uint64_t(c + 1) * 64 : kPage << (c - kSmallClasses);
}
inline bool PageClass(int c) { return c >= kSmallClasses; }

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
inline uint32_t GenOf(uint64_t r) { return uint32_t(r >> 32); }
inline uint64_t StateOf(uint64_t r) { return (r >> 30) & 3; }
inline uint64_t UsersOf(uint64_t r) { return r & kUsersMask; }
inline uint64_t Word(uint32_t gen, uint64_t state, uint64_t users) {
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

inline uint64_t Align(uint64_t n, uint64_t a) { return (n + a - 1) / a * a; }

}  // namespace store
