#pragma once
// Which codes may start at a position, and at what price: the one rule set
// that both parsers follow. A parser hands over the states that reach the
// position and the matches found there; the rules offer each code to the
// parser's sink, which keeps the cheapest arrivals ahead.
//
// A sink has
//   Offer(length, cost, rep, offset, info)     a code ending within the rows
//                                              the sink keeps ready: at most
//                                              max(JcLiteralBlockSize, lengthSteps)
//   OfferFar(length, cost, rep, offset, info)  a code of any length
//   Reach(length)                              Offers up to `length` follow
// Offers come in a fixed order, because a parser keeps the first of equal
// prices.

#include <algorithm>

#include "container/jc_format.h"
#include "tools/jc_encoder/arrival.h"
#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/byte_match.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/inline_hint.h"
#include "tools/jc_encoder/prices.h"

namespace suite::jc_encoding {

// What a parser knows of the position whose codes are offered.
struct OfferPosition {
    u32 pos;
    u32 room;           // bytes left in the stretch being parsed
    u32 nearDistance;   // 1 to 14 back to the last same byte, or 0
    u32 literalBits;    // price of a plain literal here
    u32 width;          // offset width expected here
};

// The distance back from `pos` to `seen`, the byte's last position, where
// a near byte reaches it; 0 where it does not.
inline u32 NearDistance(u32 pos, u32 seen) { return seen != Nil && pos - seen <= JcNearMaxOffset ? pos - seen : 0; }

struct OfferRules {
    u32 lengthSteps;   // match lengths offered one by one up to this, then only the longest
    // A new-offset match at the cheapest state's last offset is left to the
    // repeat code, which reaches the same ends for fewer bits.
    bool repeatTakesLastOffset;
};

// Offers the codes at `at` from the `stateCount` states in `from` (cheapest
// first; an Infinite cost ends them early), with the `matchCount` matches
// found there (offsets ascending). Returns the longest match seen.
template <typename Sink>
JC_ENCODER_INLINE u32 OfferCodes(const u8* data, const OfferPosition& at, const Arrival* from, u32 stateCount,
                                 const Match* matches, u32 matchCount, const OfferRules& rules, Sink& sink) {
    const u32 i = at.pos;
    const u32 room = at.room;

    // One byte: the zero byte or a near copy beat a plain literal.
    u32 oneBits;
    u32 oneKind;
    u32 oneOffset = 0;
    if (data[i] == 0) {
        oneBits = NearBits;
        oneKind = KindZero;
    } else if (at.nearDistance != 0) {
        oneBits = NearBits;
        oneKind = KindNear;
        oneOffset = at.nearDistance;
    } else {
        oneBits = at.literalBits;
        oneKind = KindLiteral;
    }
    for (u32 s = 0; s < stateCount && from[s].cost != Infinite; ++s)
        sink.Offer(1, from[s].cost + oneBits, from[s].rep, oneOffset, Info(1, s, oneKind));

    if (room >= JcLiteralBlockSize)
        sink.Offer(JcLiteralBlockSize, from[0].cost + RawBlockBitsAfter(InfoKind(from[0].info)), from[0].rep, 0,
                   Info(JcLiteralBlockSize, 0, KindRaw));

    u32 longest = 0;
    // The repeat code, from each state's own last offset.
    for (u32 s = 0; s < stateCount && from[s].cost != Infinite; ++s) {
        const u32 rep = from[s].rep;
        if (rep > i || room < 2) continue;
        if (data[i] != data[i - rep] || data[i + 1] != data[i + 1 - rep]) continue;
        const u32 len = 2 + MatchLength(data + i + 2, data + i + 2 - rep, room - 2);
        longest = std::max(longest, len);
        const u32 base = from[s].cost;
        const u32 stop = std::min(len, rules.lengthSteps);
        for (u32 l = 2; l <= stop; ++l) sink.Offer(l, base + RepeatBits(l), rep, rep, Info(l, s, KindRepeat));
        if (len > stop) sink.OfferFar(len, base + RepeatBits(len), rep, rep, Info(len, s, KindRepeat));
    }

    // New offsets: the price does not depend on the state, so the cheapest
    // state is the only one worth extending.
    const u32 base = from[0].cost;
    const u32 lastOffset = from[0].rep;
    u32 prevLen = 1;
    for (u32 m = 0; m < matchCount; ++m) {
        const u32 off = matches[m].offset;
        const u32 len = matches[m].length;
        longest = std::max(longest, len);
        if (rules.repeatTakesLastOffset && off == lastOffset) {
            prevLen = std::max(prevLen, len);
            continue;
        }
        const NewOffsetPrice price = PriceNewOffset(off, at.width);
        if (len <= prevLen) {
            // A far offset: only its whole length is worth its price.
            if (len >= price.ShortestLength() && (off > JcShortMatchMaxOffset || len > JcShortMatchMaxLength))
                sink.OfferFar(len, base + price.Bits(len), off, off, Info(len, 0, KindLong));
            continue;
        }
        if (off <= JcShortMatchMaxOffset) {
            for (u32 l = prevLen + 1; l <= len && l <= JcShortMatchMaxLength; ++l)
                sink.Offer(l, base + ShortMatchBits, off, off, Info(l, 0, KindShort));
        }
        u32 first = std::max(prevLen + 1, price.ShortestLength());
        if (off <= JcShortMatchMaxOffset) first = std::max(first, JcShortMatchMaxLength + 1);
        const u32 stop = std::min(len, std::max(rules.lengthSteps, first));
        // Past a closer match's length, `first` itself may lie far ahead.
        sink.Reach(stop);
        for (u32 l = first; l <= stop; ++l) sink.Offer(l, base + price.Bits(l), off, off, Info(l, 0, KindLong));
        if (len > stop && len >= first) sink.OfferFar(len, base + price.Bits(len), off, off, Info(len, 0, KindLong));
        prevLen = len;
    }
    return longest;
}

}  // namespace suite::jc_encoding
