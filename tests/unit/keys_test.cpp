#include <gtest/gtest.h>

#include <string>

#include "frame/keys.h"

namespace {

using tv::keys::kAlt;
using tv::keys::kChar;
using tv::keys::kControl;
using tv::keys::kShift;
using tv::keys::kVirtualKey;

struct Case {
  const char* text;
  uint16_t fs;
  uint16_t key;
};

// One row per key description: the flags and key an accelerator entry gets from it.
const Case kCases[] = {
    {"ctrl f10", kVirtualKey | kControl, 0x29},
    {"f1", kVirtualKey, 0x20},
    {"f2", kVirtualKey, 0x21},
    {"f24", kVirtualKey, 0x37},
    {"f25", kVirtualKey, 0x21},  // no three-letter name matches; "f2" compares two
    {"shift alt delete", kVirtualKey | kShift | kAlt, 0x1B},
    {"del", kVirtualKey, 0x1B},
    {"escape", kVirtualKey, 0x0F},
    {"ctrl A", kChar | kControl, 'a'},
    {"ctrl+a", kVirtualKey | kControl, 0},
    {"x ", kVirtualKey, 0},      // a blank after a letter makes a two-character word
    {"f1  ", kVirtualKey, 0x20}, // blanks after a name do not matter
    {"   ", kVirtualKey, 0},
    {"", kVirtualKey, 0},
    {"lefty", kVirtualKey, 0x15},
    {"rig", kVirtualKey, 0x17},
    {"page", kVirtualKey, 0},
    {"pgdn", kVirtualKey, 0x12},
    {"pageup", kVirtualKey, 0x11},
    {"backspac", kVirtualKey, 0},
    {"ALT SHIFT Home", kVirtualKey | kAlt | kShift, 0x14},
    {"  ctrl  up", kVirtualKey | kControl, 0x16},
    {"ctrl\tx", kVirtualKey | kControl, 0},  // a tab does not separate words
    {"altitude q", kChar | kAlt, 'q'},         // modifiers are found anywhere
    {"up down", kVirtualKey, 0x18},
};

TEST(KeyDescriptions, EveryRowParsesToItsEntry) {
  for (const Case& c : kCases) {
    tv::keys::Key k = tv::keys::ParseKey(c.text);
    EXPECT_EQ(c.fs, k.fs) << '"' << c.text << "\" flags";
    EXPECT_EQ(c.key, k.key) << '"' << c.text << "\" key";
  }
}

}  // namespace
