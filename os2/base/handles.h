// The table behind every handle the layer gives out (windows, graphics handles, accelerator
// tables, print jobs, event and mutex semaphores, modules): a handle is a tag in its top
// bits, saying which kind it is, a generation and a 20-bit slot, so a handle of another kind,
// one made up, or one whose object has gone is refused by a look-up and never dereferenced.
// Freed slots are reused first in, first out and only once many are free, so a stale handle
// meets a different generation long before its slot is used again. Slot 0 is never used, so
// no handle is 0, and no generation is 0, so a small number made up is never a live handle.
//
// Each kind has a table of its own (each guarded as its owner needs), but the tags are all
// listed here and no tag begins another, so a handle of one kind handed to a call of another
// never matches: every look-up first checks the tag of its own kind.
//
// A table guarded by a lock of its owner (the window tree's, the semaphores') takes NoLock
// and is used only under that lock; Peek and ForEachLocked then hand out the records
// themselves.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace base {

// For a table whose owner holds its own lock around every use.
struct NoLock {
  void lock() {}
  void unlock() {}
};

enum class HandleKind {
  kWindow,
  kSpace,      // presentation spaces
  kDevice,     // device contexts
  kBitmap,
  kPointer,
  kAccelTable,
  kModule,
  kPrintJob,   // the job a printer device context carries (never handed to a caller)
  kEvent,
  kMutex,
};

struct HandleTag {
  uint32_t value;
  uint32_t bits;
};

// Windows keep the top bit set with a 2-bit tag (a 10-bit generation): the old platform's
// way of telling our windows from other programs', whose handles have it clear. Semaphore
// handles set it too, as scripts read them back above 2^31; so both have the top half of
// the tags, and everything else the bottom half (4 bits each, an 8-bit generation).
constexpr HandleTag TagOf(HandleKind kind) {
  switch (kind) {
    case HandleKind::kWindow: return {0x2, 2};      // 0x8... to 0xB...
    case HandleKind::kSpace: return {0x1, 4};       // 0x1...
    case HandleKind::kDevice: return {0x2, 4};      // 0x2...
    case HandleKind::kBitmap: return {0x3, 4};      // 0x3...
    case HandleKind::kPointer: return {0x4, 4};     // 0x4...
    case HandleKind::kAccelTable: return {0x5, 4};  // 0x5...
    case HandleKind::kModule: return {0x6, 4};      // 0x6...
    case HandleKind::kPrintJob: return {0x7, 4};    // 0x7...
    case HandleKind::kEvent: return {0xC, 4};       // 0xC...
    case HandleKind::kMutex: return {0xD, 4};       // 0xD...
  }
  return {0, 32};
}

namespace handles_detail {
constexpr HandleKind kAllKinds[] = {
    HandleKind::kWindow, HandleKind::kSpace,    HandleKind::kDevice,
    HandleKind::kBitmap, HandleKind::kPointer,  HandleKind::kAccelTable,
    HandleKind::kModule, HandleKind::kPrintJob, HandleKind::kEvent,
    HandleKind::kMutex,
};
// No tag is 0 (a small number is never a handle), each fits its bits and leaves room for a
// generation, and none begins another.
constexpr bool TagsApart() {
  for (HandleKind a : kAllKinds) {
    HandleTag ta = TagOf(a);
    if (ta.value == 0 || ta.bits < 1 || ta.bits > 4 || ta.value >> ta.bits != 0) return false;
    for (HandleKind b : kAllKinds) {
      if (a == b) continue;
      HandleTag tb = TagOf(b);
      if (ta.bits <= tb.bits && tb.value >> (tb.bits - ta.bits) == ta.value) return false;
    }
  }
  return true;
}
static_assert(TagsApart(), "every kind of handle needs a tag that no other begins with");
}  // namespace handles_detail

template <class T, HandleKind Kind, class Mutex = std::mutex>
class HandleTable {
  static constexpr uint32_t kTag = TagOf(Kind).value;
  static constexpr uint32_t kTagBits = TagOf(Kind).bits;
  static constexpr uint32_t kSlotBits = 20;
  static constexpr uint32_t kGenBits = 32 - kTagBits - kSlotBits;
  static constexpr uint32_t kGenMask = (1u << kGenBits) - 1;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

 public:
  // The new handle, or 0 when every slot is taken. Throws std::bad_alloc (the table then
  // unchanged) when the table cannot grow.
  uint32_t Add(std::shared_ptr<T> obj) {
    std::lock_guard<Mutex> lock(m_);
    uint32_t index;
    if (free_.size() > kReuseAfter || (slots_.size() >= kSlots && !free_.empty())) {
      index = free_.front();
      free_.pop_front();
    } else if (slots_.size() < kSlots) {
      if (slots_.empty()) slots_.emplace_back();  // slot 0 is never used: no handle is 0
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      return 0;
    }
    slots_[index].obj = std::move(obj);
    return kTag << (32 - kTagBits) | (slots_[index].gen & kGenMask) << kSlotBits | index;
  }
  std::shared_ptr<T> Get(uint32_t h) {
    std::lock_guard<Mutex> lock(m_);
    Slot* s = Find(h);
    return s ? s->obj : nullptr;
  }
  // Ends the handle and answers its record (null when it names none). Never throws.
  std::shared_ptr<T> Remove(uint32_t h) {
    std::lock_guard<Mutex> lock(m_);
    Slot* s = Find(h);
    if (!s) return nullptr;
    std::shared_ptr<T> obj = std::move(s->obj);
    s->obj.reset();
    s->gen = (s->gen + 1) & kGenMask;
    if (s->gen == 0) s->gen = 1;
    try {
      free_.push_back(h & kSlotMask);
    } catch (const std::bad_alloc&) {
      // The slot is never used again; the handle has ended all the same.
    }
    return obj;
  }
  // The record itself, for a table its owner's lock guards (it stays while that is held).
  T* Peek(uint32_t h) {
    std::lock_guard<Mutex> lock(m_);
    Slot* s = Find(h);
    return s ? s->obj.get() : nullptr;
  }
  size_t Live() {
    std::lock_guard<Mutex> lock(m_);
    return slots_.empty() ? 0 : slots_.size() - 1 - free_.size();
  }
  template <class F>
  void ForEach(F f) {
    std::vector<std::shared_ptr<T>> all;
    {
      std::lock_guard<Mutex> lock(m_);
      for (auto& s : slots_)
        if (s.obj) all.push_back(s.obj);
    }
    for (auto& o : all) f(o);
  }
  // Every live record, in the table's lock: f must not use the table.
  template <class F>
  void ForEachLocked(F f) {
    std::lock_guard<Mutex> lock(m_);
    for (auto& s : slots_)
      if (s.obj) f(*s.obj);
  }

 private:
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  static constexpr size_t kReuseAfter = 4096;
  struct Slot {
    std::shared_ptr<T> obj;
    uint32_t gen = 1;  // never 0: a small made-up number is never a live handle
  };
  Slot* Find(uint32_t h) {
    if (h >> (32 - kTagBits) != kTag) return nullptr;
    uint32_t index = h & kSlotMask;
    if (index == 0 || index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    if (!s.obj || (s.gen & kGenMask) != (h >> kSlotBits & kGenMask)) return nullptr;
    return &s;
  }
  Mutex m_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
};

}  // namespace base
