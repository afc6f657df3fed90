/*
 * Checks three ways of decoding a block against each other: a form bounded by a capacity, one that
 * takes only the two addresses, and a decoder that works through a sliding window. Blocks come
 * mostly from a builder that writes codes and can report the bytes they stand for. Well-formed
 * blocks go through ExpectDecodesTo, which runs all three forms and compares error, size and
 * bytes. Fault tests ask instead for the exact error, and several also check what was left in the
 * output. PieceInput and MemorySink stand at the window decoder's two ends.
 */
#include "container/jc_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/jc_stream_builder.h"

namespace suite {
namespace {

using test::FarReachingStream;
using test::JcStreamBuilder;
using Bytes = std::vector<unsigned char>;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Decodes with the bounded form into a buffer of exactly `capacity` bytes.
struct Decoded {
    // On a fault, bytes still holds what was written before it, and untouched places keep their
    // 0xEE fill.
    JcResult result;
    Bytes bytes;
};

// The window decoder's ends: a stream handed over in pieces of a few bytes,
// and an output kept in memory that can fail.
class PieceInput : public JcStreamInput {
public:
    // Keeps a reference, so the block must outlive this object. The block must also hold a full
    // header, or the subtraction in Read would wrap; StreamDecode makes sure of that by returning
    // on a header error first.
    PieceInput(const Bytes& block, std::size_t piece) : block_(block), piece_(piece) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        // Hands out the least of what is asked for, the piece size and what is left. With a piece
        // of 3 and 4 bytes left, the reads give 3, 1 and then 0, which is how the end shows.
        std::size_t n = std::min({size, piece_, block_.size() - at_});
        if (n != 0) std::memcpy(buffer, block_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    const Bytes& block_;
    std::size_t piece_;
    // Starts past the header, because the decoder gets the header already parsed and the input
    // must begin at the first stream word.
    std::size_t at_ = JcHeaderSize;
};

class MemorySink : public JcOutputSink {
public:
    Bytes bytes;
    // Set this before the first write: Write subtracts the stored size from it, which cannot wrap
    // as long as the stored bytes never exceed the limit.
    std::size_t writeLimit = SIZE_MAX;
    bool Write(const unsigned char* data, std::size_t size) override {
        // A write is refused whole, so a failing sink keeps the earlier writes and nothing of the
        // refused one.
        if (size > writeLimit - bytes.size()) return false;
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    bool ReadBack(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        // Tests position first and then compares size with the remainder, so a huge position
        // cannot overflow a sum and pass.
        if (position > bytes.size() || size > bytes.size() - position) return false;
        std::memcpy(buffer, bytes.data() + position, size);
        return true;
    }
};

struct Streamed {
    JcError result;
    Bytes bytes;
    std::size_t peak;
    std::uint64_t readBacks;
};

// The sink is taken by value, so a caller can set its limit beforehand and gets the written bytes
// back through the result, even when decoding failed.
Streamed StreamDecode(const Bytes& block, std::size_t windowBytes, std::size_t piece, MemorySink sink = {}) {
    JcHeader h;
    const JcError headerError = ReadJcHeader(block.data(), block.size(), h);
    if (headerError != JcError::None) return {headerError, {}, 0, 0};
    JcWindowDecoder decoder(windowBytes, 256);
    PieceInput input(block, piece);
    // Decode has to run before the bytes, the peak and the read-back count are taken, so those
    // three start empty or zero and are filled in below.
    Streamed s{decoder.Decode(h, input, &sink), {}, 0, 0};
    s.bytes = std::move(sink.bytes);
    s.peak = decoder.PeakHeldBytes();
    s.readBacks = decoder.ReadBacks();
    return s;
}

Decoded Decode(const Bytes& block, std::size_t capacity) {
    // The 0xEE fill shows which bytes the decoder left alone; a zero fill could be mistaken for
    // decoded zeros.
    Decoded d{{}, Bytes(capacity, 0xEE)};
    d.result = UnpackJcBlock(block.data(), block.size(), d.bytes.data(), capacity);
    return d;
}

// The bounded form, which the window decoder must agree with on every block
// but an empty one, finding the same fault.
Decoded Decode(const Bytes& block) {
    JcHeader h;
    // The capacity comes from the header's own size, so PastCapacity cannot come up here. Tests
    // that want that fault pass a capacity to the other overload.
    Decoded d = Decode(block, ReadJcHeader(block.data(), block.size(), h) == JcError::None ? h.decodedSize : 0);
    // A failed block is handed to the window decoder only when its header claims less than 1 MiB;
    // a block that decoded is compared at any size above zero.
    if (h.decodedSize != 0 && (d.result.Ok() || h.decodedSize < (1u << 20))) {
        const Streamed s = StreamDecode(block, 1024, 3);
        EXPECT_EQ(s.result, d.result.error);
        // After a fault the two must agree on the error but not on the partial output.
        if (d.result.Ok()) {
            EXPECT_EQ(s.bytes, d.bytes);
        }
    }
    return d;
}

// Both forms agree on a well-formed block and give its decoded bytes.
void ExpectDecodesTo(const Bytes& block, const Bytes& expected) {
    Decoded d = Decode(block);
    ASSERT_EQ(d.result.error, JcError::None);
    // This has to hold before the form without a capacity runs: it trusts the header's size, and
    // its buffer below is sized from expected. A failed assertion here leaves this helper but not
    // the test that called it.
    ASSERT_EQ(d.result.size, expected.size());
    EXPECT_EQ(d.bytes, expected);
    Bytes classic(expected.size(), 0);
    const JcResult whole = UnpackJcBlock(block.data(), classic.data());
    EXPECT_EQ(whole.error, JcError::None);
    EXPECT_EQ(whole.size, expected.size());
    EXPECT_EQ(classic, expected);
}

TEST(JcChecksum, MatchesTheKnownValues) {
    struct Case {
        const char* text;
        std::uint32_t checksum;
    } cases[] = {
        {"", 0},
        {"abc", 0},                // fewer than four bytes
        {"abcd", 0xACA5A6A2},
        {"abcdefgh", 0xC5C3C1CC},
        {"abcdefg", 0xDAC0C6CF},   // words "abcd" and "defg" overlap
        {"abcdefghijkl", 0xEAF9F8E6},    // an odd number of whole words
        {"abcdefghijklm", 0x82BEB285},   // and an overlapping last one
    };
    for (const Case& c : cases) {
        // The length comes from strlen, so a case text cannot contain a zero byte. For the 13
        // letters the last word starts at 13 - 4 = 9 and is "jklm", sharing three bytes with the
        // word before it.
        EXPECT_EQ(JcChecksum(reinterpret_cast<const unsigned char*>(c.text), std::strlen(c.text)), c.checksum)
            << c.text;
    }
}

// Sizes run from 0 to 25, which covers each remainder modulo four. The splits include empty pieces
// and pieces shorter than a word, so words straddle the joins. At size 25 the last word is bytes
// 21 to 24, and the run may have been given the first of these in an earlier piece.
TEST(JcChecksum, RunOverPiecesMatchesTheWholeAtEverySplit) {
    Bytes data = FromText("the quick brown fox jumps");
    for (std::size_t size = 0; size <= data.size(); ++size) {
        for (std::size_t first = 0; first <= size; ++first) {
            for (std::size_t second = first; second <= size; ++second) {
                JcChecksumRun run;
                run.Add(data.data(), first);
                run.Add(data.data() + first, second - first);
                run.Add(data.data() + second, size - second);
                ASSERT_EQ(run.Result(), JcChecksum(data.data(), size)) << size << " " << first << " " << second;
            }
        }
    }
}

TEST(JcChecksum, LastWordOverlapsWhenSizeIsNotAMultipleOfFour) {
    Bytes nine = FromText("abcdefghi");
    Bytes asWords = FromText("abcdefghfghi");   // words at 0, 4, then 5
    // Equality for 9 and 12 bytes also shows that the byte count itself does not enter the
    // checksum.
    EXPECT_EQ(JcChecksum(nine.data(), nine.size()), JcChecksum(asWords.data(), asWords.size()));
}

TEST(UnpackJcBlock, WorkedBlockYieldsOneByte) {
    // Ten header bytes, then one word stored low byte first: 0x20D04000. Read from its top bit,
    // nine bits choose the 8-bit literal mode, a 1 marks a literal, 01000001 is 'A', and the zeros
    // that follow hold the end code.
    const Bytes block = {0x4A, 0x43, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0xD0, 0x20};
    ExpectDecodesTo(block, FromText("A"));
    JcStreamBuilder b;
    b.LiteralMode8().Literal('A').End();
    // The builder must give the same bytes as the hand-written block, which ties the streams of
    // the other tests to a known encoding.
    EXPECT_EQ(b.Block(false), block);
}

TEST(UnpackJcBlock, LiteralThenShortMatchRepeatsTheByte) {
    JcStreamBuilder b;
    // Offset 1 with length 4 reads bytes the same copy has just written, so one literal grows to
    // five equal bytes.
    b.LiteralMode8().Literal(0x61).ShortMatch(1, 4).End();
    ExpectDecodesTo(b.Block(), Bytes(5, 0x61));
}

TEST(UnpackJcBlock, RepeatOffsetBeforeAnyMatchCopiesFromOffsetOne) {
    JcStreamBuilder b;
    // No match has set an offset yet, so the starting value of 1 is used.
    b.LiteralMode8().Literal('x').RepeatMatch(3).End();
    ExpectDecodesTo(b.Block(), FromText("xxxx"));
}

TEST(UnpackJcBlock, RepeatOffsetReusesTheLastShortOrLongMatch) {
    JcStreamBuilder b;
    // The repeat after 'd' goes 3 back from "abcabd" and adds "ab". After the long match the
    // remembered offset is 6, so the repeat after 'e' goes 6 back from 15 bytes, to position 9,
    // and adds "ab" again.
    b.LiteralMode8().Literals("abc").ShortMatch(3, 2).Literal('d').RepeatMatch(2);
    b.SetOffsetWidth(4).LongMatch(6, 6).Literal('e').RepeatMatch(2).End();
    ExpectDecodesTo(b.Block(), FromText("abcabdabcabdabeab"));
}

TEST(UnpackJcBlock, LongMatchLengthBonusDependsOnTheOffset) {
    struct Case {
        std::uint32_t offset;
        std::uint32_t bonus;
    } cases[] = {{127, 4},   {128, 0},    {638, 0},    {639, 1},
                 {14334, 1}, {14335, 2},  {65535, 2},  {65536, 3}};
    // Long enough for the largest offset, 65536, and a whole number of 256-byte runs: 257 of them.
    Bytes pattern(65536 + 256);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: bytes 256 apart differ by
    // 1 or 2, so an offset wrong by 256 shows in the output.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 7 + i / 251);
    for (const Case& c : cases) {
        EXPECT_EQ(JcLengthBonus(c.offset), c.bonus) << c.offset;
        // The header's size holds only when the decoder adds exactly this bonus.
        JcStreamBuilder b;
        b.LiteralBlocks(pattern);
        // The coded length is 2 in each case and the bonus makes up the rest: 6 bytes at offset
        // 127, 2 at 128 and 5 at 65536. The offsets sit on both sides of each step in the bonus.
        std::uint32_t length = 2 + c.bonus;
        b.LongMatch(c.offset, length).End();
        ASSERT_EQ(b.Expected().size(), pattern.size() + length);
        ExpectDecodesTo(b.Block(), b.Expected());
    }
}

TEST(UnpackJcBlock, NearCodesWriteZeroOrCopyUpToFourteenBack) {
    JcStreamBuilder b;
    // After 14 literals and the zero there are 15 bytes, so 14 back is position 1, which holds
    // '1'. One back then copies that same '1'.
    b.LiteralMode8().Literals("0123456789abcd").ZeroByte().NearByte(14).NearByte(1).End();
    Bytes expected = FromText("0123456789abcd");
    expected.push_back(0);
    expected.push_back('1');
    expected.push_back('1');
    ExpectDecodesTo(b.Block(), expected);
}

TEST(UnpackJcBlock, NearCopyLeavesLastOffsetAlone) {
    JcStreamBuilder b;
    // The short match sets the offset to 4 and gives "abcdab"; the near copy adds 'd' from 3 back.
    // The repeat still goes 4 back, to position 3, and adds "da". Had the near copy set the offset
    // to 3, it would add "ab".
    b.LiteralMode8().Literals("abcd").ShortMatch(4, 2).NearByte(3).RepeatMatch(2).End();
    ExpectDecodesTo(b.Block(), FromText("abcdabdda"));
}

TEST(UnpackJcBlock, LiteralBlocksWriteRunsOf256Bytes) {
    Bytes raw(768);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(255 - i % 253);
    JcStreamBuilder b;
    b.LiteralBlocks(raw).LiteralMode8().Literal('z').End();
    raw.push_back('z');
    ExpectDecodesTo(b.Block(), raw);
}

TEST(UnpackJcBlock, LiteralModeChangesWidthAndBaseForLaterLiterals) {
    JcStreamBuilder b;
    // In the 7-bit mode the base is added to the code: 0x40 + 0x21 = 0x61 and 0x40 + 0x7F = 0xBF.
    // The sum keeps its low byte, so 0xF0 + 0x20 gives 0x10. Going back to the 8-bit mode drops
    // the base.
    b.LiteralMode8().LiteralCode(0x21).LiteralMode7(0x40).LiteralCode(0x21).LiteralCode(0x7F);
    b.LiteralMode7(0xF0).LiteralCode(0x20).LiteralMode8().LiteralCode(0xFF).End();
    ExpectDecodesTo(b.Block(), Bytes{0x21, 0x61, 0xBF, 0x10, 0xFF});
}

TEST(UnpackJcBlock, OffsetWidthCodesOfFourFiveAndSixBits) {
    // The widths sit on both sides of 15/16 and 31/32, where the number needs one more bit.
    for (std::uint32_t width : {0u, 1u, 4u, 15u, 16u, 31u, 32u, 40u, 63u}) {
        JcStreamBuilder b;
        b.LiteralMode8().Literals("abcdefghijklmnopqrstuvwxyz").SetOffsetWidth(width);
        // At these offsets the bonus is 4, so the coded lengths are 3 and 2.
        b.LongMatch(20, 7).LongMatch(9, 6).End();
        ExpectDecodesTo(b.Block(), b.Expected());
    }
}

TEST(UnpackJcBlock, OffsetWidthZeroTakesTheOffsetFromTheGammaAlone) {
    // g = 3 + offset with no low bits.
    JcStreamBuilder b;
    b.LiteralMode8().Literals("abc").SetOffsetWidth(0, 4);
    // The codes are written bit by bit: 5 - 3 gives offset 2, and six bytes are copied from "bc",
    // which with the three literals makes the 9 in the header.
    b.Bits(0x1, 2).Gamma(3 + 2).Gamma(2);   // offset 2, length 2 + bonus 4
    b.End();
    ExpectDecodesTo(b.Block(9, 0), FromText("abcbcbcbc"));
}

TEST(UnpackJcBlock, WideOffsetKeepsTheLow32BitsAndShiftsModulo32) {
    // Width 40: the gamma part is shifted by 8, and the top 8 of the 40
    // offset bits are dropped.
    JcStreamBuilder b;
    b.LiteralMode8().Literals("0123456789").SetOffsetWidth(40, 6);
    // A gamma of 3 adds nothing to the offset, and of the 40 bits 0xAB00000007 only 7 is left.
    // Going 7 back from ten bytes starts at '3', and 2 + 4 bytes are copied.
    b.Bits(0x1, 2).Gamma(3).Bits((std::uint64_t{0xAB} << 32) | 7, 40).Gamma(2);
    b.End();
    ExpectDecodesTo(b.Block(16, 0), FromText("0123456789345678"));
}

TEST(UnpackJcBlock, GammaNumbersKeepTheLow32Bits) {
    // Length 2^32 + 3 wraps to 3.
    JcStreamBuilder b;
    // A repeat match gets no length bonus, so the wrapped length of 3 plus the literal gives the 4
    // bytes in the header.
    b.LiteralMode8().Literal('q').Bits(0x1, 2).Gamma(JcRepeatOffsetGamma).Gamma((std::uint64_t{1} << 32) + 3);
    b.End();
    ExpectDecodesTo(b.Block(4, 0), FromText("qqqq"));
}

TEST(UnpackJcBlock, CopiesOverlapTheirOwnOutputAtEveryOffset) {
    for (std::uint32_t offset = 1; offset <= 20; ++offset) {
        JcStreamBuilder b;
        b.LiteralMode8().Literals("ABCDEFGHIJKLMNOPQRSTUVWXYZ").SetOffsetWidth(4);
        // A length of 40 is longer than any offset here, so the copy always runs into its own
        // output and must repeat with the period of the offset.
        b.LongMatch(offset, 40).LongMatch(offset, 6).ShortMatch(offset, 5).End();
        ExpectDecodesTo(b.Block(), b.Expected());
    }
}

TEST(UnpackJcBlock, ZeroStoredChecksumSkipsTheCheck) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("whatever").End();
    ExpectDecodesTo(b.Block(8, 0), FromText("whatever"));
}

TEST(UnpackJcBlock, WrongChecksumIsNamedAndLeavesTheBytes) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("abcdefg").End();
    // 0xDAC0C6CF is the checksum of "abcdefg" in the table of known values; one bit is flipped.
    Bytes block = b.Block(7, 0xDAC0C6CF ^ 1);
    Decoded d = Decode(block);
    EXPECT_EQ(d.result.error, JcError::ChecksumMismatch);
    EXPECT_EQ(d.result.size, 0u);
    // The checksum can be compared only after all bytes are written, so the size is reported as 0
    // although the output is complete.
    EXPECT_EQ(d.bytes, FromText("abcdefg"));
    Bytes classic(7, 0);
    EXPECT_EQ(UnpackJcBlock(block.data(), classic.data()).error, JcError::ChecksumMismatch);
    EXPECT_EQ(Decode(b.Block(7, 0xDAC0C6CF)).result.size, 7u);
}

TEST(UnpackJcBlock, SizeBelowFourWithAChecksumNeverMatches) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("abc").End();
    // Fewer than four bytes have the checksum 0, and a stored 0 means no check, so any other
    // stored value has to fail.
    EXPECT_EQ(Decode(b.Block(3, 1)).result.error, JcError::ChecksumMismatch);
    EXPECT_EQ(Decode(b.Block(3, 0)).result.size, 3u);
}

TEST(UnpackJcBlock, WrongMagicWritesNothing) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("abcd").End();
    Bytes block = b.Block();
    block[1] = 'D';
    Decoded d = Decode(block, 4);
    EXPECT_EQ(d.result.error, JcError::WrongMagic);
    EXPECT_EQ(d.result.size, 0u);
    EXPECT_EQ(d.bytes, Bytes(4, 0xEE));
    EXPECT_EQ(UnpackJcBlock(block.data(), d.bytes.data()).error, JcError::WrongMagic);
    EXPECT_EQ(d.bytes, Bytes(4, 0xEE));
}

