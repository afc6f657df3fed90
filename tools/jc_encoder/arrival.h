#pragma once
// A way to reach a position in the parse: its price so far and the code
// that arrives there.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"

namespace suite::jc_encoding {

struct Arrival {
    u32 cost;
    u32 rep;      // LastOffset after the code that arrives here
    u32 offset;
    u32 info;     // length (24 bits), slot it came from (4 bits), kind (4 bits)
};

constexpr u32 InfoLengthMask = 0xFFFFFFu;
inline u32 Info(u32 length, u32 from, u32 kind) { return length | (from << 24) | (kind << 28); }
inline u32 InfoKind(u32 info) { return info >> 28; }
inline u32 InfoSlot(u32 info) { return (info >> 24) & 15u; }

// Appends the codes along the cheapest way through `span` positions of rows
// of `perRow` arrivals each, the cheapest first in its row: back from the
// end, then in order.
inline void AppendCheapestPath(const Arrival* rows, u32 perRow, u32 span, std::vector<Code>& codes) {
    const std::size_t first = codes.size();
    u32 pos = span;
    u32 slot = 0;
    while (pos > 0) {
        const Arrival& e = rows[std::size_t{pos} * perRow + slot];
        const u32 len = e.info & InfoLengthMask;
        codes.push_back({len, e.offset, static_cast<u8>(InfoKind(e.info))});
        slot = InfoSlot(e.info);
        pos -= len;
    }
    std::reverse(codes.begin() + static_cast<std::ptrdiff_t>(first), codes.end());
}

}  // namespace suite::jc_encoding
