// README.md's table of notification codes against the codes the controls' header defines:
// every code a control sends is in the table, under its name and with its value.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "os2ctl.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NotificationTable, MatchesTheControlsCodes) {
  std::map<std::string, long> readme, header;
  std::string text = Slurp(TV_SOURCE_DIR "/README.md");
  ASSERT_FALSE(text.empty());
  std::regex row(R"(\n\| (\d+) \| `((?:BN|EN|LN|SPBN)_[A-Z]+)` \|)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(readme.emplace((*it)[2].str(), std::stol((*it)[1].str())).second)
        << (*it)[2].str() << " twice in the README";

  std::string h = Slurp(TV_SOURCE_DIR "/os2/include/os2ctl.h");
  std::regex def(R"(\n#define ((?:BN|EN|LN|SPBN)_[A-Z]+) +(0x[0-9A-Fa-f]+|\d+))");
  for (auto it = std::sregex_iterator(h.begin(), h.end(), def); it != std::sregex_iterator(); ++it)
    header[(*it)[1].str()] = std::stol((*it)[2].str(), nullptr, 0);
  // Declared for user buttons, which paint themselves; our buttons never send it.
  ASSERT_EQ(1u, header.erase("BN_PAINT"));

  ASSERT_GE(header.size(), 17u);
  EXPECT_EQ(header, readme);
  // The parse of the header reads the values the controls are built with.
  EXPECT_EQ(SPBN_UPARROW, header["SPBN_UPARROW"]);
  EXPECT_EQ(EN_OVERFLOW, header["EN_OVERFLOW"]);
  EXPECT_EQ(LN_ENTER, header["LN_ENTER"]);
}

}  // namespace
