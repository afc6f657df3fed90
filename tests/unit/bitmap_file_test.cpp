/*
 * Builds bitmap files in memory and checks which of them ParseBitmapFile accepts and what sizes it
 * reports. Bitmap lays out a consistent file from a few parameters, WithLong breaks one field in a
 * copy of it, and Parses hands the bytes to the parser. One test goes through well-formed files
 * and compares the reported parts with sizes worked out by hand. The other goes through damaged
 * files and looks only at the refusal. In both tables the first column names the case in a failure
 * message.
 */
#include "common/bitmap_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/byte_order.h"

namespace suite {
namespace {

// A bitmap file: the file header, an information header of infoSize bytes
// (40 and up) or the core one (12), colours entries of the colour table,
// then the pixels, as a painter writes it.
std::string Bitmap(std::uint32_t infoSize, std::int32_t width, std::int32_t height, std::uint16_t bits,
                   std::uint32_t compression = BitmapRgb, std::uint32_t colours = 0, std::size_t pixelBytes = 0) {
    const bool core = infoSize == BitmapCoreHeaderBytes;
    // With colours zero, a depth of 8 bits or less gets its full table, 1u << bits entries, and a
    // greater depth gets none. Core entries take 3 bytes and the others 4, so the 1-bit core case
    // has 2 * 3 = 6 bytes.
    const std::size_t table = (colours != 0 ? colours : bits <= 8 ? 1u << bits : 0) * (core ? 3 : 4);
    // The masks are separate bytes only behind the 40-byte header. The 124-byte case gets none
    // added.
    const std::size_t masks = compression == BitmapBitFields && infoSize == BitmapInfoHeaderBytes ? 12 : 0;
    const std::size_t pixelOffset = BitmapFileHeaderBytes + infoSize + masks + table;
    // A negative height means top-down rows; only the row count drops the sign, the header keeps
    // it. The most negative value cannot be negated in 32 bits, so that case is patched in with
    // WithLong.
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    // Each row is padded to a multiple of four bytes: 590 pixels of 24 bits are 14160 bits, (14160
    // + 31) / 32 gives 443, and 443 * 4 is 1772 bytes. Run-length cases pass their own length,
    // which the dimensions cannot give.
    if (pixelBytes == 0) pixelBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4 * rows;
    std::string file(pixelOffset + pixelBytes, '\x11');
    auto* b = reinterpret_cast<unsigned char*>(&file[0]);
    // Clears the headers and the table but not the pixels, so a field that is not stored below
    // reads as zero.
    std::fill(b, b + pixelOffset, 0);
    b[0] = 'B';
    b[1] = 'M';
    StoreLe32(b + 2, static_cast<std::uint32_t>(file.size()));
    StoreLe32(b + BitmapPixelOffsetField, static_cast<std::uint32_t>(pixelOffset));
    unsigned char* info = b + BitmapFileHeaderBytes;
    StoreLe32(info, infoSize);
    auto word = [](unsigned char* p, std::uint32_t v) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    };
    // The core form keeps width and height in 16 bits each, so its planes and depth sit at other
    // offsets than in the longer headers.
    if (core) {
        word(info + 4, static_cast<std::uint32_t>(width));
        word(info + 6, static_cast<std::uint32_t>(height));
        word(info + 8, 1);
        word(info + 10, bits);
    } else {
        StoreLe32(info + 4, static_cast<std::uint32_t>(width));
        StoreLe32(info + 8, static_cast<std::uint32_t>(height));
        word(info + 12, 1);
        word(info + 14, bits);
        StoreLe32(info + 16, compression);
        const bool rle = compression == BitmapRle8 || compression == BitmapRle4;
        StoreLe32(info + 20, rle ? static_cast<std::uint32_t>(pixelBytes) : 0);
        StoreLe32(info + 32, colours);
    }
    return file;
}

// The file with one long changed.
std::string WithLong(std::string file, std::size_t at, std::uint32_t value) {
    // Writes four bytes from at, which must all lie inside the file. The file came by value, so
    // the caller's good copy can serve for the next case.
    StoreLe32(reinterpret_cast<unsigned char*>(&file[at]), value);
    return file;
}

bool Parses(const std::string& file, BitmapFileParts& parts) {
    return ParseBitmapFile(reinterpret_cast<const unsigned char*>(file.data()), file.size(), parts);
}

TEST(BitmapFile, TheFormsTheSystemDrawsGiveTheirParts) {
    struct Good {
        const char* what;
        std::string file;
        std::size_t pixelBytes;
    };
    const Good cases[] = {
        {"24 bits, the banner's form", Bitmap(40, 590, 60, 24), 1772 * 60},
        {"top-down rows", Bitmap(40, 3, -2, 24), 12 * 2},
        {"8 bits with a whole colour table", Bitmap(40, 5, 3, 8), 8 * 3},
        {"4 bits with a short colour table", Bitmap(40, 9, 1, 4, BitmapRgb, 3), 8},
        {"1 bit, the core form", Bitmap(12, 33, 2, 1), 8 * 2},
        {"32 bits with colour masks", Bitmap(40, 2, 2, 32, BitmapBitFields), 16},
        {"the fifth version's header", Bitmap(124, 2, 2, 16, BitmapBitFields), 8},
        {"run-length coded", Bitmap(40, 100, 100, 8, BitmapRle8, 0, 10), 10},
    };
    for (const Good& c : cases) {
        BitmapFileParts parts;
        ASSERT_TRUE(Parses(c.file, parts)) << c.what;
        EXPECT_EQ(parts.pixelBytes, c.pixelBytes) << c.what;
        // Bitmap puts nothing behind the pixels, so the two parts together must end exactly at the
        // end of the file.
        EXPECT_EQ(parts.pixelOffset + parts.pixelBytes, c.file.size()) << c.what;
        // The info part is everything behind the file header, pixels included, up to a fixed
        // maximum.
        EXPECT_EQ(parts.infoBytes, std::min(c.file.size() - BitmapFileHeaderBytes, BitmapMaxInfoBytes)) << c.what;
    }
}

// A damaged or foreign bitmap gets the stand-in: each of these is refused
// before the system reads past the file's end.
TEST(BitmapFile, DamagedHeadersAreRefused) {
    // Rows of 4 * 24 bits take 12 bytes, so the pixels are 24 bytes. A pixel offset of size - 20
    // therefore leaves them four bytes short.
    const std::string good = Bitmap(40, 4, 2, 24);
    // Holds four coded bytes, so a stored length of 5 is one too many.
    const std::string rle = Bitmap(40, 4, 4, 8, BitmapRle8, 0, 4);
    const std::size_t info = BitmapFileHeaderBytes;
    struct Bad {
        const char* what;
        std::string file;
    };
    // Planes and depth share the long at info + 12, planes in the low half: 0x00180002 is two
    // planes at 24 bits, 0x00020001 one plane at 2 bits. In the last case 0x10000 * 0x10000 is
    // 2^32, which is 0 in 32 bits.
    const Bad cases[] = {
        {"empty", ""},
        {"a file header alone", good.substr(0, BitmapFileHeaderBytes)},
        {"no BM", "XY" + good.substr(2)},
        {"an unknown header size", WithLong(good, info, 64)},
        {"a header longer than the file", Bitmap(124, 1, 1, 24).substr(0, 100)},
        {"no width", WithLong(good, info + 4, 0)},
        {"a negative width", WithLong(good, info + 4, 0xFFFFFFFF)},
        {"no height", WithLong(good, info + 8, 0)},
        {"the most negative height", WithLong(good, info + 8, 0x80000000)},
        {"two planes", WithLong(good, info + 12, 0x00180002)},
        {"2 bits a pixel", WithLong(good, info + 12, 0x00020001)},
        {"no bits a pixel", WithLong(good, info + 12, 0x00000001)},
        {"a compression the screen has not", WithLong(good, info + 16, 4)},
        {"colour masks for 24 bits", WithLong(good, info + 16, BitmapBitFields)},
        {"run-length coding for 24 bits", WithLong(good, info + 16, BitmapRle8)},
        {"run-length coding without its length", WithLong(rle, info + 20, 0)},
        {"run-length coding past the end", WithLong(rle, info + 20, 5)},
        {"top-down run-length coding", WithLong(rle, info + 8, 0xFFFFFFFC)},
        {"more colours than a table holds", WithLong(good, info + 32, BitmapMaxColours + 1)},
        {"pixels cut short", good.substr(0, good.size() - 1)},
        {"pixels past the end", WithLong(good, BitmapPixelOffsetField, static_cast<std::uint32_t>(good.size() - 20))},
        {"pixels after the end", WithLong(good, BitmapPixelOffsetField, static_cast<std::uint32_t>(good.size() + 1))},
        {"more pixels than a banner could want", Bitmap(40, 1 << 13, (1 << 11) + 1, 1)},
        {"a width times height that wraps in 32 bits", WithLong(WithLong(good, info + 4, 0x10000), info + 8, 0x10000)},
    };
    for (const Bad& c : cases) {
        BitmapFileParts parts;
        EXPECT_FALSE(Parses(c.file, parts)) << c.what;
    }
}

}  // namespace
}  // namespace suite