TEST(UnpackJcBlock, NullAddressesAreNamed) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("abcd").End();
    Bytes block = b.Block();
    unsigned char out[4];
    JcHeader h;
    EXPECT_EQ(ReadJcHeader(nullptr, 10, h), JcError::NoAddress);
    // The third call passes a null block of size 0 and still expects NoAddress, so the addresses
    // must be tested before the sizes.
    for (const JcResult& r : {UnpackJcBlock(nullptr, out), UnpackJcBlock(block.data(), nullptr),
                              UnpackJcBlock(nullptr, 0, out, 4), UnpackJcBlock(block.data(), block.size(), nullptr, 4)}) {
        EXPECT_EQ(r.error, JcError::NoAddress);
        EXPECT_EQ(r.size, 0u);
    }
}

// Streams that would overrun or that disagree with their header, each
// named by the fault found first.
TEST(UnpackJcBlock, CorruptStreamsNameTheirFault) {
    struct Case {
        const char* what;
        Bytes block;
        std::size_t capacity;
        JcError error;
    };
    // Lets a table entry build its stream in place and choose the header's size afterwards with
    // Block.
    auto stream = [](auto build) {
        JcStreamBuilder b;
        build(b);
        return b;
    };
    JcStreamBuilder good = stream([](JcStreamBuilder& b) { b.LiteralMode8().Literals("hello").End(); });
    Bytes goodBlock = good.Block();
    Bytes cut = goodBlock;
    // Drops exactly one word, the one with the end code, so the words that are left are whole.
    cut.resize(cut.size() - 4);
    Bytes headerOnly(goodBlock.begin(), goodBlock.begin() + JcHeaderSize);

    // Checksums are stored as 0 so that a checksum fault cannot hide the one under test. The
    // PastDecodedSize entries have a capacity above the header's size, so it is the decoded size
    // that stops them and not the buffer.
    Case cases[] = {
        {"literal before a literal mode", stream([](JcStreamBuilder& b) { b.Bit(1).Bits('a', 8).End(); }).Block(1, 0), 1, JcError::LiteralBeforeMode},
        {"short match before any output", stream([](JcStreamBuilder& b) { b.ShortMatch(1, 2).End(); }).Block(2, 0), 2, JcError::OffsetBeforeStart},
        {"short match from before the start",
         stream([](JcStreamBuilder& b) { b.LiteralMode8().Literals("ab").ShortMatch(3, 2).End(); }).Block(4, 0), 4, JcError::OffsetBeforeStart},
        {"long match from before the start",
         stream([](JcStreamBuilder& b) { b.LiteralMode8().Literals("ab").LongMatch(300, 5).End(); }).Block(7, 0), 7, JcError::OffsetBeforeStart},
        {"long match with offset 0",
         stream([](JcStreamBuilder& b) { b.LiteralMode8().Literal('a').Bits(1, 2).Gamma(3).Bits(0, 8).Gamma(2).End(); })
             .Block(7, 0), 7, JcError::OffsetBeforeStart},
        {"repeat offset before any output", stream([](JcStreamBuilder& b) { b.RepeatMatch(2).End(); }).Block(2, 0), 2, JcError::OffsetBeforeStart},
        {"near copy before any output", stream([](JcStreamBuilder& b) { b.NearByte(1).End(); }).Block(1, 0), 1, JcError::OffsetBeforeStart},
        {"offset wrapped by a huge gamma",
         stream([](JcStreamBuilder& b) {
             // The gamma keeps its low 32 bits, 1, and 1 - 3 wraps to 0xFFFFFFFE. Shifted by the
             // starting width of 8, plus the low bits 1, it gives offset 0xFFFFFE01, far before
             // the single byte written.
             b.LiteralMode8().Literal('a').Bits(1, 2).Gamma((std::uint64_t{1} << 33) + 1).Bits(1, 8).Gamma(2).End();
         }).Block(7, 0), 7, JcError::OffsetBeforeStart},
        {"literal past the decoded size", stream([](JcStreamBuilder& b) { b.LiteralMode8().Literals("abc").End(); }).Block(2, 0), 8, JcError::PastDecodedSize},
        {"match past the decoded size",
         stream([](JcStreamBuilder& b) { b.LiteralMode8().Literal('a').ShortMatch(1, 5).End(); }).Block(4, 0), 8, JcError::PastDecodedSize},
        {"zero byte past the decoded size", stream([](JcStreamBuilder& b) { b.ZeroByte().ZeroByte().End(); }).Block(1, 0), 8, JcError::PastDecodedSize},
        {"literal blocks past the decoded size", stream([](JcStreamBuilder& b) { b.LiteralBlocks(Bytes(256, 1)).End(); }).Block(255, 0), 512, JcError::PastDecodedSize},
        {"decoded size above the capacity", goodBlock, 4, JcError::PastCapacity},
        {"stream writes less than the decoded size", good.Block(6, 0), 6, JcError::SizeMismatch},
        {"last word missing", cut, 5, JcError::StreamCutShort},
        {"no stream at all", headerOnly, 5, JcError::StreamCutShort},
        {"header cut short", Bytes(goodBlock.begin(), goodBlock.begin() + 9), 5, JcError::HeaderCutShort},
        // 63 bits of codes leave no room for the end code in the last word.
        {"stream runs off the end", stream([](JcStreamBuilder& b) { b.LiteralMode8().Literals("abcdef"); }).Block(6, 0), 6, JcError::StreamCutShort},
    };
    for (const Case& c : cases) {
        // This overload runs the bounded form alone, because the table needs capacities that
        // differ from the header's size.
        Decoded d = Decode(c.block, c.capacity);
        EXPECT_EQ(d.result.error, c.error) << c.what;
        EXPECT_EQ(d.result.size, 0u) << c.what;
    }
}

