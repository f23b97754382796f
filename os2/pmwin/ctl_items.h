// The list box's items: texts of any length (zero bytes included), each with a handle and a
// selection mark, addressed by 32-bit position.
//
// Items live in blocks of at most kBlockMax, so inserting or deleting in the middle of a long
// list moves a block's worth of items, not the whole list; sorted insertion finds its place
// by binary search. A lookup by position walks the block sizes from the last block it used,
// so walking the list in order costs a step per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pmwin {

struct LbItem {
  std::string text;
  uintptr_t handle = 0;
  bool selected = false;
};

// The order of a sorted list box: the letters a to z read as A to Z first, then bytes as
// the tie-break, so "apple" and "Apple" sit together and always in the same order.
int CompareItemText(std::string_view a, std::string_view b);

class LbItems {
 public:
  static constexpr size_t kBlockMax = 512;

  int32_t count() const { return count_; }
  // Null for a position outside 0 .. count - 1.
  LbItem* at(int32_t pos);
  // Inserts before `pos` (0 .. count); answers the position, or -1 when the list is full
  // (INT32_MAX items) or pos is outside.
  int32_t insert(int32_t pos, std::string_view text);
  // Where `text` goes to keep an ascending (or descending) list in order, after any items
  // equal to it.
  int32_t sortedPosition(std::string_view text, bool descending);
  bool erase(int32_t pos);
  void clear();

 private:
  struct Block {
    std::vector<LbItem> items;
  };
  // The block holding `pos` and the position of its first item; pos must be < count.
  size_t locate(int32_t pos, int32_t* first);

  std::vector<Block> blocks_;
  int32_t count_ = 0;
  size_t hintBlock_ = 0;   // the block of the last lookup
  int32_t hintFirst_ = 0;  // the position of its first item
};

}  // namespace pmwin
