#pragma once
// The bitmap file layout (".bmp"): a 14-byte file header, then the
// information header with its colour masks and colour table, then the
// pixels at the offset the file header gives. Only checked here, where a
// picture comes from memory: the system draws it from the parts.

#include <cstddef>
#include <cstdint>

namespace suite {

constexpr std::size_t BitmapFileHeaderBytes = 14;
constexpr std::size_t BitmapPixelOffsetField = 10;          // in the file header
constexpr std::uint32_t BitmapCoreHeaderBytes = 12;         // the OS/2 form: 16-bit sizes, 3-byte colours
constexpr std::uint32_t BitmapInfoHeaderBytes = 40;         // and its longer forms, 52 to 124 bytes
constexpr std::uint32_t BitmapRgb = 0;                      // compression: none
constexpr std::uint32_t BitmapRle8 = 1;
constexpr std::uint32_t BitmapRle4 = 2;
constexpr std::uint32_t BitmapBitFields = 3;                // three colour masks after a 40-byte header
// A banner is 590 x 60; far larger pictures are refused before the system
// makes room for them.
constexpr std::uint32_t BitmapMaxPixels = 1u << 24;
constexpr std::uint32_t BitmapMaxColours = 256;
// The longest information header, its three colour masks and the longest
// colour table: all the system reads before the pixels.
constexpr std::size_t BitmapMaxInfoBytes = 124 + 12 + 4 * BitmapMaxColours;

// Where the parts of a bitmap file lie.
struct BitmapFileParts {
    // The bytes after the file header that may hold the information header,
    // masks and colour table (up to BitmapMaxInfoBytes, fewer where the file
    // ends first): copied into a buffer of BitmapMaxInfoBytes whose rest is
    // zeros, they give the system all it reads before the pixels.
    std::size_t infoBytes = 0;
    std::size_t pixelOffset = 0;   // from the file's start; the pixels lie within the file
    std::size_t pixelBytes = 0;
};

// False for anything but a whole, uncut bitmap file of a form the system draws.
bool ParseBitmapFile(const unsigned char* bytes, std::size_t size, BitmapFileParts& parts);

}  // namespace suite
