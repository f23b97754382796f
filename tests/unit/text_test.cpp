/*
 * Feeds tables of short texts to the readers for numbers, ids, stem counts and window handles, and
 * to the helpers that classify, fold and trim characters. Many rows sit at the edge of 32 bits or
 * break a text off at an odd character, because there the readers part ways: one wraps, one
 * saturates, one refuses. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "args.h"
#include "text.h"

namespace {

// One text with the result of three readings side by side, so a row shows where they differ.
// Negative results are kept as their 32-bit pattern: -12 is 4294967284.
struct NumberCase {
  const char* text;
  uint32_t decimal;   // ReadDecimal
  uint32_t base10;    // ReadNumber(.., 10)
  uint32_t base16;    // ReadNumber(.., 16)
};

TEST(Readings, Table) {
  // A reading stops at the first character that is no digit in its base: " 42abc" gives 42 in base
  // 10, but in base 16 the letters a, b and c count too. "ffffffff" reaches all ones by its true
  // value, "100000000" in base 16 by saturating, so that result alone does not tell an overflow.
  const NumberCase cases[] = {
      {"42", 42, 42, 0x42},
      {" 42abc", 42, 42, 0x42abc},
      {" -12xyz", uint32_t(-12), uint32_t(-12), uint32_t(-0x12)},
      {"+7", 7, 7, 7},
      {"xyz", 0, 0, 0},
      {"", 0, 0, 0},
      {"-", 0, 0, 0},
      {"0x1F", 0, 0, 31},
      {"0X1f", 0, 0, 31},
      {"0xg", 0, 0, 0},          // prefix not taken: "0" read, stops at x
      {"\t\n\v\f\r 9", 9, 9, 9},
      {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"4294967296", 0, 0xFFFFFFFFu, 0xFFFFFFFFu},      // decimal wraps, checked reading saturates
      {"-4294967296", 0, 0xFFFFFFFFu, 0xFFFFFFFFu},     // all ones whatever the sign
      {"123456789ab", uint32_t(123456789u), 123456789u, 0xFFFFFFFFu},
      {"ffffffff", 0, 0, 0xFFFFFFFFu},
      {"100000000", 100000000u, 100000000u, 0xFFFFFFFFu},
      {"- 5", 0, 0, 0},          // the sign must touch the digits
      {"--5", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    EXPECT_EQ(tv::ReadDecimal(c.text), c.decimal);
    EXPECT_EQ(tv::ReadNumber(c.text, 10), c.base10);
    EXPECT_EQ(tv::ReadNumber(c.text, 16), c.base16);
  }
  // Decimal accumulation is modulo 2^32 digit by digit.
  uint32_t wrapped = 0;
  // Unsigned arithmetic wraps by definition, so this loop ends at 10^20 - 1 modulo 2^32, which is
  // 1661992959.
  for (char ch : std::string("99999999999999999999")) wrapped = wrapped * 10 + uint32_t(ch - '0');
  EXPECT_EQ(tv::ReadDecimal("99999999999999999999"), wrapped);
  EXPECT_EQ(tv::ReadNumber("99999999999999999999", 10), 0xFFFFFFFFu);
  EXPECT_EQ(tv::ReadDecimalSigned("4294967295"), -1);
}

// The text is a std::string because some rows hold a zero byte, which a plain C string would end
// at. The limit max is itself an accepted id.
struct IdCase {
  std::string text;
  uint32_t max;
  tv::IdText kind;
  uint32_t id;
};

TEST(Readings, StrictIds) {
  using K = tv::IdText;
  const uint32_t pid = 0x7FFFFFFFu, tid = 0xFFFFFFFFu;
  const IdCase cases[] = {
      {"42", pid, K::kId, 42},
      {" \t42  ", pid, K::kId, 42},
      {"007", pid, K::kId, 7},
      {"0", pid, K::kId, 0},  // the caller decides what 0 is
      {"2147483647", pid, K::kId, 2147483647u},
      {"2147483648", pid, K::kInvalid, 0},       // beyond 31 bits
      {"4294967295", tid, K::kId, 4294967295u},
      {"4294967296", tid, K::kInvalid, 0},       // would wrap to 0
      {"4294967297", pid, K::kInvalid, 0},       // would wrap to 1
      {"99999999999999999999999", tid, K::kInvalid, 0},
      {"000000000000000000001", pid, K::kId, 1},  // leading zeros never overflow
      {"12.5", pid, K::kInvalid, 0},
      {"12.0", pid, K::kInvalid, 0},
      {"4.29499145E+9", pid, K::kInvalid, 0},
      {"1E1", pid, K::kInvalid, 0},
      {"3abc", tid, K::kInvalid, 0},
      {"x3", tid, K::kInvalid, 0},
      {"+3", tid, K::kInvalid, 0},
      {"-3", tid, K::kInvalid, 0},
      {"1 2", tid, K::kInvalid, 0},
      {std::string("5\0", 2), tid, K::kInvalid, 0},
      {std::string("\0" "5", 2), tid, K::kInvalid, 0},
      {"abc", tid, K::kNoDigits, 0},
      {"-", tid, K::kNoDigits, 0},
      {"", tid, K::kNoDigits, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text '" + c.text + "'");
    // The start value matches no row, so a refused text passes only if ReadId writes 0 itself.
    uint32_t id = 12345;
    EXPECT_EQ(tv::ReadId(c.text, c.max, &id), c.kind);
    EXPECT_EQ(id, c.id);
  }
}

TEST(Readings, StemCounts) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t count;
  };
  // Looser than the strict ids: "1E1" counts as 1 and a text without a number as 0. Only a
  // negative or too large number is refused, and the count is then 0.
  const Case cases[] = {
      {"3", true, 3},          {" 3 apples", true, 3}, {"1E1", true, 1},
      {"S.0", true, 0},        {"-0", true, 0},        {"4294967295", true, 4294967295u},
      {"-1", false, 0},        {" -5", false, 0},      {"4294967296", false, 0},
      {"4294967297", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    uint32_t count = 12345;
    EXPECT_EQ(tv::ReadCount(c.text, &count), c.ok);
    EXPECT_EQ(count, c.count);
  }
}

TEST(CharacterClasses, WhiteDigitsUpper) {
  // The counter is an int, since an unsigned char could never reach 256 and the loop would not
  // end.
  for (int c = 0; c < 256; ++c) {
    bool white = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    EXPECT_EQ(tv::IsWhite((unsigned char)c), white) << c;
    EXPECT_EQ(tv::IsDigit((unsigned char)c), c >= '0' && c <= '9') << c;
    char up = (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
    EXPECT_EQ(tv::Upper(char(c)), up) << c;  // bytes 128..255 never change
  }
  EXPECT_TRUE(tv::EqualNoCase("aBc\xe4", "AbC\xe4", 4));
  EXPECT_FALSE(tv::EqualNoCase("\xe4", "\xc4", 1));  // only A to Z fold
  // These two differ by 32, as a letter's two cases do, so folding by that bit alone would wrongly
  // match them.
  EXPECT_FALSE(tv::EqualNoCase("[", "{", 1));
}

TEST(TrimCopy, Table) {
  const struct { const char* in; const char* out; } cases[] = {
      {"  a b  ", "a b"}, {" \t \t", ""}, {"", ""}, {"abc", "abc"},
      {"name\r\n", "name"}, {"\va\tb\f", "a\tb"},
  };
  for (const auto& c : cases) EXPECT_EQ(tv::TrimCopy(c.in), c.out) << "'" << c.in << "'";
}

TEST(HwndFromArg, Table) {
  // Hexadecimal digits are read after the token, with blanks allowed before them, and nine digits
  // saturate. Without the token the text is read as decimal, where -5 wraps to 4294967291.
  const struct { const char* in; uint32_t hwnd; } cases[] = {
      {"frame ?HWND1a2", 0x1A2},
      {"?HWND 1a", 0x1A},
      {"?HWNDxyz", 0},
      {"x?HWND00A5", 0xA5},
      {"?HWND123456789", 0xFFFFFFFFu},
      {"?HWNDFFFFFFFF", 0xFFFFFFFFu},
      {"?HWND80000001", 0x80000001u},
      {"?HWND", 0},
      {"?hwnd1a", 0},              // the token is case-sensitive: read as decimal
      {"12 ", 12},
      {"main", 0},
      {"-5", uint32_t(-5)},
      {"2147483649", 2147483649u},
      {"12?HWNDff", 0xFF},         // the token wins wherever it is
  };
  for (const auto& c : cases) EXPECT_EQ(tv::HwndFromArg(c.in), c.hwnd) << "'" << c.in << "'";
}

}  // namespace