// The rest of the word that holds the end code is padding, and so is what
// other encoders leave after that word: whole words, or a few odd bytes.
TEST(UnpackJcBlock, BytesAfterTheEndCodeArePadding) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("hello").End();
    const Bytes block = b.Block();
    const Bytes padding[] = {{0}, {0, 0, 0}, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(64, 0xA5)};
    for (const Bytes& pad : padding) {
        Bytes padded = block;
        padded.insert(padded.end(), pad.begin(), pad.end());
        // Adds the padding's length to failures reported from inside the helper.
        SCOPED_TRACE(pad.size());
        ExpectDecodesTo(padded, FromText("hello"));
    }
    // Odd bytes cannot stand for the word the end code is in.
    Bytes cutInto(block.begin(), block.end() - 1);
    EXPECT_EQ(Decode(cutInto).result.error, JcError::StreamCutShort);
}

TEST(UnpackJcBlock, ClassicFormCountsWhatAShortStreamWrote) {
    // The header promises 6 bytes; the stream writes 5, and the checksum
    // covers the caller's zero-filled sixth byte.
    JcStreamBuilder b;
    b.LiteralMode8().Literals("hello").End();
    Bytes expected = FromText("hello");
    expected.push_back(0);
    Bytes block = b.Block(6, JcChecksum(expected.data(), expected.size()));
    Bytes out(6, 0);
    const JcResult whole = UnpackJcBlock(block.data(), out.data());
    EXPECT_EQ(whole.error, JcError::None);
    EXPECT_EQ(whole.size, 5u);
    EXPECT_EQ(out, expected);
    // Both other forms compare the count with the header and do so before the checksum: here the
    // sixth byte is still 0xEE, not the zero the checksum was taken over.
    EXPECT_EQ(Decode(block).result.error, JcError::SizeMismatch);
}

