#include "call.h"
#include "tv/threads.h"

#include "os2thread.h"
#include "tv/threads.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace tv {

Call::Call(ULONG argc, PRXSTRING argv, PRXSTRING result)
    : argc_(argv ? argc : 0), argv_(argv), result_(result), buffer_(nullptr), buffer_size_(0) {
  if (result_ && result_->strptr) {
    buffer_ = result_->strptr;
    buffer_size_ = result_->strlength;
  }
}

bool Call::Present(ULONG i) const {
  return i < argc_ && argv_[i].strptr != nullptr && argv_[i].strlength != 0;
}

bool Call::AllPresent(ULONG n) const {
  for (ULONG i = 0; i < n; ++i)
    if (!Present(i)) return false;
  return true;
}

const char* Call::Text(ULONG i) const {
  if (!Present(i)) return "";
  std::string* slot;
  if (i < text_small_.size()) {
    slot = &text_small_[i];
  } else {
    if (text_more_.size() < argc_ - text_small_.size()) text_more_.resize(argc_ - text_small_.size());
    slot = &text_more_[i - text_small_.size()];
  }
  uint32_t bit = i < 32 ? (1u << i) : 0;
  if (bit == 0 || !(text_made_ & bit)) {
    // Readers of this form see the text up to its first zero byte, as the old convention did.
    const char* p = argv_[i].strptr;
    slot->assign(p, strnlen(p, argv_[i].strlength));
    text_made_ |= bit;
  }
  return slot->c_str();
}

std::string_view Call::View(ULONG i) const {
  if (!Present(i)) return "";
  const char* p = argv_[i].strptr;
  return std::string_view(p, strnlen(p, argv_[i].strlength));
}

bool Call::HasZero(ULONG i) const {
  if (!Present(i)) return false;
  return std::memchr(argv_[i].strptr, 0, argv_[i].strlength) != nullptr;
}

bool Call::AnyHasZero(ULONG n) const {
  for (ULONG i = 0; i < n && i < argc_; ++i)
    if (HasZero(i)) return true;
  return false;
}

std::string_view Call::Bytes(ULONG i) const {
  if (!Present(i)) return {};
  return std::string_view(argv_[i].strptr, argv_[i].strlength);
}

void Call::Replace(char* p, size_t n, bool owned) {
  char* old = owned_;
  result_->strptr = p;
  result_->strlength = n;
  owned_ = owned ? p : nullptr;
  if (old && old != p) RexxFreeMemory(old);
}

void Call::SetEmpty() {
  if (!result_) return;
  if (buffer_ && buffer_size_ > 0) {
    // Keep the interpreter's own buffer: an empty text in it is safe to hand back.
    buffer_[0] = '\0';
    Replace(buffer_, 0, false);
    return;
  }
  // No buffer on entry (embedding programs may pass none): a one-byte block of the
  // interpreter's, which it will free.
  char* p = static_cast<char*>(RexxAllocateMemory(1));
  if (p) p[0] = '\0';
  Replace(p, 0, p != nullptr);
}

void Call::Set(std::string_view text) {
  // A result never holds a zero byte: its length is the count of bytes before the first.
  size_t n = text.size();
  if (const void* z = std::memchr(text.data(), 0, n)) n = size_t(static_cast<const char*>(z) - text.data());
  Store(text.data(), n);
}

void Call::SetBytes(std::string_view bytes) { Store(bytes.data(), bytes.size()); }

void Call::Store(const char* data, size_t n) {
  if (!result_) return;
  char* dest;
  bool owned = false;
  if (buffer_ && n < buffer_size_) {
    dest = buffer_;
  } else {
    dest = static_cast<char*>(RexxAllocateMemory(ULONG(n + 1)));
    if (!dest) {
      SetEmpty();
      return;
    }
    owned = true;
  }
  if (n) std::memmove(dest, data, n);
  dest[n] = '\0';
  Replace(dest, n, owned);
}

void Call::SetVF(const char* format, va_list ap) {
  char small[256];
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    SetEmpty();
    return;
  }
  if (size_t(n) < sizeof small) {
    Set(std::string_view(small, size_t(n)));
    return;
  }
  std::vector<char> big(size_t(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, ap);
  Set(std::string_view(big.data(), size_t(n)));
}

void Call::SetF(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  SetVF(format, ap);
  va_end(ap);
}

void Call::SetUnsigned(uint32_t v) { SetF("%u", v); }
void Call::SetSigned(int32_t v) { SetF("%d", v); }

char* Call::InterpreterBuffer(size_t* capacity) const {
  *capacity = buffer_size_;
  return buffer_;
}

std::string_view Call::Result() const {
  if (!result_ || !result_->strptr) return {};
  return std::string_view(result_->strptr, result_->strlength);
}

static APIRET Guarded(Call& call, Body body) {
  try {
    return body(call);
  } catch (...) {
    // Out of memory or any other failure of ours: never let it unwind into the interpreter.
    call.SetEmpty();
    return kIncorrectCall;
  }
}

// Every call is one stretch in which a suspend does not hold the thread, except in a wait of
// the platform layer: it holds it when the call returns, before the program goes on.
APIRET Dispatch(ULONG argc, PRXSTRING argv, PRXSTRING result, Body body) {
  os2::PackageCall bracket;
  Call call(argc, argv, result);
  call.SetEmpty();
  return Guarded(call, body);
}

APIRET DispatchRaw(ULONG argc, PRXSTRING argv, PRXSTRING result, Body body) {
  os2::PackageCall bracket;
  Call call(argc, argv, result);
  return Guarded(call, body);
}

}  // namespace tv
