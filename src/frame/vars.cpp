/*
 * Moves values between C++ and the caller's REXX variables through SHVBLOCK requests to
 * RexxVariablePool. Single sets and fetches send one block, while the writer and the stem readers
 * link many blocks so that one pool call serves a batch. Blocks hold bare pointers into names and
 * values, so those strings must stay in place until the pool call returns. Fetched bytes either
 * arrive as interpreter storage, which a Value takes over, or land in fixed slots supplied here,
 * with a second, single fetch for a value too long for its slot.
 */
#include "vars.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "text.h"

namespace tv {

Value& Value::operator=(Value&& o) noexcept {
  // Moving a value onto itself must do nothing: Reset would free the very storage about to be
  // taken over.
  if (this != &o) {
    Reset();
    rx_ = o.rx_;
    o.rx_.strptr = nullptr;
    o.rx_.strlength = 0;
  }
  return *this;
}

void Value::Reset() {
  if (rx_.strptr) RexxFreeMemory(rx_.strptr);
  rx_.strptr = nullptr;
  rx_.strlength = 0;
}

std::string FormatNameV(const char* pattern, va_list ap) {
  char small[256];
  va_list copy;
  va_copy(copy, ap);
  // The first pass consumes the copy, because a va_list can't be walked twice; ap stays fresh for
  // the second pass.
  int n = std::vsnprintf(small, sizeof small, pattern, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminator, so 255 characters still fit in small and 256 take the second
  // pass.
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  // Names of any length work: no fixed buffer to overflow.
  std::string big(size_t(n), '\0');
  std::vsnprintf(big.data(), big.size() + 1, pattern, ap);
  return big;
}

std::string FormatName(const char* pattern, ...) {
  va_list ap;
  va_start(ap, pattern);
  std::string s = FormatNameV(pattern, ap);
  va_end(ap);
  return s;
}

// Stores a pointer to the name, not a copy. The string must be neither changed, moved nor
// destroyed before the pool call that uses the block.
static void FillName(SHVBLOCK* b, std::string& name) {
  b->shvname.strptr = name.data();
  b->shvname.strlength = name.size();
  b->shvnamelen = name.size();
}

ULONG SetVariable(std::string name, std::string_view value) {
  UpperInPlace(name);
  SHVBLOCK b{};
  b.shvcode = RXSHV_SYSET;
  FillName(&b, name);
  b.shvvalue.strptr = const_cast<char*>(value.data());
  b.shvvalue.strlength = value.size();
  b.shvvaluelen = value.size();
  return RexxVariablePool(&b);
}

ULONG FetchVariable(std::string name, Value* out) {
  UpperInPlace(name);
  SHVBLOCK b{};
  b.shvcode = RXSHV_SYFET;
  // shvvalue stays null from the zeroed block, which asks the interpreter to allocate the result;
  // Adopt then makes *out its owner, freeing what *out held before.
  FillName(&b, name);
  ULONG rc = RexxVariablePool(&b);
  out->Adopt(b.shvvalue);
  return rc;
}

ULONG SetVariableF(const char* pattern, std::string_view value, ...) {
  va_list ap;
  va_start(ap, value);
  std::string name = FormatNameV(pattern, ap);
  va_end(ap);
  return SetVariable(std::move(name), value);
}

ULONG FetchVariableF(const char* pattern, Value* out, ...) {
  va_list ap;
  va_start(ap, out);
  std::string name = FormatNameV(pattern, ap);
  va_end(ap);
  return FetchVariable(std::move(name), out);
}

VariableScan::VariableScan() = default;
VariableScan::~VariableScan() = default;

bool VariableScan::Next() {
  name_.Reset();
  value_.Reset();
  // Once the scan has ended, further calls stay false and don't ask the pool again, which could
  // begin a new scan.
  if (done_) return false;
  SHVBLOCK b{};
  b.shvcode = RXSHV_NEXTV;
  ULONG rc = RexxVariablePool(&b);
  // Whatever the interpreter allocated is ours, even on the last step.
  name_.Adopt(b.shvname);
  value_.Adopt(b.shvvalue);
  // RXSHV_LVAR says that no variable is left, so this block carries none. The mask lets the
  // harmless new-variable and truncation bits pass; another bit in rc, or a missing name, ends the
  // scan too.
  if ((b.shvret & RXSHV_LVAR) || (rc & ~ULONG(RXSHV_NEWV | RXSHV_TRUNC | RXSHV_LVAR)) ||
      name_.IsNull()) {
    done_ = true;
    name_.Reset();
    value_.Reset();
    return false;
  }
  return true;
}

VariableWriter::VariableWriter(size_t batch, Naming naming)
    : batch_(batch ? batch : 1), naming_(naming) {
  entries_.reserve(batch_);
  blocks_.reserve(batch_);
}

VariableWriter::~VariableWriter() { Flush(); }

VariableWriter::Entry& VariableWriter::Add(std::string name) {
  if (naming_ == kSymbolic) UpperInPlace(name);
  // Slots left from an earlier batch are used again, so the buffers of their copy strings are too.
  // The other fields still hold old contents, and the caller must set data and size.
  if (used_ == entries_.size()) entries_.emplace_back();
  Entry& e = entries_[used_++];
  e.name = std::move(name);
  return e;
}

void VariableWriter::Added() {
  // Runs after the entry is filled in, so a batch that becomes full goes out complete, the newest
  // entry included.
  if (used_ >= batch_) Flush();
}

void VariableWriter::Set(std::string name, std::string_view value) {
  Entry& e = Add(std::move(name));
  e.copy.assign(value.data(), value.size());
  e.data = nullptr;  // the copy's bytes are taken at Flush: the vector may move it meanwhile
  e.size = value.size();
  Added();
}

void VariableWriter::Set(std::string name, Value value) {
  Entry& e = Add(std::move(name));
  e.owned = std::move(value);
  // This points at the interpreter's allocation, not into the Entry, so it stays right even if the
  // vector moves its entries.
  e.data = e.owned.data();
  e.size = e.owned.size();
  Added();
}

void VariableWriter::SetView(std::string name, std::string_view value) {
  Entry& e = Add(std::move(name));
  e.data = value.data();
  e.size = value.size();
  Added();
}

// Fills digits from the right: 305 stores '5', '0', '3' backwards and the last three bytes are
// appended. Ten places hold the largest index, 4294967295, and the do loop makes index 0 give "0"
// rather than nothing.
std::string VariableWriter::ItemName(std::string_view stem, uint32_t index) {
  // Millions of names a call: the digits are written by hand rather than through printf.
  char digits[10];
  size_t n = 0;
  do {
    digits[sizeof digits - 1 - n++] = char('0' + index % 10);
    index /= 10;
  } while (index);
  std::string name;
  name.reserve(stem.size() + n);
  name.append(stem);
  name.append(digits + sizeof digits - n, n);
  return name;
}

void VariableWriter::SetItem(std::string_view stem, uint32_t index, std::string_view value) {
  Set(ItemName(stem, index), value);
}

void VariableWriter::SetItem(std::string_view stem, uint32_t index, Value value) {
  Set(ItemName(stem, index), std::move(value));
}

void VariableWriter::SetItemView(std::string_view stem, uint32_t index, std::string_view value) {
  SetView(ItemName(stem, index), value);
}

ULONG VariableWriter::Flush() {
  // With nothing gathered the pool isn't called and the previous batch's code is returned, so the
  // destructor's Flush costs nothing after an explicit one.
  if (used_ == 0) return last_rc_;
  // With fetches on, every kFetchEvery-th set is followed by one: that keeps the stem's count
  // of lookups ahead of its collisions at a fraction of the cost of one fetch a set.
  constexpr size_t kFetchEvery = 4;
  // Rounds up, since the first set of each group of four gets the fetch: 10 sets need (10 + 3) / 4
  // = 3 fetches, after sets 0, 4 and 8, which makes 13 blocks.
  const size_t fetches = fetch_between_ ? (used_ + kFetchEvery - 1) / kFetchEvery : 0;
  blocks_.assign(used_ + fetches, SHVBLOCK{});
  const UCHAR set = naming_ == kSymbolic ? RXSHV_SYSET : RXSHV_SET;
  const UCHAR fetch = naming_ == kSymbolic ? RXSHV_SYFET : RXSHV_FETCH;
  set_blocks_.resize(used_);
  size_t at = 0;
  for (size_t i = 0; i < used_; ++i) {
    Entry& e = entries_[i];
    SHVBLOCK& b = blocks_[at];
    // With fetches mixed in, entry and block numbers drift apart: entries 0 to 5 sit in blocks 0,
    // 2, 3, 4, 5 and 7. The search for refused names below needs this map.
    set_blocks_[i] = at++;
    FillName(&b, e.name);
    b.shvcode = set;
    // A null view given to SetView also ends up at copy, but its size is 0, so no leftover bytes
    // there are sent.
    const char* data = e.data ? e.data : e.copy.data();
    b.shvvalue.strptr = const_cast<char*>(data);
    b.shvvalue.strlength = e.size;
    b.shvvaluelen = e.size;
    if (fetch_between_ && (i % kFetchEvery == 0)) {
      SHVBLOCK& f = blocks_[at++];
      FillName(&f, e.name);
      f.shvcode = fetch;
      // The pointer must not be null, or the interpreter would allocate a value for the fetch that
      // nobody here frees.
      f.shvvalue.strptr = &no_room_;  // no bytes offered: nothing is copied
    }
  }
  // Linking waits until blocks_ has its final size, because growth would move the blocks. The last
  // shvnext stays null from the zeroed block and ends the chain.
  for (size_t i = 0; i + 1 < blocks_.size(); ++i) blocks_[i].shvnext = &blocks_[i + 1];
  last_rc_ = RexxVariablePool(blocks_.data());
  // Must come before the release below: the value of a refused set may lie in the entry's owned
  // storage.
  if (keep_refused_) {
    for (size_t i = 0; i < used_; ++i) {
      const SHVBLOCK& b = blocks_[set_blocks_[i]];
      if (b.shvret & RXSHV_BADN)
        refused_.push_back(Refused{entries_[i].name, std::string(b.shvvalue.strptr, entries_[i].size)});
    }
  }
  for (size_t i = 0; i < used_; ++i) entries_[i].owned.Reset();
  used_ = 0;
  return last_rc_;
}

// Results match the input by position, and a refused name leaves a null Value in its place. Names
// are copied batch by batch, so upper-casing doesn't touch the caller's list.
std::vector<Value> FetchNames(const std::vector<std::string>& in, size_t batch) {
  std::vector<Value> out(in.size());
  if (batch == 0) batch = 1;
  std::vector<std::string> names;
  std::vector<SHVBLOCK> blocks;
  for (size_t start = 0; start < in.size(); start += batch) {
    size_t n = std::min(batch, in.size() - start);
    names.assign(in.begin() + long(start), in.begin() + long(start + n));
    blocks.assign(n, SHVBLOCK{});
    for (size_t i = 0; i < n; ++i) {
      UpperInPlace(names[i]);
      blocks[i].shvnext = (i + 1 < n) ? &blocks[i + 1] : nullptr;
      blocks[i].shvcode = RXSHV_SYFET;
      FillName(&blocks[i], names[i]);
    }
    RexxVariablePool(blocks.data());
    for (size_t i = 0; i < n; ++i) out[start + i].Adopt(blocks[i].shvvalue);
  }
  return out;
}

std::vector<Value> FetchItems(std::string_view stem, uint32_t first, uint32_t count,
                              size_t batch) {
  std::vector<Value> out(count);
  if (batch == 0) batch = 1;
  std::string upper_stem = UpperCopy(stem);
  std::vector<std::string> names;
  std::vector<SHVBLOCK> blocks;
  // start is 64 bits wide because a 32-bit one could wrap past a count near 2^32 and loop for
  // ever. The item number is summed in 64 bits for the same reason.
  for (uint64_t start = 0; start < count; start += batch) {
    size_t n = size_t(std::min<uint64_t>(batch, count - start));
    names.resize(n);
    blocks.assign(n, SHVBLOCK{});
    for (size_t i = 0; i < n; ++i) {
      std::string& name = names[i];
      name.assign(upper_stem);
      name.append(std::to_string(uint64_t(first) + start + i));
      blocks[i].shvnext = (i + 1 < n) ? &blocks[i + 1] : nullptr;
      blocks[i].shvcode = RXSHV_SYFET;
      FillName(&blocks[i], name);
    }
    RexxVariablePool(blocks.data());
    for (size_t i = 0; i < n; ++i) out[size_t(start) + i].Adopt(blocks[i].shvvalue);
  }
  return out;
}

namespace {
// Bytes offered per value in a chain; longer values are fetched again on their own.
constexpr size_t kSlot = 256;
// Normal size of a storage block; Keep gives a value larger than this a block of its own size.
constexpr size_t kBlock = size_t(1) << 20;
}  // namespace

// Copies the bytes to the end of the current block and returns where they lie. Growing blocks_
// moves only the owning pointers, not the characters, so views given out earlier stay valid.
const char* FetchedItems::Keep(const char* data, size_t size) {
  // Loops because a block kept from before a Clear may still be too small for a large value. The
  // free end of a block that is passed over stays unused until the next Clear.
  while (size > room_) {
    if (next_ != nullptr && current_ + 1 < blocks_.size()) {
      ++current_;  // a block kept from before a Clear
    } else {
      blocks_.emplace_back(new char[std::max(kBlock, size)]);
      sizes_.push_back(std::max(kBlock, size));
      current_ = blocks_.size() - 1;
    }
    next_ = blocks_[current_].get();
    room_ = sizes_[current_];
  }
  char* at = next_;
  if (size) std::memcpy(at, data, size);
  next_ += size;
  room_ -= size;
  return at;
}

// Goes back to the start of the first block. Views handed out before now point at bytes that the
// next Fetch overwrites.
void FetchedItems::Clear() {
  views_.clear();
  current_ = 0;
  next_ = blocks_.empty() ? nullptr : blocks_[0].get();
  room_ = blocks_.empty() ? 0 : sizes_[0];
}

namespace {

// Asks the pool for items index, index + 1, ... of the stem, n of them, in one chained call:
// each value lands in its own kSlot bytes of slots, or is marked truncated when it is longer.
void FetchChain(const std::string& upper_stem, uint64_t index, size_t n,
                std::vector<std::string>& names, char* slots, std::vector<SHVBLOCK>& blocks) {
  // The caller provides at least n names and n * kSlot bytes of slots. names, slots and blocks
  // must stay unchanged until ChainValue has read the results, since the blocks point into the
  // others.
  blocks.assign(n, SHVBLOCK{});
  for (size_t i = 0; i < n; ++i) {
    std::string& name = names[i];
    name.assign(upper_stem);
    name.append(std::to_string(index + i));
    SHVBLOCK& b = blocks[i];
    b.shvnext = (i + 1 < n) ? &blocks[i + 1] : nullptr;
    b.shvcode = RXSHV_SYFET;
    FillName(&b, name);
    b.shvvalue.strptr = slots + i * kSlot;
    b.shvvalue.strlength = kSlot;
    b.shvvaluelen = kSlot;
  }
  RexxVariablePool(blocks.data());
}

// The value one block of a chain fetched. One too long for its slot is fetched again whole
// into *whole; a name the pool refuses reads as the empty text (a view with no data).
std::string_view ChainValue(const SHVBLOCK& b, const std::string& name, Value* whole) {
  // Failure is tested first, because a refused block's value fields don't describe a fetched
  // value.
  if (b.shvret & (RXSHV_BADN | RXSHV_MEMFL | RXSHV_BADF)) return std::string_view();
  if (b.shvret & RXSHV_TRUNC) {
    FetchVariable(name, whole);
    // The view points into *whole, so the caller must keep that Value alive for as long as it uses
    // the text.
    return whole->view();
  }
  return std::string_view(b.shvvalue.strptr, std::min<size_t>(b.shvvalue.strlength, kSlot));
}

}  // namespace

void FetchedItems::Fetch(std::string_view stem, uint32_t first, uint32_t count, size_t batch) {
  if (batch == 0) batch = 1;
  views_.reserve(views_.size() + count);
  std::string upper_stem = UpperCopy(stem);
  size_t chain = std::min<size_t>(batch, count);
  // Names and slots grow but don't shrink, so repeated Fetch calls on one object reuse them. With
  // count 0 nothing is allocated and the loop doesn't run.
  if (names_.size() < chain) names_.resize(chain);
  if (slot_count_ < chain) {
    slots_.reset(new char[chain * kSlot]);
    slot_count_ = chain;
  }
  for (uint64_t start = 0; start < count; start += batch) {
    size_t n = size_t(std::min<uint64_t>(batch, count - start));
    FetchChain(upper_stem, uint64_t(first) + start, n, names_, slots_.get(), blocks_chain_);
    for (size_t i = 0; i < n; ++i) {
      // Lives for one item: Keep copies a long value out of it before the interpreter storage is
      // released.
      Value whole;
      std::string_view v = ChainValue(blocks_chain_[i], names_[i], &whole);
      if (v.data() == nullptr) views_.emplace_back();
      else views_.emplace_back(Keep(v.data(), v.size()), v.size());
    }
  }
}

void VisitItems(std::string_view stem, uint32_t first, uint32_t count,
                const std::function<bool(std::string_view)>& visit, size_t batch) {
  if (batch == 0) batch = 1;
  std::string upper_stem = UpperCopy(stem);
  size_t chain = std::min<size_t>(batch, count);
  std::vector<std::string> names(chain);
  std::unique_ptr<char[]> slots(new char[std::max<size_t>(chain, 1) * kSlot]);
  std::vector<SHVBLOCK> blocks;
  for (uint64_t start = 0; start < count; start += batch) {
    size_t n = size_t(std::min<uint64_t>(batch, count - start));
    FetchChain(upper_stem, uint64_t(first) + start, n, names, slots.get(), blocks);
    for (size_t i = 0; i < n; ++i) {
      Value whole;
      // A false answer leaves both loops, so no further chain is fetched; items already fetched in
      // this chain are dropped unseen.
      if (!visit(ChainValue(blocks[i], names[i], &whole))) return;
    }
  }
}

// "LINES." and "list" pass. "A.B." fails at its first period, which isn't the last character,
// since B would be a tail part open to substitution. A leading digit or period would make a
// constant symbol, not a variable.
bool IsPlainStem(std::string_view stem) {
  if (stem.empty() || IsDigit(static_cast<unsigned char>(stem[0])) || stem[0] == '.') return false;
  for (size_t i = 0; i < stem.size(); ++i) {
    char c = Upper(stem[i]);
    bool symbol = (c >= 'A' && c <= 'Z') || IsDigit(static_cast<unsigned char>(c)) || c == '!' ||
                  c == '?' || c == '_';
    if (!symbol && !(c == '.' && i + 1 == stem.size())) return false;
  }
  return true;
}

bool FetchCount(std::string_view stem, uint32_t* count) {
  Value v;
  // A string_view need not be zero-terminated, so "%.*s" limits the stem by its length: "LINES."
  // gives the name "LINES.0".
  FetchVariableF("%.*s0", &v, int(stem.size()), stem.data());
  return ReadCount(std::string(v.text()).c_str(), count);
}

}  // namespace tv
