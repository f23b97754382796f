// The names of shared objects, any bytes a script may pass. The file name a name encodes to
// stays one entry of the namespace folder (never empty, '/', a zero byte, "." or "..", and
// short enough for any file system); a spelled-out one reads back as the folded name, so
// distinct names never share a file. Then the store itself: an object created under the
// first name is found under the second exactly when the two fold alike.
// An input is one byte giving the first name's length, the first name, the second name.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz.h"
#include "os2err.h"
#include "store/store.h"

namespace {

std::string g_base;

void RemoveBase() {
  std::error_code ignored;
  std::filesystem::remove_all(g_base, ignored);
}

void UseScratchRoot() {
  if (!g_base.empty()) return;
  char tmpl[] = "/dev/shm/tv-fuzz-store-XXXXXX";
  TV_FUZZ_CHECK(mkdtemp(tmpl) != nullptr);
  g_base = tmpl;
  os2::store::SetRootForTesting(g_base + "/ns");
  std::atexit(RemoveBase);
}

int Hex(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

// The folded name back from a spelled-out file name; false when it is no such spelling.
bool Decode(const std::string& file, std::string* name) {
  if (file.empty() || file[0] != 'o') return false;
  name->clear();
  for (size_t i = 1; i < file.size(); ++i) {
    char c = file[i];
    if (c == '%') {
      if (i + 2 >= file.size()) return false;
      int hi = Hex(file[i + 1]), lo = Hex(file[i + 2]);
      if (hi < 0 || lo < 0) return false;
      *name += char(hi * 16 + lo);
      i += 2;
    } else {
      *name += c;
    }
  }
  return true;
}

void CheckEncoding(const std::string& name) {
  std::string folded = os2::store::FoldName(name);
  TV_FUZZ_CHECK(folded.size() == name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    TV_FUZZ_CHECK(folded[i] == ((c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c));
  }
  TV_FUZZ_CHECK(os2::store::FoldName(folded) == folded);

  std::string file = os2::store::EncodeName(folded);
  TV_FUZZ_CHECK(!file.empty() && file.size() <= 255);
  TV_FUZZ_CHECK(file != "." && file != "..");
  TV_FUZZ_CHECK(file.find('/') == std::string::npos && file.find('\0') == std::string::npos);
  std::string back;
  if (Decode(file, &back)) {
    TV_FUZZ_CHECK(back == folded);
  } else {
    // Too long to spell out: 'h' and 32 hexadecimal digits.
    TV_FUZZ_CHECK(file.size() == 33 && file[0] == 'h');
    TV_FUZZ_CHECK(file.find_first_not_of("0123456789abcdef", 1) == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t len = data[0] < rest.size() ? data[0] : rest.size();
  std::string a = rest.substr(0, len), b = rest.substr(len);
  CheckEncoding(a);
  CheckEncoding(b);
  std::string fa = os2::store::FoldName(a), fb = os2::store::FoldName(b);
  if (fa != fb) TV_FUZZ_CHECK(os2::store::EncodeName(fa) != os2::store::EncodeName(fb) ||
                              os2::store::EncodeName(fa)[0] == 'h');

  UseScratchRoot();
  using os2::store::Kind;
  os2::store::Object* made = nullptr;
  APIRET rc = os2::store::Create(a, Kind::kMemory, 64, {}, &made);
  if (a.empty() || fa.back() == '\\') {
    TV_FUZZ_CHECK(rc == ERROR_INVALID_NAME);
    return 0;
  }
  if (a.size() > os2::store::kMaxName) {
    TV_FUZZ_CHECK(rc == ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  TV_FUZZ_CHECK(rc == NO_ERROR && made != nullptr);
  os2::store::Object* found = nullptr;
  rc = os2::store::Open(b, Kind::kMemory, &found);
  bool usable = !b.empty() && fb.back() != '\\' && b.size() <= os2::store::kMaxName;
  if (fa == fb) {
    TV_FUZZ_CHECK(rc == NO_ERROR && os2::store::Data(found) == os2::store::Data(made));
  } else if (usable) {
    TV_FUZZ_CHECK(rc == ERROR_FILE_NOT_FOUND);
  } else {
    TV_FUZZ_CHECK(rc != NO_ERROR);
  }
  if (rc == NO_ERROR) os2::store::Release(found);
  os2::store::Release(made);
  return 0;
}
