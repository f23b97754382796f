// This layer's own text service for laying out lines of a monospace font: the text as UTF-8,
// and the columns each of its characters takes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os2 {

// The text itself when it is UTF-8, else each of its bytes read as a Latin-1 character (as
// GpiCharString reads it), so that pieces cut from it on character boundaries stay text.
std::string TextAsUtf8(std::string_view text);

// The length in bytes of the UTF-8 character at the start of `text` (1 to 4; 1 for a byte that
// starts none), and in *columns the columns it takes on a monospace line: 2 for a wide
// character (CJK), 0 for a combining mark or another character of no width, else 1.
size_t NextCharacter(std::string_view text, int* columns);

}  // namespace os2
