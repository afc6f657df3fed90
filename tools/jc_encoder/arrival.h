#pragma once
// A way to reach a position in the parse: its price so far and the code
// that arrives there.

#include "bit_math.h"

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

}  // namespace suite::jc_encoding
