// The caller's variables: set, fetch, scan, and batched stem reads and writes.
//
// Names are symbols: they are upper-cased (a to z only) and handed to the interpreter with
// the symbolic requests, so a tail part that names a variable is resolved as a REXX clause
// would resolve it. Stem items are named by appending the tail to the stem name exactly as
// the caller wrote it: "%s0" for the count, "%s%u" for item i.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rexx.h"

namespace tv {

// A value the interpreter allocated for us; released with RexxFreeMemory when dropped.
class Value {
 public:
  Value() { rx_.strptr = nullptr; rx_.strlength = 0; }
  ~Value() { Reset(); }
  Value(Value&& o) noexcept : rx_(o.rx_) { o.rx_.strptr = nullptr; o.rx_.strlength = 0; }
  Value& operator=(Value&& o) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  bool IsNull() const { return rx_.strptr == nullptr; }
  const char* data() const { return rx_.strptr ? rx_.strptr : ""; }
  size_t size() const { return rx_.strptr ? rx_.strlength : 0; }
  std::string_view view() const { return std::string_view(data(), size()); }
  // The text up to its first zero byte, as the old convention reads a fetched value.
  std::string_view text() const { return std::string_view(data(), strnlen(data(), size())); }
  void Reset();
  // Takes ownership of interpreter storage.
  void Adopt(RXSTRING s) { Reset(); rx_ = s; }
  RXSTRING Release() { RXSTRING r = rx_; rx_.strptr = nullptr; rx_.strlength = 0; return r; }

