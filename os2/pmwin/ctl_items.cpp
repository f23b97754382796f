#include "pmwin/ctl_items.h"

#include <climits>

namespace pmwin {

namespace {
inline unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
}  // namespace

int CompareItemText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

size_t LbItems::locate(int32_t pos, int32_t* first) {
  size_t b = hintBlock_ < blocks_.size() ? hintBlock_ : 0;
  int32_t f = hintBlock_ < blocks_.size() ? hintFirst_ : 0;
  while (pos < f) {
    --b;
    f -= static_cast<int32_t>(blocks_[b].items.size());
  }
  while (pos >= f + static_cast<int32_t>(blocks_[b].items.size())) {
    f += static_cast<int32_t>(blocks_[b].items.size());
    ++b;
  }
  hintBlock_ = b;
  hintFirst_ = f;
  *first = f;
  return b;
}

LbItem* LbItems::at(int32_t pos) {
  if (pos < 0 || pos >= count_) return nullptr;
  int32_t first;
  size_t b = locate(pos, &first);
  return &blocks_[b].items[static_cast<size_t>(pos - first)];
}

int32_t LbItems::insert(int32_t pos, std::string_view text) {
  if (pos < 0 || pos > count_ || count_ == INT32_MAX) return -1;
  size_t b;
  int32_t first;
  if (blocks_.empty()) {
    blocks_.emplace_back();
    b = 0;
    first = 0;
  } else if (pos == count_) {
    // Appending goes into the last block, which locate() cannot name by position.
    b = blocks_.size() - 1;
    first = count_ - static_cast<int32_t>(blocks_[b].items.size());
  } else {
    b = locate(pos, &first);
  }
  std::vector<LbItem>& items = blocks_[b].items;
  LbItem item;
  item.text.assign(text.data(), text.size());
  items.insert(items.begin() + (pos - first), std::move(item));
  ++count_;
  if (items.size() > kBlockMax) {
    // Split in halves; an append-only list then fills its blocks half full and stays there,
    // which keeps every block between half and fully used.
    Block tail;
    size_t half = items.size() / 2;
    tail.items.assign(std::make_move_iterator(items.begin() + half),
                      std::make_move_iterator(items.end()));
    items.resize(half);
    blocks_.insert(blocks_.begin() + b + 1, std::move(tail));
  }
  hintBlock_ = b;
  hintFirst_ = first;
  return pos;
}

int32_t LbItems::sortedPosition(std::string_view text, bool descending) {
  // Binary search over the blocks by their last item, then within the block.
  auto after = [&](const LbItem& it) {
    // True while `it` belongs before the new text (equal items stay before it).
    int c = CompareItemText(it.text, text);
    return descending ? c >= 0 : c <= 0;
  };
  size_t lo = 0, hi = blocks_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (after(blocks_[mid].items.back())) lo = mid + 1; else hi = mid;
  }
  int32_t first = 0;
  for (size_t i = 0; i < lo; ++i) first += static_cast<int32_t>(blocks_[i].items.size());
  if (lo == blocks_.size()) return count_;
  const std::vector<LbItem>& items = blocks_[lo].items;
  size_t l = 0, h = items.size();
  while (l < h) {
    size_t m = l + (h - l) / 2;
    if (after(items[m])) l = m + 1; else h = m;
  }
  return first + static_cast<int32_t>(l);
}

bool LbItems::erase(int32_t pos) {
  if (pos < 0 || pos >= count_) return false;
  int32_t first;
  size_t b = locate(pos, &first);
  std::vector<LbItem>& items = blocks_[b].items;
  items.erase(items.begin() + (pos - first));
  --count_;
  if (items.empty()) {
    blocks_.erase(blocks_.begin() + b);
    hintBlock_ = 0;
    hintFirst_ = 0;
  }
  return true;
}

void LbItems::clear() {
  blocks_.clear();
  count_ = 0;
  hintBlock_ = 0;
  hintFirst_ = 0;
}

}  // namespace pmwin
