// A shared memory object used as one text cell: this layer's own service, beyond the old
// platform's shared memory (os2mem.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os2def.h"

namespace os2 {

// A shared object (from DosAllocSharedMem or DosGetNamedSharedMem) as one text cell,
// replaced whole. A store is never seen half done by a fetch in any process, a value of any
// length is kept (beyond the object's own size), and a process killed in the middle of a
// store leaves the previous value in place.
APIRET SharedTextStore(PVOID base, std::string_view text);
APIRET SharedTextFetch(PVOID base, std::string* text);
// The same into a buffer of the caller's: the text's length in *length, and its bytes in
// buffer when they fit in capacity, else ERROR_BUFFER_OVERFLOW (and buffer's bytes are
// undefined).
APIRET SharedTextFetch(PVOID base, char* buffer, size_t capacity, size_t* length);

// The cell of a shared object, for a caller that keeps its access to the object for good
// (the package's globals): found once from the object's address, it stands for the object in
// the same store and fetch without that look-up each time. Null when base is no shared
// object. Valid for as long as the caller holds its access.
struct SharedTextCell;
SharedTextCell* SharedTextCellOf(PVOID base);
APIRET SharedTextStore(SharedTextCell* cell, std::string_view text);
APIRET SharedTextFetch(SharedTextCell* cell, char* buffer, size_t capacity, size_t* length);
APIRET SharedTextFetch(SharedTextCell* cell, std::string* text);

}  // namespace os2
