#pragma once
// The parse of the fast level: one state per position, the finder consulted
// on the way, and prices fixed up front (the modes and widths are still
// chosen when the codes are written).

#include <vector>

#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/level_params.h"

namespace suite::jc_encoding {

// Appends the codes of the whole input; false when memory runs out.
bool ParseFast(const u8* data, u32 size, const LevelParams& p, std::vector<Code>& codes);

}  // namespace suite::jc_encoding
