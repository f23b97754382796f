// The names of shared objects, any bytes a script may pass. Folding changes a to z only;
// an object created under the first name is found under the second exactly when the two
// fold alike, and no name ever adds a file to the namespace folder.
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
  store::SetRootForTesting(g_base + "/ns");
  std::atexit(RemoveBase);
}

size_t NamespaceFiles() {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(g_base + "/ns")) {
    (void)e;
    ++n;
  }
  return n;
}

void CheckFolding(const std::string& name) {
  std::string folded = store::FoldName(name);
  TV_FUZZ_CHECK(folded.size() == name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    TV_FUZZ_CHECK(folded[i] == ((c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c));
  }
  TV_FUZZ_CHECK(store::FoldName(folded) == folded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t len = data[0] < rest.size() ? data[0] : rest.size();
  std::string a = rest.substr(0, len), b = rest.substr(len);
  CheckFolding(a);
  CheckFolding(b);
  std::string fa = store::FoldName(a), fb = store::FoldName(b);

  UseScratchRoot();
  using store::Kind;
  store::Object* made = nullptr;
  APIRET rc = store::Create(a, Kind::kMemory, 64, {}, &made);
  if (a.empty() || fa.back() == '\\') {
    TV_FUZZ_CHECK(rc == ERROR_INVALID_NAME);
    return 0;
  }
  if (a.size() > store::kMaxName) {
    TV_FUZZ_CHECK(rc == ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  TV_FUZZ_CHECK(rc == NO_ERROR && made != nullptr);
  store::Object* found = nullptr;
  rc = store::Open(b, Kind::kMemory, false, &found);
  bool usable = !b.empty() && fb.back() != '\\' && b.size() <= store::kMaxName;
  if (fa == fb) {
    TV_FUZZ_CHECK(rc == NO_ERROR && store::Data(found) == store::Data(made));
  } else if (usable) {
    TV_FUZZ_CHECK(rc == ERROR_FILE_NOT_FOUND);
  } else {
    TV_FUZZ_CHECK(rc != NO_ERROR);
  }
  if (rc == NO_ERROR) store::Release(found);
  store::Unhold(made);
  TV_FUZZ_CHECK(NamespaceFiles() == 1);  // the registry, nothing a name made
  return 0;
}
