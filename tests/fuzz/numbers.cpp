// The number readings and window-handle arguments: any text a script passes. Each reading
// is compared with a plain model of it, and a value written out is read back as itself.
#include <cstring>
#include <string>

#include "args.h"
#include "fuzz.h"
#include "text.h"

namespace {

bool White(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int Digit(char c, int base) {
  int v = c >= '0' && c <= '9' ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : 99;
  return v < base ? v : -1;
}

// White space, a sign, then digits: the value modulo 2^32, or all ones when it needs more
// than 32 bits and `saturate` is set. Counted with the digits themselves, not a running sum.
uint32_t Model(const char* s, int base, bool saturate) {
  while (White(*s)) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && Digit(s[2], 16) >= 0) s += 2;
  while (*s == '0') ++s;  // leading zeros never overflow
  uint32_t v = 0;
  unsigned __int128 wide = 0;
  bool big = false;
  for (; Digit(*s, base) >= 0; ++s) {
    v = v * uint32_t(base) + uint32_t(Digit(*s, base));
    if (!big) wide = wide * unsigned(base) + unsigned(Digit(*s, base));
    if (wide > 0xFFFFFFFFu) big = true;
  }
  if (saturate && big) return 0xFFFFFFFFu;
  return neg ? 0u - v : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* s = text.c_str();  // a script's text ends at its first zero byte here

  TV_FUZZ_CHECK(tv::ReadDecimal(s) == Model(s, 10, false));
  TV_FUZZ_CHECK(tv::ReadNumber(s, 10) == Model(s, 10, true));
  TV_FUZZ_CHECK(tv::ReadNumber(s, 16) == Model(s, 16, true));
  TV_FUZZ_CHECK(tv::ReadNumber(s, 7) == 0);

  const char* tag = std::strstr(s, "?HWND");
  TV_FUZZ_CHECK(tv::HwndFromArg(s) == (tag ? Model(tag + 5, 16, true) : Model(s, 10, false)));

  // Written out and read back, any 32-bit value comes back as itself.
  uint32_t x = 0;
  std::memcpy(&x, text.data(), size < 4 ? size : 4);
  std::string lead = text.substr(0, std::strspn(s, " \t\n\v\f\r"));
  TV_FUZZ_CHECK(tv::ReadDecimal((lead + std::to_string(x) + "x").c_str()) == x);
  TV_FUZZ_CHECK(tv::ReadNumber((lead + std::to_string(x)).c_str(), 10) == x);
  char hex[32];
  std::snprintf(hex, sizeof hex, "?HWND%s%x", (x & 1) ? "0x" : "", unsigned(x));
  TV_FUZZ_CHECK(tv::HwndFromArg(hex) == x);
  std::snprintf(hex, sizeof hex, "%u", unsigned(x));
  TV_FUZZ_CHECK(tv::HwndFromArg(hex) == x);

  // A strict id is exactly the digits between white space, within its bound: whatever the
  // text holds (zero bytes too), an id that is read back is the text's only number.
  for (uint32_t max : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
    uint32_t id = 1;
    tv::IdText kind = tv::ReadId(text, max, &id);
    std::string core = tv::TrimCopy(text);
    bool digits_only = !core.empty() && core.find_first_not_of("0123456789") == std::string::npos;
    bool any_digit = text.find_first_of("0123456789") != std::string::npos;
    // The digits' value, or more than any bound when they need over 40 bits.
    uint64_t value = 0;
    if (digits_only) {
      size_t first = core.find_first_not_of('0');
      std::string significant = first == std::string::npos ? "0" : core.substr(first);
      value = significant.size() > 12 ? (uint64_t(1) << 40) : std::stoull(significant);
    }
    if (!any_digit) {
      TV_FUZZ_CHECK(kind == tv::IdText::kNoDigits && id == 0);
    } else if (kind == tv::IdText::kId) {
      TV_FUZZ_CHECK(digits_only && value <= max && id == value);
    } else {
      TV_FUZZ_CHECK(kind == tv::IdText::kInvalid && id == 0);
      TV_FUZZ_CHECK(!digits_only || value > max);
    }
  }

  // Trimming leaves no white space at either end and keeps the middle as it was.
  std::string t = tv::TrimCopy(text);
  TV_FUZZ_CHECK(t.empty() || (!White(t.front()) && !White(t.back())));
  TV_FUZZ_CHECK(text.find(t) != std::string::npos);
  return 0;
}
