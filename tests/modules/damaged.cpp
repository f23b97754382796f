// Resource modules with one fault each, chosen by TV_DAMAGE when built:
//   1 wrong magic, 2 wrong version, 3 an entry count that runs past the module's end,
//   4 a sound table with one entry whose length runs past the end (its other entry is fine).
// Each also exports TvTestAnswer, so procedure lookups have something to find.
#include "os2res.h"
#include "tv/resources.h"

namespace {

const unsigned char kGood[] = {'o', 'k'};
const unsigned char kShort[] = {'x'};

const TvResourceEntry kEntries[] = {
    {RT_BITMAP, 1, sizeof kGood, 0, kGood},
    {RT_BITMAP, 2, TV_DAMAGE == 4 ? 0x7FFFFFF0u : 1u, 0, kShort},
};

constexpr uint32_t kMagic = TV_DAMAGE == 1 ? 0x12345678u : kTvResourceMagic;
constexpr uint32_t kVersion = TV_DAMAGE == 2 ? kTvResourceVersion + 1 : kTvResourceVersion;
constexpr uint32_t kCount = TV_DAMAGE == 3 ? 0x10000000u : 2u;

}  // namespace

extern "C" __attribute__((visibility("default"), used))
const TvResourceDirectory TvResourceTable = {kMagic, kVersion, kCount, 0, kEntries};

extern "C" __attribute__((visibility("default"))) APIRET TvTestAnswer() { return 42; }
