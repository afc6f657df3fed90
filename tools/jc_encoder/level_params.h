#pragma once
// How hard each effort level searches.

#include "tools/jc_encoder/bit_math.h"

namespace suite::jc_encoding {

struct LevelParams {
    u32 arrivals;      // cheapest states kept per position
    u32 passes;        // parses per chunk, each priced with the modes the previous one chose
    u32 pricingArrivals;   // states kept in the passes before the last
    u32 treeDepth;     // nodes visited per position in the binary tree
    u32 niceLength;    // tree comparisons stop here; the longest match is then extended
    u32 nearSteps;     // candidates of the exact two-byte chain
    u32 lengthSteps;   // match lengths tried one by one up to this, then only the longest
    u32 takeAsIs;      // a match this long is taken without looking inside it
    u32 window;        // largest offset, a power of two
    bool hashFinder;   // the small hash tables instead of the tree
    bool farOffsets;   // also offer matches no longer than a closer one
    u32 modeStep;      // distance of the 7-bit literal bases tried
    bool coarseChoices;   // modes and widths chosen per run of codes, not per code
};

inline constexpr LevelParams Levels[10] = {
    // arrivals passes pricing depth nice near lengths asis window hash far step coarse
    {1, 1, 1, 0, 0, 0, 8, 10, 1u << 22, true, false, 32, true},       // 0: unused (clamped to 1)
    {1, 1, 1, 0, 0, 0, 8, 10, 1u << 22, true, false, 32, true},       // 1: fast
    {1, 1, 1, 4, 16, 2, 8, 64, 1u << 22, false, false, 16, false},
    {1, 1, 1, 8, 32, 4, 16, 256, 1u << 22, false, false, 16, false},
    {2, 2, 1, 12, 48, 6, 24, 256, 1u << 23, false, false, 8, false},
    {3, 2, 1, 16, 64, 8, 24, 256, 1u << 23, false, false, 8, false},
    {3, 2, 2, 24, 96, 8, 32, 256, 1u << 23, false, true, 8, false},
    {4, 2, 2, 32, 128, 12, 32, 256, 1u << 24, false, true, 8, false},
    {4, 2, 2, 32, 128, 16, 40, 512, 1u << 24, false, true, 8, false},
    {5, 2, 2, 40, 128, 16, 40, 512, 1u << 24, false, true, 8, false},   // 9: best
};

}  // namespace suite::jc_encoding
