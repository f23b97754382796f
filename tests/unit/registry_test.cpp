// The registration table against the export map and the README, and the loader's walk over
// it. The interpreter's registration calls are replaced here by recorders (this program's
// own definitions win over the shared library's).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

// The reference (docs/reference, one file a family) has one entry, "## Name", for every
// function of the list and every function the companion exports, and none for anything else.
// Its summary line is the list's text: the README's table is made from it.
TEST(Registry, ReferenceHasOneEntryForEveryFunction) {
  std::vector<std::string> want;
  std::vector<std::string> summaries;
#define TV_FN(name, what) want.push_back(#name), summaries.push_back(what);
#include "functions.def"
#undef TV_FN
  std::ifstream map(TV_BINARY_DIR "/src/dialogs-exports.map");  // made from dialogs.def
  ASSERT_TRUE(map);
  std::regex exported(R"(^\s+(Tv\w+);\s*$)");
  for (std::string line; std::getline(map, line);) {
    std::smatch m;
    if (std::regex_match(line, m, exported)) want.push_back(m[1]);
  }
  std::map<std::string, int> entries;
  std::map<std::string, std::string> summary_of;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(TV_SOURCE_DIR "/docs/reference"))
    // The overview and the tools' pages are pages of their own, not families of functions.
    if (e.path().extension() == ".md" && e.path().filename() != "README.md" &&
        e.path().filename() != "tvres.md" && e.path().filename() != "tvstore.md")
      files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    std::ifstream in(file);
    bool code = false;
    std::string pending;  // the entry whose summary line comes next
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("```", 0) == 0) code = !code;
      if (code) continue;
      if (line.rfind("## ", 0) == 0) {
        pending = line.substr(3);
        ++entries[pending];
      } else if (!pending.empty() && !line.empty()) {
        summary_of[pending] = line;
        pending.clear();
      }
    }
  }
  for (const std::string& name : want) EXPECT_EQ(entries[name], 1) << name;
  for (const auto& [name, n] : entries)
    EXPECT_TRUE(std::find(want.begin(), want.end(), name) != want.end())
        << "an entry for no function: " << name;
  for (size_t i = 0; i < summaries.size(); ++i) EXPECT_EQ(summary_of[want[i]], summaries[i]) << want[i];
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
