#pragma once
// Writes the chosen codes as one JC block: header, bit stream, end code.

#include <vector>

#include "tools/jc_encoder.h"
#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/level_params.h"

namespace suite::jc_encoding {

// `codes` cover the `size` bytes at `data`; the literal modes and offset
// widths are chosen here, over the whole list.
void EmitJcBlock(const u8* data, u32 size, const std::vector<Code>& codes, const LevelParams& p,
                 std::vector<u8>& block, JcEncodeStats& stats);

}  // namespace suite::jc_encoding