TEST(UnpackJcBlock, ClassicFormStopsAtTheDecodedSize) {
    JcStreamBuilder b;
    b.LiteralMode8().Literals("abcdef").End();
    Bytes block = b.Block(3, 0);
    // Twice the size in the header, so a write past the third byte would show as a changed zero
    // instead of leaving the buffer.
    Bytes out(6, 0);
    const JcResult whole = UnpackJcBlock(block.data(), out.data());
    EXPECT_EQ(whole.error, JcError::PastDecodedSize);
    EXPECT_EQ(whole.size, 0u);
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c', 0, 0, 0}));
}

// Random sequences of every code kind, checked against the bytes the
// builder says they stand for.
TEST(UnpackJcBlock, RandomCodeSequencesDecodeToWhatTheyStandFor) {
    // The fixed seed makes a failing round repeatable with the same compiler. Where two arguments
    // of a call both draw from rng, their order is not fixed by the language, so another compiler
    // may build other sequences.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        JcStreamBuilder b;
        b.LiteralMode8();
        int codes = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < codes; ++i) {
            // Offsets are kept within the bytes produced so far, since a match from before the
            // start is a fault. Codes that do not fit yet are skipped.
            std::uint32_t have = static_cast<std::uint32_t>(b.Expected().size());
            switch (rng() % 10) {
            case 0:
            case 1:
            case 2:
                // The current mode sets the range: codes up to 127 with 7 bits and up to 255 with
                // 8.
                b.LiteralCode(rng() % (1u << b.LiteralWidth()));
                break;
            case 3:
                if (have >= 1) b.ShortMatch(1 + rng() % std::min<std::uint32_t>(have, 127), 2 + rng() % 4);
                break;
            case 4:
                // Six is the shortest length that works at any offset: the coded length is at
                // least 2 here and the bonus at most 4.
                if (have >= 1) b.LongMatch(1 + rng() % have, 6 + rng() % 300);
                break;
            case 5:
                // The remembered offset starts at 1, so a repeat is also skipped while nothing has
                // been written.
                if (have >= b.LastOffset()) b.RepeatMatch(2 + rng() % 40);
                break;
            case 6:
                if (rng() % 2)
                    b.ZeroByte();
                else if (have >= 1)
                    b.NearByte(1 + rng() % std::min<std::uint32_t>(have, 14));
                break;
            case 7:
                if (rng() % 2)
                    b.LiteralMode8();
                else
                    b.LiteralMode7(static_cast<std::uint8_t>(rng()));
                break;
            case 8:
                b.SetOffsetWidth(rng() % 17);
                break;
            case 9:
                if (rng() % 8 == 0) {
                    Bytes raw(256 * (1 + rng() % 3));
                    for (auto& x : raw) x = static_cast<unsigned char>(rng());
                    b.LiteralBlocks(raw);
                }
                break;
            }
        }
        b.End();
        ExpectDecodesTo(b.Block(round % 2 == 0), b.Expected());
    }
}

