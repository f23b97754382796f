// The calling convention every exported function shares: argument access, the count and
// presence tests, and the only code that ever writes a function's result.
//
// Regina frees a result pointer that is not its own buffer, so a result is either copied
// into the buffer the interpreter handed us or into a block from RexxAllocateMemory. Never
// point a result at a constant, at shared memory or at our own storage.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rexx.h"

namespace tv {

// REXX return codes of the package: 0 handled, 40 incorrect call.
constexpr APIRET kHandled = 0;
constexpr APIRET kIncorrectCall = 40;

class Call {
 public:
  Call(ULONG argc, PRXSTRING argv, PRXSTRING result);
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // --- arguments (index 0 is the first argument) ---
  ULONG Count() const { return argc_; }
  bool CountIs(ULONG n) const { return argc_ == n; }
  bool CountIn(ULONG lo, ULONG hi) const { return argc_ >= lo && argc_ <= hi; }
  bool CountAtLeast(ULONG n) const { return argc_ >= n; }
  // Present: a non-null pointer and a length above 0. An omitted argument and the empty
  // text are both absent.
  bool Present(ULONG i) const;
  // Every index in [0, n) present.
  bool AllPresent(ULONG n) const;
  // The argument as a zero-terminated text ("" when absent). Like the old convention, a
  // reader of this form sees the text up to its first zero byte.
  const char* Text(ULONG i) const;
  // The argument's bytes, zero bytes included; empty when absent.
  std::string_view Bytes(ULONG i) const;
  // The argument as C text, cut at its first zero byte; a view of the interpreter's string,
  // not a copy.
  std::string_view View(ULONG i) const;
  // Omitted (nothing between the commas, a null pointer), as against given, even if empty.
  // The presence test takes both as absent; a function that passes arguments on to a
  // program keeps the difference.
  bool Omitted(ULONG i) const { return i >= argc_ || argv_[i].strptr == nullptr; }
  // The argument's bytes, whether present or the empty text; empty when omitted.
  std::string_view Given(ULONG i) const {
    return Omitted(i) ? std::string_view() : std::string_view(argv_[i].strptr, argv_[i].strlength);
  }
  // True when the argument holds a zero byte. The text forms above stop at the first one,
  // so a name read through them would name another object: 'keep'||'00'x||'.txt' would be
  // the file keep. Functions that take names refuse such a name instead.
  bool HasZero(ULONG i) const;
  // True when any of the first n arguments holds a zero byte.
  bool AnyHasZero(ULONG n) const;
  // A writable copy cut at the first zero byte.
  std::string Copy(ULONG i) const { return std::string(Text(i)); }

  // --- the result ---
  void SetEmpty();
  void Set(std::string_view text);
  // The text whole, zero bytes included, for a function that hands data back unchanged (a
  // global's value); every other result stops at its first zero byte.
  void SetBytes(std::string_view bytes);
  void SetF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetVF(const char* format, va_list ap);
  void SetUnsigned(uint32_t v);
  void SetSigned(int32_t v);
  // The interpreter's own buffer as it was on entry, for the one function whose result is
  // formatted straight into it. Capacity 0 when there was none.
  char* InterpreterBuffer(size_t* capacity) const;
  // The current result, for tests and for functions that read back what they set.
  std::string_view Result() const;

 private:
  ULONG argc_;
  PRXSTRING argv_;
  PRXSTRING result_;
  char* buffer_;         // the interpreter's buffer on entry, or null
  size_t buffer_size_;   // its capacity
  char* owned_ = nullptr;  // a block of ours the result points at, freed when replaced
  // Zero-terminated copies of arguments, made when first asked for: the interpreter's
  // strings are counted, and we do not read past their length.
  mutable std::array<std::string, 4> text_small_;
  mutable std::vector<std::string> text_more_;
  mutable uint32_t text_made_ = 0;

  void Replace(char* p, size_t n, bool owned);
  void Store(const char* data, size_t n);
};

using Body = APIRET (*)(Call&);

// Runs a function body with the result emptied first; an exception that would cross into
// the interpreter becomes an incorrect call instead.
APIRET Dispatch(ULONG argc, PRXSTRING argv, PRXSTRING result, Body body);
// The same without emptying the result first, for the functions that test their arguments
// before touching the result.
APIRET DispatchRaw(ULONG argc, PRXSTRING argv, PRXSTRING result, Body body);

}  // namespace tv

#define TV_API extern "C" __attribute__((visibility("default")))

#define TV_FUNCTION_WITH(NAME, DISPATCH)                                                  \
  static APIRET NAME##_body(tv::Call& call);                                              \
  TV_API APIRET APIENTRY NAME(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) { \
    return DISPATCH(argc, argv, result, NAME##_body);                                     \
  }                                                                                       \
  static APIRET NAME##_body(tv::Call& call)

// Defines an exported REXX function NAME whose body receives `tv::Call& call`.
#define TV_FUNCTION(NAME) TV_FUNCTION_WITH(NAME, tv::Dispatch)

// As TV_FUNCTION, but the result is left as the interpreter supplied it until the body sets it.
#define TV_FUNCTION_RAW(NAME) TV_FUNCTION_WITH(NAME, tv::DispatchRaw)
