#include "tools/jc_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "container/jc_decoder.h"
#include "container/jc_format.h"
#include "tools/jc_encoder/code_offers.h"

namespace suite {
namespace {

using Bytes = std::vector<unsigned char>;

// Small deterministic generator, so that failures reproduce.
struct Random {
    std::uint32_t state;
    explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 1) {}
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    Random r(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<unsigned char>(r.Next() >> 24);
    return b;
}

Bytes Repeated(const std::string& unit, std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(unit[i % unit.size()]);
    return b;
}

// Words from a small vocabulary: text that compresses like source code.
Bytes TextLike(std::size_t n, std::uint32_t seed) {
    static const char* const words[] = {"int ",    "return ", "const ", "std::", "vector", "(", ")", ";\n",
                                        "template", "<", ">",  " = ",    "if ",   "for ",   "{\n", "}\n",
                                        "size_t", "value",    "  ",     "// ",   "the ",   "and "};
    Random r(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[r.Below(sizeof words / sizeof *words)];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
    b.resize(n);
    return b;
}

// Records of 16 bytes with constant fields, a counter and a random field:
// the repeat offset's home ground.
Bytes Records(std::size_t n, std::uint32_t seed) {
    Random r(seed);
    Bytes b;
    for (std::uint32_t i = 0; b.size() < n; ++i) {
        unsigned char rec[16] = {'R', 'E', 'C', 0, 0, 0, 0, 0, 0xFF, 0xFE, 0, 0, 0, 0, 0x10, 0x20};
        StoreLe32(rec + 4, i);
        rec[10] = static_cast<unsigned char>(r.Next());
        rec[11] = static_cast<unsigned char>(r.Below(4));
        b.insert(b.end(), rec, rec + 16);
    }
    b.resize(n);
    return b;
}

Bytes Encode(const Bytes& data, int level, JcEncodeStats* stats = nullptr) {
    Bytes block;
    std::string error;
    EXPECT_TRUE(EncodeJcBlock(data.data(), data.size(), level, block, error, stats)) << error;
    return block;
}

// The decoder gives back exactly the input, in a buffer of exactly its size,
// through the bounded and the classic form.
void ExpectRoundTrip(const Bytes& data, const Bytes& block) {
    ASSERT_GE(block.size(), JcHeaderSize + JcWordBytes);
    EXPECT_EQ((block.size() - JcHeaderSize) % JcWordBytes, 0u);
    Bytes out(data.size() + 1, 0xEE);
    ASSERT_EQ(UnpackJcBlock(block.data(), block.size(), out.data(), data.size()).size, data.size());
    out.pop_back();
    EXPECT_TRUE(out == data) << "decoded bytes differ";
    Bytes classic(data.size() + 1, 0);
    EXPECT_EQ(UnpackJcBlock(block.data(), classic.data()).size, data.size());
}

// A copy with two earlier ones: the closer matches 301 bytes, the farther
// one byte more, so the parse offers that one length far ahead of where it
// stands.
Bytes NestedCopies() {
    const Bytes a = RandomBytes(501, 9);
    const Bytes noise = RandomBytes(150, 10);
    Bytes b(a.begin(), a.begin() + 302);
    b.push_back(static_cast<unsigned char>(a[302] ^ 0x55));
    b.insert(b.end(), noise.begin(), noise.begin() + 50);
    b.insert(b.end(), a.begin(), a.begin() + 301);
    b.push_back(static_cast<unsigned char>(a[301] ^ 0x55));
    b.insert(b.end(), noise.begin() + 50, noise.begin() + 100);
    b.insert(b.end(), a.begin(), a.end());
    b.insert(b.end(), noise.begin() + 100, noise.end());
    return b;
}

struct Shape {
    const char* name;
    Bytes data;
};

std::vector<Shape> Shapes() {
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"three bytes", {0, 0xFF, 0}},
        {"five equal bytes", Bytes(5, 0x61)},
        {"random 1000", RandomBytes(1000, 1)},
        {"random 70000", RandomBytes(70000, 2)},
        {"zeros 100000", Bytes(100000, 0)},
        {"ab repeated", Repeated("ab", 50001)},
        {"period 997", Repeated(std::string(reinterpret_cast<const char*>(RandomBytes(997, 3).data()), 997), 120000)},
        {"text", TextLike(150000, 4)},
        {"records", Records(100000, 5)},
        {"nested copies", NestedCopies()},
    };
}

TEST(JcEncoder, RoundTripsEveryShapeAtEveryLevel) {
    for (const Shape& shape : Shapes()) {
        for (int level : {JcLevelFast, 3, 6, JcLevelBest}) {
            SCOPED_TRACE(std::string(shape.name) + " level " + std::to_string(level));
            ExpectRoundTrip(shape.data, Encode(shape.data, level));
        }
    }
}

// A few MB, across the parse's chunk boundaries, with matches reaching
// over them and offsets far enough to want wider offset fields.
Bytes Megabytes(std::size_t unit) {
    Bytes big = RandomBytes(unit, 6);
    Bytes mixed = TextLike(unit, 7);
    mixed.insert(mixed.end(), big.begin(), big.end());
    mixed.insert(mixed.end(), big.begin() + 1000, big.begin() + unit * 2 / 5);   // far copies
    const Bytes records = Records(unit * 2 / 3, 8);
    mixed.insert(mixed.end(), records.begin(), records.end());
    mixed.insert(mixed.end(), big.begin() + 5000, big.begin() + unit * 3 / 10);
    return mixed;
}

TEST(JcEncoder, RoundTripsMegabytes) {
    struct Case {
        int level;
        std::size_t unit;
    } cases[] = {{JcLevelFast, std::size_t{1} << 20}, {JcLevelBest, std::size_t{1} << 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const Bytes data = Megabytes(c.unit);
        const Bytes block = Encode(data, c.level);
        ExpectRoundTrip(data, block);
        // The far copies cost next to nothing: about the random part and a
        // third of the rest remain.
        EXPECT_LT(block.size(), data.size() / 2);
    }
}

// The fast level's finder keeps only the low 24 bits of each position. Past
// 16 MiB a slot must still name the position it came from, and one left over
// from more than 16 MiB back, which names some other position, must be
// judged by its bytes like any other candidate.
TEST(JcEncoder, FastLevelPastSixteenMebibytes) {
    const Bytes stale = RandomBytes(std::size_t{1} << 20, 11);
    const Bytes unit = RandomBytes(4096, 12);
    const Bytes recent = RandomBytes(std::size_t{1} << 16, 13);
    const std::size_t piece = std::size_t{1} << 16;
    Bytes data = stale;
    while (data.size() < (std::size_t{17} << 20)) data.insert(data.end(), unit.begin(), unit.end());
    data.insert(data.end(), recent.begin(), recent.end());
    data.insert(data.end(), stale.begin(), stale.begin() + piece);   // beyond the window: no match to find
    data.insert(data.end(), recent.begin(), recent.end());
    const Bytes block = Encode(data, JcLevelFast);
    ExpectRoundTrip(data, block);
    // The stale part and its piece stay, and so does the first copy of the
    // recent part; its second copy costs next to nothing.
    EXPECT_LT(block.size(), stale.size() + piece + recent.size() + (std::size_t{16} << 10));
}

TEST(JcEncoder, UsesEveryCodeKind) {
    Bytes data = TextLike(20000, 9);                                  // 7-bit literals, matches
    const Bytes noise = RandomBytes(4000, 10);                        // 8-bit literals, raw blocks
    data.insert(data.end(), noise.begin(), noise.end());
    const Bytes records = Records(20000, 11);                         // repeats, zero bytes
    data.insert(data.end(), records.begin(), records.end());
    for (int i = 0; i < 300; ++i) {                                   // near bytes: x ? x
        const unsigned char x = static_cast<unsigned char>(0x80 + i % 100);
        const unsigned char y = static_cast<unsigned char>(0x30 + i % 7);
        data.insert(data.end(), {x, y, x, static_cast<unsigned char>(i)});
    }
    // A long copy from far back makes a wider offset field pay.
    const Bytes far = RandomBytes(300000, 12);
    data.insert(data.end(), far.begin(), far.end());
    for (int i = 0; i < 40; ++i) data.insert(data.end(), far.begin() + i * 7000, far.begin() + i * 7000 + 60);
    const Bytes text = TextLike(5000, 13);
    data.insert(data.end(), text.begin(), text.end());

    JcEncodeStats s;
    const Bytes block = Encode(data, JcLevelBest, &s);
    ExpectRoundTrip(data, block);
    EXPECT_GT(s.literals8, 0u);
    EXPECT_GT(s.literals7, 0u);
    EXPECT_GT(s.nearBytes, 0u);
    EXPECT_GT(s.zeroBytes, 0u);
    EXPECT_GT(s.shortMatches, 0u);
    EXPECT_GT(s.longMatches, 0u);
    EXPECT_GT(s.repeatMatches, 0u);
    EXPECT_GT(s.literalBlocks, 0u);
    EXPECT_GT(s.literalModeChanges, 1u);
    EXPECT_GT(s.offsetWidthChanges, 0u);
}

TEST(JcEncoder, SevenBitLiteralsTakeTheBaseOfTheirRange) {
    // Letters moved up to 0xC1..0xDA: they fit 7 bits only with a base.
    Bytes data = TextLike(30000, 14);
    for (auto& b : data) b = static_cast<unsigned char>(b | 0x80);
    JcEncodeStats s;
    const Bytes block = Encode(data, JcLevelBest, &s);
    ExpectRoundTrip(data, block);
    EXPECT_GT(s.literals7, 0u);
    EXPECT_EQ(s.literals8, 0u);
}

TEST(JcEncoder, WritesHeaderWithSizeAndChecksum) {
    const Bytes data = TextLike(12345, 15);
    const Bytes block = Encode(data, JcLevelBest);
    ASSERT_GE(block.size(), JcHeaderSize);
    EXPECT_EQ(block[0], JcMagic0);
    EXPECT_EQ(block[1], JcMagic1);
    EXPECT_EQ(LoadLe32(block.data() + JcDecodedSizeOffset), data.size());
    EXPECT_EQ(LoadLe32(block.data() + JcChecksumOffset), JcChecksum(data.data(), data.size()));
}

TEST(JcEncoder, ShrinksRepetitiveDataToAFewWords) {
    struct Case {
        const char* name;
        Bytes data;
        std::size_t most;
    } cases[] = {
        {"zeros", Bytes(1 << 19, 0), 48},
        {"ab", Repeated("ab", 1 << 19), 48},
        {"abc...z", Repeated("abcdefghijklmnopqrstuvwxyz", 1 << 19), 64},
    };
    for (const Case& c : cases) {
        const Bytes block = Encode(c.data, JcLevelBest);
        EXPECT_LE(block.size(), c.most) << c.name;
        ExpectRoundTrip(c.data, block);
    }
}

// Random bytes go out as raw blocks: a little over one bit per 256 bytes.
TEST(JcEncoder, KeepsRandomDataNearItsSize) {
    const Bytes data = RandomBytes(256 * 1024, 16);
    for (int level : {JcLevelFast, JcLevelBest}) {
        JcEncodeStats s;
        const Bytes block = Encode(data, level, &s);
        ExpectRoundTrip(data, block);
        EXPECT_LE(block.size(), data.size() + data.size() / 1024 + 32) << level;
        EXPECT_GT(s.literalBlocks, 1000u) << level;
    }
}

TEST(JcEncoder, BeatsLiteralsOnText) {
    const Bytes data = TextLike(100000, 17);
    const Bytes fast = Encode(data, JcLevelFast);
    const Bytes best = Encode(data, JcLevelBest);
    EXPECT_LT(best.size(), data.size() / 3);
    EXPECT_LE(best.size(), fast.size());
}

TEST(JcEncoder, RefusesFourGibibytes) {
    if (sizeof(std::size_t) <= 4) GTEST_SKIP() << "size_t cannot name 4 GiB";
    const unsigned char byte = 0;
    Bytes block{1, 2, 3};
    std::string error;
    // The size is refused before any byte is read.
    EXPECT_FALSE(EncodeJcBlock(&byte, static_cast<std::size_t>(std::uint64_t{1} << 32), JcLevelFast, block, error));
    EXPECT_TRUE(block.empty());
    EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
}

// ---- The codes offered at a position, as both parsers take them --------------

struct Offered {
    bool far;
    std::uint32_t length;
    std::uint32_t cost;
    std::uint32_t offset;
    std::uint32_t kind;
};

// Records the offers and holds the rules to the sink's contract: an Offer
// stays within the rows kept ready unless Reach announced more.
struct RecordingSink {
    std::uint32_t ready;
    std::vector<Offered> offers;

    void Offer(std::uint32_t length, std::uint32_t cost, std::uint32_t, std::uint32_t offset, std::uint32_t info) {
        EXPECT_LE(length, ready) << "an offer past the rows kept ready";
        offers.push_back({false, length, cost, offset, jc_encoding::InfoKind(info)});
    }
    void OfferFar(std::uint32_t length, std::uint32_t cost, std::uint32_t, std::uint32_t offset, std::uint32_t info) {
        offers.push_back({true, length, cost, offset, jc_encoding::InfoKind(info)});
    }
    void Reach(std::uint32_t length) { ready = std::max(ready, length); }

    std::vector<std::uint32_t> Lengths(std::uint32_t kind, std::uint32_t offset) const {
        std::vector<std::uint32_t> lengths;
        for (const Offered& o : offers)
            if (o.kind == kind && o.offset == offset) lengths.push_back(o.length);
        return lengths;
    }
};

// 300 bytes twice: at the second copy the state's last offset (300) matches
// all the way; a closer match (200) and a farther, longer one (400) join it.
struct CodeOffersAtACopy : ::testing::Test {
    static constexpr std::uint32_t Steps = 8;
    Bytes data;
    jc_encoding::Arrival state{1000, 300, 0, jc_encoding::Info(1, 0, jc_encoding::KindLiteral)};
    const jc_encoding::Match matches[3] = {{200, 280}, {300, 290}, {400, 300}};

    CodeOffersAtACopy() {
        data = RandomBytes(300, 21);
        for (auto& b : data) b = static_cast<unsigned char>(b | 1);
        data.insert(data.end(), data.begin(), data.end());
    }

    RecordingSink Offer(bool repeatTakesLastOffset) {
        RecordingSink sink{std::max<std::uint32_t>(JcLiteralBlockSize, Steps), {}};
        const jc_encoding::OfferPosition at{300, 300, 0, 9, JcInitialOffsetWidth};
        const std::uint32_t longest = jc_encoding::OfferCodes(data.data(), at, &state, 1, matches, 3,
                                                         jc_encoding::OfferRules{Steps, repeatTakesLastOffset}, sink);
        EXPECT_EQ(longest, 300u);
        return sink;
    }
};

TEST_F(CodeOffersAtACopy, OfferOneByteAndABlockFirst) {
    const RecordingSink sink = Offer(true);
    ASSERT_GE(sink.offers.size(), 2u);
    EXPECT_EQ(sink.offers[0].kind, jc_encoding::KindLiteral);
    EXPECT_EQ(sink.offers[0].length, 1u);
    EXPECT_EQ(sink.offers[0].cost, 1000u + 9u);
    EXPECT_EQ(sink.offers[1].kind, jc_encoding::KindRaw);
    EXPECT_EQ(sink.offers[1].length, JcLiteralBlockSize);
    EXPECT_EQ(sink.offers[1].cost, 1000u + jc_encoding::RawFirstBlockBits);
}

TEST_F(CodeOffersAtACopy, OfferEachLengthUpToTheStepsThenOnlyTheWhole) {
    const RecordingSink sink = Offer(true);
    const std::vector<std::uint32_t> upToSteps = {2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint32_t> repeat = upToSteps;
    repeat.push_back(300);
    EXPECT_EQ(sink.Lengths(jc_encoding::KindRepeat, 300), repeat);
    std::vector<std::uint32_t> closer = upToSteps;
    closer.push_back(280);
    EXPECT_EQ(sink.Lengths(jc_encoding::KindLong, 200), closer);
    // Past the lengths that closer matches reach, the last offset's among
    // them, only the rest; the first of them lies past the rows kept ready.
    EXPECT_EQ(sink.Lengths(jc_encoding::KindLong, 400), (std::vector<std::uint32_t>{291, 300}));
    for (const Offered& o : sink.offers) {
        if (o.kind == jc_encoding::KindRepeat) {
            EXPECT_EQ(o.cost, 1000u + jc_encoding::RepeatBits(o.length));
        }
        if (o.kind == jc_encoding::KindLong) {
            EXPECT_EQ(o.cost, 1000u + jc_encoding::PriceNewOffset(o.offset, JcInitialOffsetWidth).Bits(o.length));
        }
        // A match's whole length may lie anywhere ahead.
        if (o.length == 280 || o.length == 300) {
            EXPECT_TRUE(o.far) << o.length;
        }
    }
}

TEST_F(CodeOffersAtACopy, LeaveTheLastOffsetToTheRepeatCodeWhereTheRulesSaySo) {
    EXPECT_TRUE(Offer(true).Lengths(jc_encoding::KindLong, 300).empty());
    // Without that rule the new-offset code takes the lengths past the closer
    // match as well.
    EXPECT_EQ(Offer(false).Lengths(jc_encoding::KindLong, 300), (std::vector<std::uint32_t>{281, 290}));
}

}  // namespace
}  // namespace suite
