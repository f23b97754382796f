#include "store/internal.h"

namespace store {

// ---------------------------------------------------------------- numbers (registry lock held)

bool TakeNumber(State& s, uint32_t* out) {
  uint8_t* bits = Bitmap(s);
  Header* h = H(s);
  uint64_t start = h->number_hint % kSlots;
  for (uint64_t k = 0; k < kSlots; ++k) {
    uint64_t n = (start + k) % kSlots;
    if (bits[n / 8] == 0xFF) {
      k += 7 - n % 8;
      continue;
    }
    if (!(bits[n / 8] & (1u << (n % 8)))) {
      bits[n / 8] |= uint8_t(1u << (n % 8));
      h->number_hint = n + 1;
      *out = uint32_t(n);
      return true;
    }
  }
  return false;
}

void GiveNumber(State& s, uint32_t n) {
  Bitmap(s)[n / 8] &= uint8_t(~(1u << (n % 8)));
  // Lowest numbers first, so one process's holds lie side by side: the kernel keeps the locks
  // of a file in one list, and neighbouring locks of one process merge into one entry.
  if (n < H(s)->number_hint) H(s)->number_hint = n;
}

}  // namespace store
