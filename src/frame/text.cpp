/*
 * Folds ASCII case and turns text into numbers for REXX arguments and variable values. The readers
 * share the character tests of text.h but treat bad input differently: ReadDecimal wraps,
 * ReadNumber sticks at all ones, and ReadId and ReadCount report a failure that the caller has to
 * check. Those that take a char pointer need zero-terminated text.
 */
#include "text.h"

namespace tv {

void UpperInPlace(char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) s[i] = Upper(s[i]);
}

void UpperInPlace(std::string& s) { UpperInPlace(s.data(), s.size()); }

std::string UpperCopy(std::string_view s) {
  std::string out(s);
  UpperInPlace(out);
  return out;
}

bool EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.data(), prefix.data(), prefix.size());
}

namespace {

const char* SkipWhiteAndSign(const char* s, bool* negative) {
  while (IsWhite(static_cast<unsigned char>(*s))) ++s;
  *negative = false;
  if (*s == '+' || *s == '-') {
    *negative = (*s == '-');
    ++s;
  }
  return s;
}

// Gives -1 for a character that is no digit of the base, which ends the caller's loop: 'a' is 10
// in base 16, but in base 10 it fails v < base, so "12ab" reads as 12.
int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return -1;
  return v < base ? v : -1;
}

}  // namespace

uint32_t ReadDecimal(const char* s) {
  if (s == nullptr) return 0;
  bool negative;
  s = SkipWhiteAndSign(s, &negative);
  uint32_t value = 0;
  for (; IsDigit(static_cast<unsigned char>(*s)); ++s) value = value * 10u + uint32_t(*s - '0');
  // Unsigned subtraction wraps by definition, so "-12" gives 0xFFFFFFF4, the bit pattern of -12.
  return negative ? 0u - value : value;
}

uint32_t ReadNumber(const char* s, int base) {
  if (s == nullptr || (base != 10 && base != 16)) return 0;
  bool negative;
  s = SkipWhiteAndSign(s, &negative);
  // The tests run left to right and stop at the terminator, so s[2] is looked at only after "0x"
  // has matched.
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && DigitValue(s[2], 16) >= 0)
    s += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (int d; (d = DigitValue(*s, base)) >= 0; ++s) {
    value = value * uint64_t(base) + uint64_t(d);
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull;  // keep it bounded; the remaining digits are still consumed
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  uint32_t v = uint32_t(value);
  return negative ? 0u - v : v;
}

IdText ReadId(std::string_view text, uint32_t max, uint32_t* id) {
  *id = 0;
  std::string_view t = TrimView(text);
  bool any_digit = false;
  for (char c : text)
    if (IsDigit(static_cast<unsigned char>(c))) any_digit = true;
  if (!any_digit) return IdText::kNoDigits;
  uint64_t value = 0;
  for (char c : t) {
    if (!IsDigit(static_cast<unsigned char>(c))) return IdText::kInvalid;
    value = value * 10u + uint64_t(c - '0');
    // Checking after each digit keeps value small enough that the next multiplication by 10 fits
    // in 64 bits, however long the text.
    if (value > max) return IdText::kInvalid;
  }
  *id = uint32_t(value);
  return IdText::kId;
}

bool ReadCount(const char* s, uint32_t* count) {
  *count = 0;
  if (s == nullptr) return true;
  bool negative;
  s = SkipWhiteAndSign(s, &negative);
  uint64_t value = 0;
  for (; IsDigit(static_cast<unsigned char>(*s)); ++s) {
    value = value * 10u + uint64_t(*s - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  // "-0" passes as 0; a minus sign before a larger number is refused.
  if (negative && value != 0) return false;
  *count = uint32_t(value);
  return true;
}

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsWhite(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsWhite(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace tv