TEST(JcWindowDecoder, MatchesBeyondTheWindowAreReadBackFromTheSink) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        JcStreamBuilder b = FarReachingStream(400000, seed);
        b.End();
        for (bool checksum : {true, false}) {
            // The pieces are 51, 101 and 151 bytes, none a multiple of four, so words are split
            // between reads.
            const Streamed s = StreamDecode(b.Block(checksum), 4096, 1 + seed * 50);
            ASSERT_EQ(s.result, JcError::None) << seed;
            EXPECT_EQ(s.bytes, b.Expected()) << seed;
            // Without this the test could pass with no match ever reaching past the window.
            EXPECT_GT(s.readBacks, 0u);
            // The bound is the sum of the two numbers the decoder is constructed with, however
            // long the output is.
            EXPECT_LE(s.peak, 4096u + 256u);
        }
    }
}

TEST(JcWindowDecoder, FaultsFoundAfterTheWindowSlidAreStillFound) {
    JcStreamBuilder b = FarReachingStream(200000, 7);
    b.End();
    const std::uint32_t size = static_cast<std::uint32_t>(b.Expected().size());
    Bytes badChecksum = b.Block(size, JcChecksum(b.Expected().data(), size) ^ 1);
    // With one byte more in the header the stream ends early; with one byte less its last byte
    // goes too far. Both show only at the very end, and a stored checksum of 0 keeps that check
    // out of the way.
    Bytes tooLong = b.Block(size + 1, 0);
    Bytes tooShort = b.Block(size - 1, 0);
    EXPECT_EQ(StreamDecode(badChecksum, 4096, 100).result, JcError::ChecksumMismatch);
    EXPECT_EQ(StreamDecode(tooLong, 4096, 100).result, JcError::SizeMismatch);
    EXPECT_EQ(StreamDecode(tooShort, 4096, 100).result, JcError::PastDecodedSize);
    MemorySink fullDisk;
    // The sink takes the first writes and fails later, in the middle of decoding.
    fullDisk.writeLimit = 100000;
    EXPECT_EQ(StreamDecode(b.Block(), 4096, 100, fullDisk).result, JcError::OutputFailed);
}

