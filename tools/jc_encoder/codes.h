#pragma once
// What the parsers produce and the emitter writes: a list of codes, each
// covering `length` bytes; and the matches the finders report.

#include "tools/jc_encoder/bit_math.h"

namespace suite::jc_encoding {

constexpr u32 Infinite = 0xFFFFFFFFu;   // a price that no code reaches
constexpr u32 Nil = 0xFFFFFFFFu;        // no position, no state

enum CodeKind : u8 { KindLiteral, KindNear, KindZero, KindShort, KindLong, KindRepeat, KindRaw };

struct Code {
    u32 length;
    u32 offset;   // match offset; for a near byte the distance 1..14
    u8 kind;
};

struct Match {
    u32 offset;
    u32 length;
};

}  // namespace suite::jc_encoding
