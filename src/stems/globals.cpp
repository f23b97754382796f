// Global variables: texts that every thread and process of the user reaches by name, each
// kept in a named shared memory object.
//
// A value of any length is kept whole (beyond the 4096 bytes of the object), a reader never
// sees a value half replaced by a writer in another process, and RxGetGlobal answers a copy
// of the value, never shared memory itself (the interpreter frees result texts).
#include <cstdint>
#include <cstring>
#include <string>

#include "frame.h"
#include "os2err.h"
#include "os2mem.h"
#include "tv/shared_text.h"

namespace {

constexpr ULONG kObjectSize = 4096;

// The object name of a global: "\SHAREMEM\JXT\" and the trimmed name, upper-cased, so
// ' count ' and 'COUNT' are one global. A name of blanks only gives a name that ends in the
// prefix's backslash, which the platform refuses: such a global can be neither set nor read.
// Usual names are formed on the stack; every call forms one.
class GlobalName {
 public:
  explicit GlobalName(std::string_view name) {
    static constexpr std::string_view kPrefix = "\\SHAREMEM\\JXT\\";
    std::string_view trimmed = tv::TrimView(name);
    size_t n = kPrefix.size() + trimmed.size();
    text_ = small_;
    if (n >= sizeof small_) {
      long_.resize(n);
      text_ = &long_[0];
    }
    std::memcpy(text_, kPrefix.data(), kPrefix.size());
    for (size_t i = 0; i < trimmed.size(); ++i) text_[kPrefix.size() + i] = tv::Upper(trimmed[i]);
    text_[n] = '\0';
  }
  GlobalName(const GlobalName&) = delete;
  GlobalName& operator=(const GlobalName&) = delete;
  const char* c_str() const { return text_; }

 private:
  char small_[256];
  std::string long_;
  char* text_;
};

// The object of a global, created on first use; null when the platform refuses it. An
// existing object is looked up first: that is the common case, and the cheaper call.
PVOID GlobalMemory(const GlobalName& shared) {
  PVOID base = nullptr;
  const ULONG access = PAG_READ | PAG_WRITE | PAG_EXECUTE;
  if (DosGetNamedSharedMem(&base, shared.c_str(), access) == NO_ERROR) return base;
  APIRET rc = DosAllocSharedMem(&base, shared.c_str(), kObjectSize, PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (rc == ERROR_ALREADY_EXISTS) rc = DosGetNamedSharedMem(&base, shared.c_str(), access);
  return rc == NO_ERROR ? base : nullptr;
}

// What a thread remembers of the globals it reached: the name as the script wrote it and the
// object's cell. The package never lets go of a global's object, so a cell once found stays
// that global's for the life of the process (no other process can remove or replace an
// object we hold): nothing needs checking, and a call that finds its name here skips forming
// the object name and the look-ups in the platform layer. Each thread has its own (no lock);
// a slot is one name, replaced by the next name that falls on it. Longer names are not kept.
struct KnownGlobal {
  uint8_t length;
  char name[55];
  os2::SharedTextCell* cell;
};
constexpr size_t kKnownGlobals = 128;
thread_local KnownGlobal tls_known[kKnownGlobals];

KnownGlobal& KnownSlot(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return tls_known[(h ^ h >> 16) % kKnownGlobals];
}

os2::SharedTextCell* Known(std::string_view name) {
  if (name.size() > sizeof KnownGlobal::name) return nullptr;
  const KnownGlobal& k = KnownSlot(name);
  if (k.cell && k.length == name.size() && std::memcmp(k.name, name.data(), name.size()) == 0)
    return k.cell;
  return nullptr;
}

// The cell of a global's object, remembered for the next call.
os2::SharedTextCell* Remember(std::string_view name, PVOID base) {
  os2::SharedTextCell* cell = base ? os2::SharedTextCellOf(base) : nullptr;
  if (!cell || name.size() > sizeof KnownGlobal::name) return cell;
  KnownGlobal& k = KnownSlot(name);
  k.length = uint8_t(name.size());
  std::memcpy(k.name, name.data(), name.size());
  k.cell = cell;
  return cell;
}

// A name holding a zero byte names no global: cut there, it would be another global's.
bool Usable(std::string_view name) { return name.find('\0') == std::string_view::npos; }

bool StoreGlobal(std::string_view name, std::string_view value) {
  if (!Usable(name)) return false;
  os2::SharedTextCell* cell = Known(name);
  if (!cell) cell = Remember(name, GlobalMemory(GlobalName(name)));
  return cell && os2::SharedTextStore(cell, value) == NO_ERROR;
}

}  // namespace

// RxSetGlobal(name, value) -> value, or '' when the global cannot be made.
// RxSetGlobal('cfg.', 'opt.') -> "Stem set": every variable whose name begins with OPT.
// becomes the global CFG. followed by the rest of its name.
// An omitted value reads as the empty text (and as a prefix, matches every variable).
// Values are kept whole, zero bytes included; a name holding a zero byte stores nothing.
TV_FUNCTION(RxSetGlobal) {
  if (!call.CountIs(2) || !call.Present(0)) return tv::kIncorrectCall;
  std::string_view name = tv::TrimView(call.Bytes(0));
  if (name.empty() || name.back() != '.') {
    std::string_view value = call.Given(1);
    if (StoreGlobal(name, value)) call.SetBytes(value);
    return tv::kHandled;
  }
  std::string_view prefix = tv::TrimView(call.Given(1));
  tv::VariableScan scan;
  while (scan.Next()) {
    std::string_view var = scan.Name();
    if (!tv::StartsWithNoCase(var, prefix)) continue;
    StoreGlobal(std::string(name).append(var.substr(prefix.size())), scan.ValueView());
  }
  call.Set("Stem set");
  return tv::kHandled;
}

// RxGetGlobal(name) -> the value; '' for a global that was never set (or set to '').
TV_FUNCTION(RxGetGlobal) {
  if (!call.CountIs(1) || !call.Present(0)) return tv::kIncorrectCall;
  if (!Usable(call.Bytes(0))) return tv::kHandled;
  std::string_view name = call.View(0);
  os2::SharedTextCell* cell = Known(name);
  if (!cell) {
    PVOID memory = nullptr;
    if (DosGetNamedSharedMem(&memory, GlobalName(name).c_str(), PAG_READ | PAG_WRITE | PAG_EXECUTE) !=
        NO_ERROR)
      return tv::kHandled;
    cell = Remember(name, memory);
  }
  // Most values fit on the stack; a longer one is read again into a string of its size.
  char small[512];
  size_t length;
  APIRET rc = os2::SharedTextFetch(cell, small, sizeof small, &length);
  if (rc == NO_ERROR) {
    call.SetBytes(std::string_view(small, length));
  } else if (rc == ERROR_BUFFER_OVERFLOW) {
    std::string value;
    if (os2::SharedTextFetch(cell, &value) == NO_ERROR) call.SetBytes(value);
  }
  return tv::kHandled;
}
