#pragma once
// The parse of the fast level: one state per position, the finder consulted
// on the way, and prices fixed up front (the modes and widths are still
// chosen when the codes are written).

#include <vector>

#include "bit_math.h"
#include "codes.h"
#include "level_params.h"

namespace suite::jc_encoding {

// Appends the codes of the whole input; false when memory runs out.
bool ParseFast(const u8* data, u32 size, const LevelParams& p, std::vector<Code>& codes);

}  // namespace suite::jc_encoding
