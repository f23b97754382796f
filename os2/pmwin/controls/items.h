// The list box's items: texts of any length (zero bytes included), each with a handle and a
// selection mark, addressed by 32-bit position.
//
// Items live in blocks of at most kBlockMax, so inserting or deleting in the middle of a long
// list moves a block's worth of items, not the whole list. The block sizes are kept in a
// tree of prefix counts (a Fenwick tree), so the block holding a position, and the position
// of a block's first item, are found in O(log blocks) however long the list. Sorted
// insertion finds its block and offset by binary search and inserts right there. A lookup
// by position tries the block of the last lookup and the one after it first, so walking the
// list in order costs a step per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pmwin::controls {

struct LbItem {
  std::string text;  // changed only through LbItems::setText, which keeps its sort key
  uintptr_t handle = 0;
  bool selected = false;
};

// The order of a sorted list box: the letters a to z read as A to Z first, then bytes as
// the tie-break, so "apple" and "Apple" sit together and always in the same order.
int CompareItemText(std::string_view a, std::string_view b);

class LbItems {
 public:
  static constexpr size_t kBlockMax = 512;

  LbItems() = default;
  LbItems(const LbItems&) = delete;
  LbItems& operator=(const LbItems&) = delete;
  ~LbItems() { clear(); }

  int32_t count() const { return count_; }
  // Null for a position outside 0 .. count - 1.
  LbItem* at(int32_t pos);
  // Inserts before `pos` (0 .. count); answers the position, or -1 when the list is full
  // (INT32_MAX items) or pos is outside.
  int32_t insert(int32_t pos, std::string_view text);
  // Where `text` goes to keep an ascending (or descending) list in order, after any items
  // equal to it.
  int32_t sortedPosition(std::string_view text, bool descending);
  // Inserts `text` at sortedPosition and answers that position, or -1 when the list is full.
  int32_t insertSorted(std::string_view text, bool descending);
  // Replaces the text of the item at pos; false for a position outside the list. May throw
  // std::bad_alloc, leaving the item as it was.
  bool setText(int32_t pos, std::string_view text);
  bool erase(int32_t pos);
  void clear();

 private:
  // Items are held by plain pointers that the list owns: moving a block's part along on an
  // insertion is then one memmove of pointers, not a move of each text, and an item stays
  // where it is while the list changes around it.
  //
  // Beside each item, its sort key: its first eight bytes folded as the order folds them,
  // as one number. Two items whose keys differ are in the order of their keys, so the
  // searches of sorted insertion read the keys (a block's worth in a few cache lines) and
  // reach an item's text only when the keys are equal; a search of a long list then costs a
  // few cache misses, not one for every step.
  struct Block {
    std::vector<LbItem*> items;
    std::vector<uint64_t> keys;  // keys[i] is the key of items[i]
  };
  static uint64_t keyOf(std::string_view text);
  // The block holding `pos` and the position of its first item; pos must be < count.
  size_t locate(int32_t pos, int32_t* first);
  // The block and offset where sorted insertion puts `text`, and the block's first position.
  void sortedPlace(std::string_view text, bool descending, size_t* block, size_t* offset,
                   int32_t* first);
  // Inserts at `offset` of block `b`, whose first item is at position `first`.
  int32_t insertAt(size_t b, size_t offset, int32_t first, std::string_view text);

  // The Fenwick tree over the block sizes: tree_[i] (1-based) holds the sum of the sizes of
  // blocks (i - lowbit(i)) .. i - 1.
  void treeAdd(size_t b, int32_t delta);
  int32_t treePrefix(size_t b) const;  // the items of blocks 0 .. b - 1
  void treeRebuild();                  // after blocks came or went (lastKeys_ too)

  void noteLastKey(size_t b) { lastKeys_[b] = blocks_[b].keys.back(); }

  std::vector<Block> blocks_;
  std::vector<int32_t> tree_;       // blocks_.size() + 1 entries
  std::vector<uint64_t> lastKeys_;  // the key of each block's last item, for the search
                                    // over the blocks (one small array, mostly in cache)
  int32_t count_ = 0;
  bool hint_ = false;      // whether the two below name a block
  size_t hintBlock_ = 0;   // the block of the last lookup
  int32_t hintFirst_ = 0;  // the position of its first item
};

}  // namespace pmwin::controls