// The words run out inside a code, in the middle of a partial word, however
// the input hands them over.
TEST(JcWindowDecoder, StreamRunningPastItsEndIsCorrupt) {
    JcStreamBuilder b;
    Bytes raw(1024);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>(i * 37);
    b.LiteralMode8().LiteralBlocks(raw).End();
    Bytes block = b.Block();
    // Leaves 20 whole words and two odd bytes of stream, far too few for the 1024 raw bytes.
    block.resize(JcHeaderSize + 4 * 20 + 2);
    for (std::size_t piece : {1u, 3u, 4u, 7u, 1000u}) {
        EXPECT_EQ(StreamDecode(block, 1024, piece).result, JcError::StreamCutShort) << piece;
        // The same fault must come out when the window is much larger than the output.
        EXPECT_EQ(StreamDecode(block, 1 << 16, piece).result, JcError::StreamCutShort) << piece;
    }
    EXPECT_EQ(Decode(block).result.error, JcError::StreamCutShort);
}

TEST(JcWindowDecoder, WithoutASinkOnlyEntriesThatFitTheWindowAreChecked) {
    JcStreamBuilder b = FarReachingStream(20000, 9);
    b.End();
    Bytes block = b.Block();
    JcHeader h;
    ASSERT_EQ(ReadJcHeader(block.data(), block.size(), h), JcError::None);
    // With no sink there is nowhere to read earlier output back from, so the whole output has to
    // fit the window.
    JcWindowDecoder small(4096, 256);
    PieceInput input(block, 1000);
    EXPECT_FALSE(small.FitsWindow(h.decodedSize));
    EXPECT_EQ(small.Decode(h, input, nullptr), JcError::OutOfMemory);
    JcWindowDecoder large(1 << 16, 256);
    // A PieceInput only moves forward, so the second decoder gets a new one that starts at the
    // first word.
    PieceInput again(block, 1000);
    EXPECT_EQ(large.Decode(h, again, nullptr), JcError::None);
}

}  // namespace
}  // namespace suite
