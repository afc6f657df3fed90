/*
 * Turns a list of codes into a finished block: header, bit stream and end mark.
 * ChooseModesAndWidths first settles a mode for each literal and an offset width for each long
 * match; the loop then writes the codes in order, with a switch before a code whose mode or width
 * differs from the one in force. Codes carry lengths but no positions, so they must cover the
 * input from its start without a gap.
 */
#include "tools/jc_encoder/code_emitter.h"

#include "common/byte_order.h"
#include "container/jc_decoder.h"
#include "container/jc_format.h"
#include "tools/jc_encoder/bit_writer.h"
#include "tools/jc_encoder/mode_width_choice.h"
#include "tools/jc_encoder/prices.h"

namespace suite::jc_encoding {

void EmitJcBlock(const u8* data, u32 size, const std::vector<Code>& codes, const LevelParams& p,
                 std::vector<u8>& block, JcEncodeStats& stats) {
    std::vector<u8> modeOf;
    std::vector<u8> widthOf;
    ChooseModesAndWidths(data, codes, 0, p, JcInitialOffsetWidth, modeOf, widthOf);

    // The header comes first because the writer appends behind it. The checksum is taken over the
    // plain input, not the packed bits.
    block.resize(JcHeaderSize);
    block[0] = JcMagic0;
    block[1] = JcMagic1;
    StoreLe32(block.data() + JcDecodedSizeOffset, size);
    StoreLe32(block.data() + JcChecksumOffset, JcChecksum(data, size));

    BitWriter out(block);
    // Nil matches no mode, so the first literal always brings a switch, while the first long match
    // may do without one.
    u32 mode = Nil;
    u32 width = JcInitialOffsetWidth;
    std::size_t lit = 0;
    std::size_t lng = 0;
    u32 pos = 0;
    for (std::size_t ci = 0; ci < codes.size(); ++ci) {
        const Code& c = codes[ci];
        switch (c.kind) {
        case KindLiteral: {
            const u32 m = modeOf[lit++];
            if (m != mode) {
                ++stats.literalModeChanges;
                out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
                out.Put(JcNearEscape, JcNearValueBits);
                out.Put(JcEscapeLiteralMode, 1);
                out.Put(m == 0 ? 1 : 0, 1);
                if (m != 0) out.Put(ModeBase(m, p.modeStep), JcLiteralBaseBits);
                mode = m;
            }
            ++(m == 0 ? stats.literals8 : stats.literals7);
            out.Put(JcPrefixLiteral, JcPrefixLiteralBits);
            if (m == 0)
                out.Put(data[pos], 8);
            else
                out.Put((data[pos] - ModeBase(m, p.modeStep)) & 0x7Fu, 7);
            break;
        }
        case KindZero:
            ++stats.zeroBytes;
            out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
            out.Put(JcNearZeroByte, JcNearValueBits);
            break;
        case KindNear:
            ++stats.nearBytes;
            out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
            // Adding 1 turns offsets 1 to 14 into 2 to 15, apart from this field's two special
            // values.
            out.Put(c.offset + 1, JcNearValueBits);
            break;
        case KindShort:
            ++stats.shortMatches;
            out.Put(JcPrefixShortMatch, JcPrefixShortMatchBits);
            out.Put(c.offset, JcShortOffsetBits);
            out.Put(c.length - JcShortMatchMinLength, JcShortLengthBits);
            break;
        case KindLong: {
            const u32 w = widthOf[lng++] + WidthMin;
            if (w != width) {
                ++stats.offsetWidthChanges;
                // Offset 0 marks a width switch instead of a short match; the length field then
                // gives the size of the width that follows.
                out.Put(JcPrefixShortMatch, JcPrefixShortMatchBits);
                out.Put(0, JcShortOffsetBits);
                const u32 field = WidthFieldBits(w);
                out.Put(field - JcOffsetWidthBitsBase, JcShortLengthBits);
                out.Put(w, field);
                width = w;
            }
            ++stats.longMatches;
            out.Put(JcPrefixLongMatch, JcPrefixLongMatchBits);
            // With a width of 8, offset 1000 splits into 3 above and 232 below. JcOffsetGammaBase
            // keeps the upper part apart from JcRepeatOffsetGamma, which a repeat puts in the same
            // place.
            out.Gamma((c.offset >> width) + JcOffsetGammaBase);
            out.Put(c.offset & ((1u << width) - 1), width);
            // Gamma writes no bits for 1, so the length less its bonus must be at least 2.
            out.Gamma(c.length - JcLengthBonus(c.offset));
            break;
        }
        case KindRepeat:
            ++stats.repeatMatches;
            out.Put(JcPrefixLongMatch, JcPrefixLongMatchBits);
            out.Gamma(JcRepeatOffsetGamma);
            out.Gamma(c.length);
            break;
        case KindRaw: {
            // Raw blocks in a row share one escape, and the bit after each says whether another
            // follows: two give the escape, 256 bytes, 1, 256 bytes, 0.
            const bool chained = ci > 0 && codes[ci - 1].kind == KindRaw;
            if (!chained) {
                out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
                out.Put(JcNearEscape, JcNearValueBits);
                out.Put(JcEscapeLiteralBlocks, 1);
            }
            ++stats.literalBlocks;
            for (u32 k = 0; k < JcLiteralBlockSize; ++k) out.Put(data[pos + k], 8);
            const bool more = ci + 1 < codes.size() && codes[ci + 1].kind == KindRaw;
            out.Put(more ? 1 : 0, 1);
            break;
        }
        }
        pos += c.length;
    }
    // The end mark has the prefix and zero offset of a width switch; only the length field tells
    // them apart.
    out.Put(JcPrefixShortMatch, JcPrefixShortMatchBits);
    out.Put(0, JcShortOffsetBits);
    out.Put(0, JcShortLengthBits);
    out.Finish();
}

}  // namespace suite::jc_encoding
