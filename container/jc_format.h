#pragma once
// Layout and code constants of the JC block format, shared by the decoder in
// setup/ and the encoder in tools/.
//
// A block is a 10-byte header (magic, decoded size, checksum) followed by a
// bit stream of 32-bit little-endian words, each read from its most
// significant bit down. The stream is a sequence of codes ended by the end
// code; the rest of the last word is padding. A well-formed block ends right
// after the word that holds the end code: its size is JcHeaderSize plus a
// whole number of words.

#include <cstddef>
#include <cstdint>

namespace suite {

// ---- Header -----------------------------------------------------------------

constexpr unsigned char JcMagic0 = 0x4A;           // 'J'
constexpr unsigned char JcMagic1 = 0x43;           // 'C'
constexpr std::uint16_t JcMagicValue = 0x434A;     // the two bytes read little-endian

constexpr std::size_t JcMagicOffset = 0;
constexpr std::size_t JcDecodedSizeOffset = 2;     // 4 bytes, little-endian
constexpr std::size_t JcChecksumOffset = 6;        // 4 bytes, little-endian; 0 = no checksum
constexpr std::size_t JcStreamOffset = 10;         // first 32-bit word of the bit stream
constexpr std::size_t JcHeaderSize = 10;

constexpr std::uint32_t JcNoChecksum = 0;
constexpr int JcWordBits = 32;                     // the stream is read word by word
constexpr std::size_t JcWordBytes = 4;

// ---- Code prefixes ----------------------------------------------------------
// Prefix bits as read, first bit most significant.

constexpr std::uint32_t JcPrefixLiteral = 0x1;     // "1"
constexpr int JcPrefixLiteralBits = 1;
constexpr std::uint32_t JcPrefixLongMatch = 0x1;   // "01"
constexpr int JcPrefixLongMatchBits = 2;
constexpr std::uint32_t JcPrefixShortMatch = 0x0;  // "000": short match or control
constexpr int JcPrefixShortMatchBits = 3;
constexpr std::uint32_t JcPrefixNearByte = 0x1;    // "001": near byte or escape
constexpr int JcPrefixNearByteBits = 3;

// ---- Long match ("01", gamma g, ...) ----------------------------------------
// g == JcRepeatOffsetGamma reuses LastOffset and is followed by the length as
// a gamma number, with no bonus. Otherwise the offset is
// ((g - JcOffsetGammaBase) << OffsetWidth) | next OffsetWidth bits, and the
// length is the next gamma number plus JcLengthBonus(offset).

constexpr std::uint32_t JcGammaMin = 2;            // the smallest gamma number
constexpr std::uint32_t JcRepeatOffsetGamma = 2;
constexpr std::uint32_t JcOffsetGammaBase = 3;

constexpr std::uint32_t JcInitialLastOffset = 1;
constexpr std::uint32_t JcInitialOffsetWidth = 8;

// Length bonus for a long match with a newly coded offset: offsets below
// JcBonusFourBelow get 4, then 0, 1, 2 and 3 from each threshold up.
constexpr std::uint32_t JcBonusFourBelow = 0x80;       // 0 .. 127       -> 4
constexpr std::uint32_t JcBonusOneFrom = 0x27F;        // 128 .. 638     -> 0, 639 .. -> 1
constexpr std::uint32_t JcBonusTwoFrom = 0x37FF;       // 14335 ..       -> 2
constexpr std::uint32_t JcBonusThreeFrom = 0x10000;    // 65536 ..       -> 3

constexpr std::uint32_t JcLengthBonus(std::uint32_t offset) {
    return offset < JcBonusFourBelow   ? 4
           : offset < JcBonusOneFrom   ? 0
           : offset < JcBonusTwoFrom   ? 1
           : offset < JcBonusThreeFrom ? 2
                                       : 3;
}

// ---- Short match or control ("000", 7-bit o, 2-bit k) -----------------------
// o != 0: copy k + JcShortMatchMinLength bytes from offset o, LastOffset = o.
// o == 0, k == 0: end code.
// o == 0, k == 1..3: the next (k + JcOffsetWidthBitsBase) bits are the new
// OffsetWidth (4, 5 or 6 bits, so widths 0 .. 63 can be coded).

constexpr int JcShortOffsetBits = 7;
constexpr int JcShortLengthBits = 2;
constexpr std::uint32_t JcShortMatchMinLength = 2;
constexpr std::uint32_t JcShortMatchMaxLength = 5;
constexpr std::uint32_t JcShortMatchMaxOffset = 127;
constexpr int JcOffsetWidthBitsBase = 3;

// ---- Near byte or escape ("001", 4-bit v) -----------------------------------
// v == JcNearZeroByte writes 0x00; v == 2..15 copies the byte v - 1 back
// (LastOffset unchanged); v == JcNearEscape reads one more bit: 1 = literal
// blocks, 0 = literal mode.

constexpr int JcNearValueBits = 4;
constexpr std::uint32_t JcNearEscape = 0;
constexpr std::uint32_t JcNearZeroByte = 1;
constexpr std::uint32_t JcNearFirstCopy = 2;       // offset = v - 1, so 1 .. 14
constexpr std::uint32_t JcNearMaxOffset = 14;

// Escape "001 0000 1": blocks of JcLiteralBlockSize raw 8-bit bytes, each
// followed by one bit, 1 = another block follows.
constexpr std::uint32_t JcEscapeLiteralBlocks = 1;
constexpr std::size_t JcLiteralBlockSize = 256;

// Escape "001 0000 0", then bit m: LiteralWidth = 7 + m; width 8 has base 0,
// width 7 is followed by an 8-bit LiteralBase added modulo 256.
constexpr std::uint32_t JcEscapeLiteralMode = 0;
constexpr int JcLiteralWidthBase = 7;
constexpr int JcLiteralBaseBits = 8;

}  // namespace suite
