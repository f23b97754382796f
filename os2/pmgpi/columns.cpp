// How many columns a character takes on a character screen (tv/columns.h), for the text
// functions that line up columns: by glib's tables of wide and zero-width characters, the ones
// pango draws by.
#include "tv/columns.h"

#include <glib.h>

namespace os2 {

// A byte that starts no valid UTF-8 sequence is taken as one character of one column, so a
// damaged text still advances and the count never stops.
size_t NextCharacter(std::string_view text, int* columns) {
  *columns = 1;
  if (text.empty()) return 0;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n > text.size()) return 1;
  gunichar c = g_utf8_get_char_validated(text.data(), gssize(n));
  if (c == gunichar(-1) || c == gunichar(-2)) return 1;
  if (g_unichar_iszerowidth(c)) *columns = 0;
  else if (g_unichar_iswide(c)) *columns = 2;
  return n;
}

}  // namespace os2
