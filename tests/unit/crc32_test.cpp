/*
 * Checks Crc32 in three ways: against well-known check values, against a slow bitwise reference,
 * and over an input handed in as two pieces.
 */
#include "container/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace suite {
namespace {

std::uint32_t Crc(const char* text) {
    return Crc32(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// Bit by bit, as the polynomial defines it.
std::uint32_t SlowCrc(const std::vector<unsigned char>& data) {
    // The register starts as all ones and is inverted at the end; with no data the two cancel out,
    // which gives 0 for empty input.
    std::uint32_t c = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        c ^= byte;
        for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
    }
    return ~c;
}

TEST(Crc32, MatchesTheKnownVectors) {
    EXPECT_EQ(Crc(""), 0u);
    EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
    EXPECT_EQ(Crc("abc"), 0x352441C2u);
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    std::vector<unsigned char> zeros(32, 0), ones(32, 0xFF);
    EXPECT_EQ(Crc32(zeros.data(), zeros.size()), 0x190A55ADu);
    EXPECT_EQ(Crc32(ones.data(), ones.size()), 0xFF6CAB0Bu);
}

TEST(Crc32, AgreesWithTheBitwiseFormAtEverySizeAndAlignment) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<unsigned char> data(1000);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    for (std::size_t start = 0; start < 8; ++start) {
        // The furthest piece ends at 7 + 991 = 998, still inside the 1000 bytes.
        for (std::size_t size : {0, 1, 3, 15, 16, 17, 31, 64, 100, 991}) {
            std::vector<unsigned char> piece(data.begin() + start, data.begin() + start + size);
            EXPECT_EQ(Crc32(data.data() + start, size), SlowCrc(piece)) << start << " " << size;
        }
    }
}

TEST(Crc32, RunsOverPiecesAsOverTheWhole) {
    const char* text = "123456789";
    auto p = reinterpret_cast<const unsigned char*>(text);
    // The finished checksum of "1234" goes in as the starting value for "56789", with no need to
    // undo its final inversion.
    EXPECT_EQ(Crc32(p + 4, 5, Crc32(p, 4)), 0xCBF43926u);
}

}  // namespace
}  // namespace suite
