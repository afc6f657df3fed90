#pragma once
// Every code's price in exact bits, as the parsers weigh them.

#include "container/jc_format.h"
#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"

namespace suite::jc_encoding {

// A gamma number v >= 2 is one (value bit, continue bit) pair per bit below
// its leading one.
inline u32 GammaBits(u32 v) { return 2 * FloorLog2(v); }

constexpr u32 PrefixLong = JcPrefixLongMatchBits;                              // "01"
constexpr u32 ControlBits = JcPrefixShortMatchBits + JcShortOffsetBits + JcShortLengthBits;
constexpr u32 ShortMatchBits = ControlBits;                                    // 12
constexpr u32 NearBits = JcPrefixNearByteBits + JcNearValueBits;               // 7
constexpr u32 EscapeBits = NearBits + 1;                                       // "001 0000 x"
constexpr u32 RawBlockBits = JcLiteralBlockSize * 8 + 1;                       // bytes and the chain bit
constexpr u32 RawFirstBlockBits = EscapeBits + RawBlockBits;
constexpr u32 Mode8Bits = EscapeBits + 1;
constexpr u32 Mode7Bits = EscapeBits + 1 + JcLiteralBaseBits;
constexpr u32 RepeatBaseBits = PrefixLong + 2;                                 // "01" and gamma 2

inline u32 RepeatBits(u32 length) { return RepeatBaseBits + GammaBits(length); }
inline u32 OffsetBits(u32 offset, u32 width) { return GammaBits((offset >> width) + JcOffsetGammaBase) + width; }
inline u32 WidthFieldBits(u32 width) { return width < 16 ? 4 : width < 32 ? 5 : 6; }
inline u32 WidthChangeBits(u32 width) { return ControlBits + WidthFieldBits(width); }

// A block right after another one goes without the escape.
inline u32 RawBlockBitsAfter(u32 previousKind) { return previousKind == KindRaw ? RawBlockBits : RawFirstBlockBits; }

// The long code of a new offset: the prefix and the offset are priced once,
// each length the match may take on top of them.
struct NewOffsetPrice {
    u32 offsetBits;
    u32 bonus;   // coded lengths are this much shorter

    u32 ShortestLength() const { return bonus + 2; }
    // `length` is at least ShortestLength().
    u32 Bits(u32 length) const { return offsetBits + GammaBits(length - bonus); }
};

inline NewOffsetPrice PriceNewOffset(u32 offset, u32 width) {
    return {PrefixLong + OffsetBits(offset, width), JcLengthBonus(offset)};
}

}  // namespace suite::jc_encoding
