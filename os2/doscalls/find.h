// Inside the platform layer only: the name matching of file searches.
#pragma once

namespace doscalls {

// True when `name` matches `pattern`: '*' any run of characters (periods too), '?' exactly
// one character, every other character itself ignoring the case of A to Z. A name without a
// period also matches as if it ended in one, so "*.*" and "foo." find "foo".
bool MatchName(const char* pattern, const char* name);

}  // namespace doscalls
