#pragma once
// The parse of the thorough levels. A forward pass keeps for each position
// the cheapest ways to get there, one per last offset, because the repeat
// code's price depends on it; each stretch is parsed again with the literal
// modes and offset widths that the pass before chose.

#include <vector>

#include "tools/jc_encoder/arrival.h"
#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/level_params.h"

namespace suite::jc_encoding {

class OptimalParser {
public:
    OptimalParser(const u8* data, u32 size, const LevelParams& p) : data_(data), size_(size), p_(p) {}

    // Appends the codes of the whole input; false when memory runs out.
    bool Parse(std::vector<Code>& codes);

private:
    void ParseChunk(u32 start, u32 end, u32 startRep, u32 arrivals, std::vector<Code>& codes);
    void UpdatePrices(const std::vector<Code>& codes, u32 start, u32 end, u32 initialWidth);

    const u8* data_;
    u32 size_;
    LevelParams p_;

    std::vector<u8> literalBits_;   // price of a plain literal at each position
    std::vector<u8> widthAt_;       // offset width expected at each position

    // Per chunk.
    std::vector<Arrival> arrivals_;
    std::vector<Match> matches_;
    std::vector<u32> matchStart_;
    std::vector<u8> nearOffset_;
};

}  // namespace suite::jc_encoding
