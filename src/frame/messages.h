// A function's messages as a table: one row per return code it knows, so the answers of a
// function read at a glance. The text for a code the table lacks stays the function's own
// ("Unknown return code ..." is spelled three ways across the package).
#pragma once

#include <cstddef>

#include "os2def.h"

namespace tv {

struct Message {
  APIRET rc;
  const char* text;
};

// The text of rc in the table, or null when the table does not know rc.
template <size_t N>
const char* MessageFor(APIRET rc, const Message (&messages)[N]) {
  for (const Message& m : messages)
    if (m.rc == rc) return m.text;
  return nullptr;
}

}  // namespace tv
