// Key descriptions such as "ctrl f10" or "alt x", turned into accelerator flags and a key: the
// accelerator functions read them, and the dialog companion types them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::keys {

struct Key {
  uint16_t fs = 0;   // AF_* flags
  uint16_t key = 0;  // a character code (AF_CHAR) or a virtual-key code (AF_VIRTUALKEY)
};

// Flag and key values of the accelerator entries a description produces.
constexpr uint16_t kChar = 0x0001, kVirtualKey = 0x0002, kShift = 0x0008, kControl = 0x0010,
                   kAlt = 0x0020;

// Modifiers are found anywhere in the text ("ctrl", "alt", "shift"); the key is the last
// word, where only blanks separate words and blanks after it stay part of it. One character
// is that character (letters in lower case); a longer word is a key name matched on its first
// characters (all of the name, or three letters for "left" and "right"); an unknown word is a
// virtual key 0.
inline Key ParseKey(std::string_view description) {
  std::string text(description);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  Key k;
  if (text.find("ctrl") != std::string::npos) k.fs |= kControl;
  if (text.find("alt") != std::string::npos) k.fs |= kAlt;
  if (text.find("shift") != std::string::npos) k.fs |= kShift;
  // The last word: back over trailing blanks to its last character, back to the blank
  // before it (or the start), then forward over leading blanks.
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && text[start - 1] != ' ') --start;
  while (start < text.size() && text[start] == ' ') ++start;
  std::string_view word = std::string_view(text).substr(start);
  if (word.size() == 1) {
    k.fs |= kChar;
    k.key = static_cast<unsigned char>(word[0]);
    return k;
  }
  k.fs |= kVirtualKey;
  struct Name {
    const char* name;
    size_t compared;
    uint16_t code;
  };
  static const Name kNames[] = {
      {"f10", 3, 0x29}, {"f11", 3, 0x2A}, {"f12", 3, 0x2B}, {"f13", 3, 0x2C}, {"f14", 3, 0x2D},
      {"f15", 3, 0x2E}, {"f16", 3, 0x2F}, {"f17", 3, 0x30}, {"f18", 3, 0x31}, {"f19", 3, 0x32},
      {"f20", 3, 0x33}, {"f21", 3, 0x34}, {"f22", 3, 0x35}, {"f23", 3, 0x36}, {"f24", 3, 0x37},
      {"f1", 2, 0x20},  {"f2", 2, 0x21},  {"f3", 2, 0x22},  {"f4", 2, 0x23},  {"f5", 2, 0x24},
      {"f6", 2, 0x25},  {"f7", 2, 0x26},  {"f8", 2, 0x27},  {"f9", 2, 0x28},
      {"esc", 3, 0x0F}, {"break", 5, 0x04}, {"backspace", 9, 0x05},
      {"pageup", 6, 0x11}, {"pgup", 4, 0x11}, {"pagedown", 8, 0x12}, {"pgdn", 4, 0x12},
      {"end", 3, 0x13}, {"home", 4, 0x14}, {"left", 3, 0x15}, {"right", 3, 0x17},
      {"up", 2, 0x16}, {"down", 4, 0x18}, {"insert", 6, 0x1A}, {"delete", 6, 0x1B},
      {"del", 3, 0x1B},
  };
  for (const Name& n : kNames) {
    if (word.size() >= n.compared && word.compare(0, n.compared, n.name, n.compared) == 0) {
      k.key = n.code;
      break;
    }
  }
  return k;
}

}  // namespace tv::keys
