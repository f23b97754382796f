// The registration table against the export map and the README, and the loader's walk over
// it. The interpreter's registration calls are replaced here by recorders (this program's
// own definitions win over the shared library's).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "registry.h"
#include "rexx.h"

static std::vector<std::string> registered, deregistered;

extern "C" APIRET APIENTRY RexxRegisterFunctionDll(PCSZ name, PCSZ library, PCSZ entry) {
  registered.push_back(std::string(name) + "|" + library + "|" + entry);
  return 0;
}
extern "C" APIRET APIENTRY RexxDeregisterFunction(PCSZ name) {
  deregistered.push_back(name);
  return 0;
}

namespace {

std::vector<std::string> Table() {
  std::vector<std::string> names;
  for (const char* const* n = tv::kFunctionTable; *n; ++n) names.push_back(*n);
  return names;
}

// The table is the list, in its order, each name once: what the interpreter registers is what
// functions.def says, whatever it says.
TEST(Registry, TableIsTheListOnceEach) {
  const char* const listed[] = {
#define TV_FN(name, what) #name,
#include "functions.def"
#undef TV_FN
  };
  auto names = Table();
  EXPECT_EQ(names, std::vector<std::string>(std::begin(listed), std::end(listed)));
  EXPECT_EQ(tv::kFunctionCount, names.size());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST(Registry, ExportMapNamesExactlyTheTable) {
  std::ifstream map(TV_BINARY_DIR "/src/exports.map");
  ASSERT_TRUE(map);
  std::vector<std::string> exported;
  std::regex entry(R"(^\s+([A-Za-z]\w*);\s*$)");
  for (std::string line; std::getline(map, line);) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) exported.push_back(m[1]);
  }
  EXPECT_EQ(exported, Table());
}

// The README's table of functions: number, name and description as the list has them, and
// "yes" exactly for the functions the built library exports.
TEST(Registry, ReadmeTableIsTheListAndTellsWhatIsBuilt) {
  struct Listed {
    const char* name;
    const char* what;
  };
  const Listed listed[] = {
#define TV_FN(name, what) {#name, what},
#include "functions.def"
#undef TV_FN
  };
  void* lib = dlopen(TV_BINARY_DIR "/libTolvanes.so", RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // A row as "number name | description | yes-or-nothing", cells trimmed.
  std::vector<std::string> want;
  for (size_t i = 0; i < sizeof listed / sizeof listed[0]; ++i) {
    bool built = dlsym(lib, listed[i].name) != nullptr;
    want.push_back(std::to_string(i + 1) + " " + listed[i].name + " | " + listed[i].what + " | " +
                   (built ? "yes" : ""));
  }
  dlclose(lib);

  std::ifstream readme(TV_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme);
  // Every row that names a function by number, anywhere in the README.
  std::regex row(R"(^\|\s*(\d+)\s*\|\s*`(\w+)`\s*\|\s*([^|]*?)\s*\|\s*([^|]*?)\s*\|\s*$)");
  std::vector<std::string> got;
  for (std::string line; std::getline(readme, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row))
      got.push_back(m[1].str() + " " + m[2].str() + " | " + m[3].str() + " | " + m[4].str());
  }
  ASSERT_EQ(got.size(), want.size()) << "rows in the README";
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

TEST(Registry, LoadSkipsOnlyTheLoaderInTableOrderDropTakesAll) {
  registered.clear();
  deregistered.clear();
  tv::RegisterAll();
  std::vector<std::string> expected;
  for (const auto& n : Table())
    if (n != "Tolvane") expected.push_back(n + "|Tolvanes|" + n);
  EXPECT_EQ(registered, expected);
  tv::DeregisterAll();
  EXPECT_EQ(deregistered, Table());
}

}  // namespace