 private:
  RXSTRING rx_;
};

// printf-style name formatting into a text of any length.
std::string FormatName(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string FormatNameV(const char* pattern, va_list ap);

// One symbolic set; the name is upper-cased first. Returns the pool's return code.
ULONG SetVariable(std::string name, std::string_view value);
// One symbolic fetch. A variable without a value comes back as its own name in upper
// case; a name the interpreter refuses comes back as a null value (read as "").
ULONG FetchVariable(std::string name, Value* out);
// The pattern's arguments follow the value, as in the old helpers.
ULONG SetVariableF(const char* pattern, std::string_view value, ...);
ULONG FetchVariableF(const char* pattern, Value* out, ...);

// A scan of all the caller's variables, one at a time. Each step's name and value belong to
// the scan and are released at the next step unless taken.
class VariableScan {
 public:
  VariableScan();
  ~VariableScan();
  VariableScan(const VariableScan&) = delete;
  VariableScan& operator=(const VariableScan&) = delete;

  // Advances; false at the end of the scan (or when the pool refuses it).
  bool Next();
  std::string_view Name() const { return name_.view(); }
  std::string_view ValueView() const { return value_.view(); }
  // Moves this step's storage out of the scan.
  Value TakeName() { return std::move(name_); }
  Value TakeValue() { return std::move(value_); }

 private:
  Value name_, value_;
  bool done_ = false;
};

// Sets gathered into chains and handed to the pool in batches: the pool's cost per call
// dominates single sets. Values are copied unless handed over as Values or as views.
//
// By default names are symbols: upper-cased here and resolved by the interpreter as a clause
// would resolve them. A writer made with kDirect sets names exactly as given (the caller
// upper-cases the stem part), so a tail that came from data stays as it is.
class VariableWriter {
 public:
  enum Naming { kSymbolic, kDirect };
  explicit VariableWriter(size_t batch = 4096, Naming naming = kSymbolic);
  ~VariableWriter();  // flushes what is left
  VariableWriter(const VariableWriter&) = delete;
  VariableWriter& operator=(const VariableWriter&) = delete;

  void Set(std::string name, std::string_view value);
  void Set(std::string name, Value value);
  // Not copied: the bytes must stay valid until the next Flush() the caller makes (a batch
  // that fills up is sent at once, while the bytes are still there).
  void SetView(std::string name, std::string_view value);
  // Sets "<stem><index>", the stem as the caller wrote it.
  void SetItem(std::string_view stem, uint32_t index, std::string_view value);
  void SetItem(std::string_view stem, uint32_t index, Value value);
  void SetItemView(std::string_view stem, uint32_t index, std::string_view value);
  // Sends what is gathered; returns the pool's return code of the last batch.
  ULONG Flush();

  // Sets the pool refused as bad names, kept with a copy of their values once asked for.
  struct Refused {
    std::string name;
    std::string value;
  };
  void KeepRefused() { keep_refused_ = true; }

  // Puts fetches that copy nothing between the sets. Regina counts the lookups in a stem's
  // table only on fetches and reorganises the table when its collisions outrun its lookups;
  // a stem that gains many new items whose tails collide in its hash (NAME and VALUE items,
  // tails from data) is otherwise reorganised over and over, which makes the sets take time
  // growing with the square of their number.
  void FetchBetweenSets() { fetch_between_ = true; }
  std::vector<Refused> TakeRefused() { return std::move(refused_); }

 private:
  struct Entry {
    std::string name;
    std::string copy;
    Value owned;
    const char* data;  // null: the bytes are in copy
    size_t size;
  };
  Entry& Add(std::string name);
  void Added();
  static std::string ItemName(std::string_view stem, uint32_t index);
  size_t batch_;
  Naming naming_;
  std::vector<Entry> entries_;
  size_t used_ = 0;  // entries_ keeps its strings' storage between batches
  std::vector<SHVBLOCK> blocks_;
  ULONG last_rc_ = 0;
  bool keep_refused_ = false;
  bool fetch_between_ = false;
  char no_room_ = 0;
  std::vector<size_t> set_blocks_;  // where each entry's set is in blocks_
  std::vector<Refused> refused_;
};

// True when "<stem><digits>" names the same variable whether it is set directly or as a
// symbol: a stem of symbol characters whose only period is the last one (LINES., LIST).
// Writers of such stems may use kDirect, which the pool serves a little faster.
bool IsPlainStem(std::string_view stem);

// Fetches stem items 1..n (or any list of names) in chains; unset items come back as their
// own upper-case names, as the interpreter gives them.
std::vector<Value> FetchItems(std::string_view stem, uint32_t first, uint32_t count,
                              size_t batch = 4096);
std::vector<Value> FetchNames(const std::vector<std::string>& names, size_t batch = 4096);

// Stem items fetched in chains into storage of our own, packed one after another: faster than
// an interpreter allocation and release per value, and no more memory than the values take.
// Unset items come back as their own upper-case names, as with FetchItems.
class FetchedItems {
 public:
  FetchedItems() = default;
  FetchedItems(std::string_view stem, uint32_t first, uint32_t count, size_t batch = 4096) {
    Fetch(stem, first, count, batch);
  }
  FetchedItems(const FetchedItems&) = delete;
  FetchedItems& operator=(const FetchedItems&) = delete;

  // Appends items first ... first + count - 1.
  void Fetch(std::string_view stem, uint32_t first, uint32_t count, size_t batch = 4096);
  // Forgets the values, keeping the storage for the next Fetch.
  void Clear();
  size_t size() const { return views_.size(); }
  // Valid until Clear or the end of this object.
  std::string_view operator[](size_t i) const { return views_[i]; }

 private:
  const char* Keep(const char* data, size_t size);
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<size_t> sizes_;
  size_t current_ = 0;  // the block being filled
  size_t room_ = 0;     // free bytes at its end
  char* next_ = nullptr;
  std::unique_ptr<char[]> slots_;
  size_t slot_count_ = 0;
  std::vector<std::string> names_;
  std::vector<SHVBLOCK> blocks_chain_;
  std::vector<std::string_view> views_;
};

// Hands stem items first ... first + count - 1 to visit, in order, fetched in chains of
// `batch`. A value is valid only during its call: short values sit in the chain's own slots
// and a long one is fetched by itself and released after its call, so the memory used is one
// chain and one value, however large the stem. Unset items come as their upper-case names.
// visit answers false to stop early.
void VisitItems(std::string_view stem, uint32_t first, uint32_t count,
                const std::function<bool(std::string_view)>& visit, size_t batch = 4096);

// Reads "<stem>0" as a decimal count (an unset count reads as 0). False for a count that
// is negative or needs more than 32 bits (ReadCount), which the caller refuses.
bool FetchCount(std::string_view stem, uint32_t* count);

}  // namespace tv
