// The resolution read from the resource database's text, as xrdb leaves it on the root
// window: the lines a person or a desktop writes, and ones no reading should take.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Declared in the driver's own header (x11/internal.h), which needs the display libraries'
// headers this program does not see.
namespace x11 {
double ResourceDpi(std::string_view db);
}

namespace {

TEST(ResourceDpi, WhatTheDatabaseSays) {
  struct {
    const char* db;
    double dpi;
  } const cases[] = {
      {"Xft.dpi:\t192\n", 192},
      {"Xft.dpi:\t144", 144},                                    // no line feed at the end
      {"Xft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120},
      {"  Xft.dpi :  96.5  \r\n", 96.5},                          // spaces, a fraction, CR LF
      {"Xft*dpi:\t168\n", 168},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},                    // the last one written
      {"Xft.dpi:\t192\nXft.dpi:\tlots\n", 192},                  // a bad later one is no line
      {"", 0},
      {"*dpi:\t192\nXterm.dpi:\t192\nXft.dpix:\t192\n", 0},      // other names
      {"Xft.dpi\t192\n", 0},                                      // no colon
      {"Xft.dpi:\n", 0},
      {"Xft.dpi:\tlots\n", 0},
      {"Xft.dpi:\t192 dpi\n", 0},
      {"Xft.dpi:\t-192\n", 0},
      {"Xft.dpi:\t0\n", 0},
      {"Xft.dpi:\t1.2.3\n", 0},
      {"Xft.dpi:\t99999999999999999999999\n", 0},                // beyond reason, no overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    EXPECT_DOUBLE_EQ(x11::ResourceDpi(c.db), c.dpi);
  }
  // A zero byte inside is a character like any other, not the end of the text.
  EXPECT_DOUBLE_EQ(x11::ResourceDpi(std::string("A:\0\nXft.dpi:\t192\n", 17)), 192);
}

}  // namespace
