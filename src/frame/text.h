// Number readings and character classes shared by every function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

// White space: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Only a to z change; bytes 128 to 255 stay as they are, whatever the locale.
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

void UpperInPlace(char* s, size_t n);
void UpperInPlace(std::string& s);
std::string UpperCopy(std::string_view s);
// Compares n bytes with A to Z folded to a to z and nothing else.
bool EqualNoCase(const char* a, const char* b, size_t n);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Decimal reading: white space, one sign, digits up to the first non-digit, accumulated
// modulo 2^32 without overflow detection. ReadDecimal(" -12xyz") is the pattern of -12.
uint32_t ReadDecimal(const char* s);
inline int32_t ReadDecimalSigned(const char* s) { return int32_t(ReadDecimal(s)); }

// Base 10 or 16 reading with overflow check: a value that needs more than 32 bits gives all
// ones whatever the sign. In base 16 a "0x" prefix is taken only when a hex digit follows.
uint32_t ReadNumber(const char* s, int base);

// Ids of processes and threads, read strictly, since a misread id acts on another process or
// thread: decimal digits alone, white space around them allowed, the value at most `max`.
// A sign, a point, an exponent, a zero byte or any other character, and a value beyond
// `max` (however many digits), make the text no id. A text without any digit is told
// apart: where a thread id of 0 has a meaning, such a text keeps reading as 0.
enum class IdText { kId, kNoDigits, kInvalid };
IdText ReadId(std::string_view text, uint32_t max, uint32_t* id);

// A stem's count as the decimal reading gives it ('3', ' 3 ', '1E1' as 1, 'S.0' as 0), but
// false for a count that is negative or needs more than 32 bits, which would make a loop
// over the items run for ever or stop at a wrapped count.
bool ReadCount(const char* text, uint32_t* count);

// The text without leading and trailing white space; white space inside stays.
std::string_view TrimView(std::string_view s);
// The same as a copy.
inline std::string TrimCopy(std::string_view s) { return std::string(TrimView(s)); }

}  // namespace tv
