// The registration table against the export map, and the loader's walk over it. The
// interpreter's registration calls are replaced here by recorders (this program's own
// definitions win over the shared library's).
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

TEST(Registry, SeventyFourUniqueNamesLoaderEighth) {
  auto names = Table();
  ASSERT_EQ(names.size(), 74u);
  EXPECT_EQ(tv::kFunctionCount, 74u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names[0], "RxBootDrive");
  EXPECT_EQ(names[7], "Tolvane");
  EXPECT_EQ(names[73], "RxMatchWildCard");
}

TEST(Registry, ExportMapNamesExactlyTheTable) {
  std::ifstream map(TV_SOURCE_DIR "/src/frame/exports.map");
  ASSERT_TRUE(map);
  std::vector<std::string> exported;
  std::regex entry(R"(^\s+([A-Za-z]\w*);\s*$)");
  for (std::string line; std::getline(map, line);) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) exported.push_back(m[1]);
  }
  EXPECT_EQ(exported, Table());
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
