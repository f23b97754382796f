// The list box's items (items.h): blocks of items, the tree of their counts, and the sort keys that
// let sorted insertion compare eight bytes at a time before it compares whole texts.
#include "pmwin/controls/items.h"

#include <climits>

namespace pmwin::controls {

namespace {
inline unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Room for one more element, growing by doubling (reserve alone would grow by one each time).
template <class T>
void Room(std::vector<T>* v) {
  if (v->size() == v->capacity()) v->reserve(v->empty() ? 8 : v->size() * 2);
}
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

void LbItems::treeAdd(size_t b, int32_t delta) {
  for (size_t i = b + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

int32_t LbItems::treePrefix(size_t b) const {
  int32_t sum = 0;
  for (size_t i = b; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

void LbItems::treeRebuild() {
  // Linear: each entry passes its sum on to its parent once. Blocks come and go only once
  // in many insertions or deletions, so this costs little per item.
  tree_.assign(blocks_.size() + 1, 0);
  lastKeys_.resize(blocks_.size());
  for (size_t b = 0; b < blocks_.size(); ++b) noteLastKey(b);
  for (size_t i = 1; i < tree_.size(); ++i) {
    tree_[i] += static_cast<int32_t>(blocks_[i - 1].items.size());
    size_t parent = i + (i & (~i + 1));
    if (parent < tree_.size()) tree_[parent] += tree_[i];
  }
}

uint64_t LbItems::keyOf(std::string_view text) {
  // Big-endian, so comparing the numbers compares the bytes in order; a text shorter than
  // eight bytes is padded with zeros, which sort it before the longer texts it begins
  // (and a real zero byte makes the keys equal, so the texts are compared whole).
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < text.size() ? Fold(static_cast<unsigned char>(text[i])) : 0u);
  return key;
}

size_t LbItems::locate(int32_t pos, int32_t* first) {
  if (hint_ && hintBlock_ < blocks_.size()) {
    // Walking the list in order stays in the block of the last lookup, or steps to the next.
    size_t b = hintBlock_;
    int32_t f = hintFirst_;
    int32_t end = f + static_cast<int32_t>(blocks_[b].items.size());
    if (pos >= f && pos < end) {
      *first = f;
      return b;
    }
    if (pos >= end && b + 1 < blocks_.size() &&
        pos < end + static_cast<int32_t>(blocks_[b + 1].items.size())) {
      hintBlock_ = b + 1;
      hintFirst_ = end;
      *first = end;
      return b + 1;
    }
  }
  // Down the tree: the last block whose first item is at or before pos.
  size_t b = 0;
  int32_t f = 0;
  size_t step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    size_t next = b + step;
    if (next < tree_.size() && f + tree_[next] <= pos) {
      b = next;
      f += tree_[next];
    }
  }
  hint_ = true;
  hintBlock_ = b;
  hintFirst_ = f;
  *first = f;
  return b;
}

LbItem* LbItems::at(int32_t pos) {
  if (pos < 0 || pos >= count_) return nullptr;
  int32_t first;
  size_t b = locate(pos, &first);
  return blocks_[b].items[static_cast<size_t>(pos - first)];
}

int32_t LbItems::insert(int32_t pos, std::string_view text) {
  if (pos < 0 || pos > count_ || count_ == INT32_MAX) return -1;
  if (blocks_.empty() || pos == count_) {
    // Appending goes into the last block, which locate() cannot name by position.
    size_t b = blocks_.empty() ? 0 : blocks_.size() - 1;
    int32_t first = blocks_.empty() ? 0 : count_ - static_cast<int32_t>(blocks_[b].items.size());
    return insertAt(b, static_cast<size_t>(pos - first), first, text);
  }
  int32_t first;
  size_t b = locate(pos, &first);
  return insertAt(b, static_cast<size_t>(pos - first), first, text);
}

int32_t LbItems::insertAt(size_t b, size_t offset, int32_t first, std::string_view text) {
  if (count_ == INT32_MAX) return -1;
  auto item = std::make_unique<LbItem>();
  item->text.assign(text.data(), text.size());
  if (blocks_.empty()) {
    tree_.reserve(2);
    lastKeys_.reserve(1);
    blocks_.emplace_back();
    tree_.assign(2, 0);
    lastKeys_.assign(1, 0);
  }
  Block& block = blocks_[b];
  // Room first: the two inserts below then cannot fail, so items and keys stay in step.
  Room(&block.items);
  Room(&block.keys);
  block.items.insert(block.items.begin() + static_cast<std::ptrdiff_t>(offset), item.get());
  block.keys.insert(block.keys.begin() + static_cast<std::ptrdiff_t>(offset), keyOf(text));
  item.release();  // the block owns it now
  ++count_;
  treeAdd(b, 1);
  noteLastKey(b);
  if (block.items.size() > kBlockMax) {
    // Split in halves; an append-only list then fills its blocks half full and stays there,
    // which keeps every block between half and fully used. Everything that may fail to
    // allocate comes first: a split that cannot be made leaves one long block, still in
    // order and counted, and the next insertion tries again.
    tree_.reserve(blocks_.size() + 2);
    lastKeys_.reserve(blocks_.size() + 1);
    blocks_.reserve(blocks_.size() + 1);  // may move the blocks: `items` is fetched again
    Block& full = blocks_[b];
    Block tail;
    size_t half = full.items.size() / 2;
    auto at = static_cast<std::ptrdiff_t>(half);
    tail.items.reserve(full.items.size() - half);
    tail.keys.reserve(full.items.size() - half);
    tail.items.assign(full.items.begin() + at, full.items.end());
    tail.keys.assign(full.keys.begin() + at, full.keys.end());
    full.items.resize(half);
    full.keys.resize(half);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
    treeRebuild();
  }
  hint_ = true;
  hintBlock_ = b;
  hintFirst_ = first;
  return first + static_cast<int32_t>(offset);
}

void LbItems::sortedPlace(std::string_view text, bool descending, size_t* block, size_t* offset,
                          int32_t* first) {
  // Binary search over the blocks by their last item, then within the block.
  const uint64_t key = keyOf(text);
  auto after = [&](uint64_t k, const LbItem* it) {
    // True while the item belongs before the new text (equal items stay before it).
    int c = k != key ? (k < key ? -1 : 1) : CompareItemText(it->text, text);
    return descending ? c >= 0 : c <= 0;
  };
  size_t lo = 0, hi = blocks_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (after(lastKeys_[mid], blocks_[mid].items.back())) lo = mid + 1; else hi = mid;
  }
  if (lo == blocks_.size()) {
    // After every item: the end of the last block (or the first block of an empty list).
    *block = blocks_.empty() ? 0 : blocks_.size() - 1;
    *offset = blocks_.empty() ? 0 : blocks_.back().items.size();
    *first = count_ - static_cast<int32_t>(*offset);
    return;
  }
  const Block& found = blocks_[lo];
  size_t l = 0, h = found.items.size();
  while (l < h) {
    size_t m = l + (h - l) / 2;
    if (after(found.keys[m], found.items[m])) l = m + 1; else h = m;
  }
  *block = lo;
  *offset = l;
  *first = treePrefix(lo);
}

int32_t LbItems::sortedPosition(std::string_view text, bool descending) {
  size_t b, offset;
  int32_t first;
  sortedPlace(text, descending, &b, &offset, &first);
  return first + static_cast<int32_t>(offset);
}

int32_t LbItems::insertSorted(std::string_view text, bool descending) {
  size_t b, offset;
  int32_t first;
  sortedPlace(text, descending, &b, &offset, &first);
  return insertAt(b, offset, first, text);
}

bool LbItems::setText(int32_t pos, std::string_view text) {
  if (pos < 0 || pos >= count_) return false;
  int32_t first;
  size_t b = locate(pos, &first);
  size_t i = static_cast<size_t>(pos - first);
  blocks_[b].items[i]->text.assign(text.data(), text.size());
  blocks_[b].keys[i] = keyOf(text);
  noteLastKey(b);
  return true;
}

bool LbItems::erase(int32_t pos) {
  if (pos < 0 || pos >= count_) return false;
  int32_t first;
  size_t b = locate(pos, &first);
  Block& block = blocks_[b];
  delete block.items[static_cast<size_t>(pos - first)];
  block.items.erase(block.items.begin() + (pos - first));
  block.keys.erase(block.keys.begin() + (pos - first));
  --count_;
  if (block.items.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    treeRebuild();
    hint_ = false;
  } else {
    treeAdd(b, -1);
    noteLastKey(b);
    hint_ = true;
    hintBlock_ = b;
    hintFirst_ = first;
  }
  return true;
}

void LbItems::clear() {
  for (Block& block : blocks_)
    for (LbItem* item : block.items) delete item;
  blocks_.clear();
  tree_.clear();
  lastKeys_.clear();
  count_ = 0;
  hint_ = false;
  hintBlock_ = 0;
  hintFirst_ = 0;
}

}  // namespace pmwin::controls
