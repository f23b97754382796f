// The table behind the layer's handles (windows, graphics handles, accelerator tables): a
// handle is a tag in its top bits, saying which kind it is, a generation and a 20-bit slot,
// so a handle of another kind, one made up, or one whose object has gone is refused by a
// look-up and never dereferenced. Freed slots are reused first in, first out and only once
// many are free, so a stale handle meets a different generation long before its slot is
// used again. Slot 0 is never used, so no handle is 0, and no generation is 0, so a small
// number made up is never a live handle.
//
// Most kinds tag with four bits (an 8-bit generation); windows with the top bit alone (an
// 11-bit generation), the old platform's way of telling our windows from other programs'.
// A table guarded by a lock of its owner (the window tree's) takes NoLock and is used only
// under that lock; Peek and ForEachLocked then hand out the records themselves.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace os2 {

// For a table whose owner holds its own lock around every use.
struct NoLock {
  void lock() {}
  void unlock() {}
};

template <class T, uint32_t Tag, uint32_t TagBits = 4, class Mutex = std::mutex>
class HandleTable {
  static constexpr uint32_t kSlotBits = 20;
  static constexpr uint32_t kGenBits = 32 - TagBits - kSlotBits;
  static constexpr uint32_t kGenMask = (1u << kGenBits) - 1;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

 public:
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
    return Tag << (32 - TagBits) | (slots_[index].gen & kGenMask) << kSlotBits | index;
  }
  std::shared_ptr<T> Get(uint32_t h) {
    std::lock_guard<Mutex> lock(m_);
    Slot* s = Find(h);
    return s ? s->obj : nullptr;
  }
  std::shared_ptr<T> Remove(uint32_t h) {
    std::lock_guard<Mutex> lock(m_);
    Slot* s = Find(h);
    if (!s) return nullptr;
    std::shared_ptr<T> obj = std::move(s->obj);
    s->obj.reset();
    s->gen = (s->gen + 1) & kGenMask;
    if (s->gen == 0) s->gen = 1;
    free_.push_back(h & kSlotMask);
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
    if (h >> (32 - TagBits) != Tag) return nullptr;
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

}  // namespace os2
