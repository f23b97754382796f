// The table behind the layer's handles of every kind that has one (graphics handles,
// accelerator tables): a handle is a tag in the top four bits, saying which kind it is, an
// 8-bit generation and a 20-bit slot, so a handle of another kind, one made up, or one whose
// object has gone is refused by a look-up and never dereferenced. Freed slots are reused
// first in, first out and only once many are free, so a stale handle meets a different
// generation long before its slot is used again.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace os2 {

template <class T, uint32_t Tag>
class HandleTable {
 public:
  uint32_t Add(std::shared_ptr<T> obj) {
    std::lock_guard<std::mutex> lock(m_);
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
    return Tag << 28 | (slots_[index].gen & 0xFFu) << 20 | index;
  }
  std::shared_ptr<T> Get(uint32_t h) {
    std::lock_guard<std::mutex> lock(m_);
    Slot* s = Find(h);
    return s ? s->obj : nullptr;
  }
  std::shared_ptr<T> Remove(uint32_t h) {
    std::lock_guard<std::mutex> lock(m_);
    Slot* s = Find(h);
    if (!s) return nullptr;
    std::shared_ptr<T> obj = std::move(s->obj);
    s->obj.reset();
    ++s->gen;
    free_.push_back(h & 0xFFFFFu);
    return obj;
  }
  size_t Live() {
    std::lock_guard<std::mutex> lock(m_);
    return slots_.empty() ? 0 : slots_.size() - 1 - free_.size();
  }
  template <class F>
  void ForEach(F f) {
    std::vector<std::shared_ptr<T>> all;
    {
      std::lock_guard<std::mutex> lock(m_);
      for (auto& s : slots_)
        if (s.obj) all.push_back(s.obj);
    }
    for (auto& o : all) f(o);
  }

 private:
  static constexpr size_t kSlots = 1u << 20;
  static constexpr size_t kReuseAfter = 4096;
  struct Slot {
    std::shared_ptr<T> obj;
    uint32_t gen = 0;
  };
  Slot* Find(uint32_t h) {
    if (h >> 28 != Tag) return nullptr;
    uint32_t index = h & 0xFFFFFu;
    if (index == 0 || index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    if (!s.obj || (s.gen & 0xFFu) != (h >> 20 & 0xFFu)) return nullptr;
    return &s;
  }
  std::mutex m_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
};

}  // namespace os2
