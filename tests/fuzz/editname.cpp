// DosEditName on any source name and edit pattern (an input is the source, a zero byte, the
// pattern). The target block is exactly as large as the call is told, so a write past it
// is caught; the name must fit exactly when it is said to, and a pattern without wildcards
// is the new name itself.
#include <cstring>
#include <string>
#include <memory>

#include "fuzz.h"
#include "os2err.h"
#include "os2file.h"

namespace {

// Calls with a block of exactly cb bytes, and returns what it holds as a text.
APIRET Edit(const std::string& source, const std::string& edit, ULONG cb, std::string* out) {
  std::unique_ptr<char[]> block(new char[cb]);  // never null, even for 0 bytes
  APIRET rc = DosEditName(1, source.c_str(), edit.c_str(), block.get(), cb);
  if (rc == NO_ERROR) {
    TV_FUZZ_CHECK(std::memchr(block.get(), 0, cb) != nullptr);
    *out = block.get();
  }
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t cut = all.find('\0');
  std::string source = all.substr(0, cut);
  std::string edit = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  edit = edit.substr(0, edit.find('\0'));

  std::string name;
  APIRET rc = Edit(source, edit, ULONG(source.size() + edit.size() + 1), &name);
  bool separators = source.find_first_of("\\/") != std::string::npos ||
                    edit.find_first_of("\\/") != std::string::npos;
  if (separators) {
    TV_FUZZ_CHECK(rc == ERROR_INVALID_NAME);
    return 0;
  }
  // Every character written comes from the source or the pattern, each used once at most.
  TV_FUZZ_CHECK(rc == NO_ERROR);
  TV_FUZZ_CHECK(name.size() <= source.size() + edit.size());
  if (edit.find_first_of("*?") == std::string::npos) TV_FUZZ_CHECK(name == edit);
  if (edit == "*") TV_FUZZ_CHECK(name == source);

  // The exact size fits; one byte less is an overflow that leaves nothing behind.
  std::string again;
  TV_FUZZ_CHECK(Edit(source, edit, ULONG(name.size() + 1), &again) == NO_ERROR && again == name);
  std::string none;
  TV_FUZZ_CHECK(Edit(source, edit, ULONG(name.size()), &none) == ERROR_BUFFER_OVERFLOW);
  char one[1];
  TV_FUZZ_CHECK(DosEditName(2, source.c_str(), edit.c_str(), one, 1) == ERROR_INVALID_PARAMETER);
  return 0;
}
