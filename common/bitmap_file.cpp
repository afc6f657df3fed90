#include "common/bitmap_file.h"

#include "common/byte_order.h"

namespace suite {

bool ParseBitmapFile(const unsigned char* bytes, std::size_t size, BitmapFileParts& parts) {
    if (size < BitmapFileHeaderBytes + BitmapCoreHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const unsigned char* info = bytes + BitmapFileHeaderBytes;
    const std::uint32_t infoSize = LoadLe32(info);
    // The core form's sizes are words, the others' longs.
    const bool core = infoSize == BitmapCoreHeaderBytes;
    const std::size_t field = core ? 2 : 4;
    if (!core && infoSize != BitmapInfoHeaderBytes && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
        infoSize != 124) {
        return false;
    }
    if (infoSize > size - BitmapFileHeaderBytes) return false;
    const std::uint32_t width = core ? LoadLe16(info + 4) : LoadLe32(info + 4);
    const std::uint32_t height = core ? LoadLe16(info + 6) : LoadLe32(info + 8);
    const bool topDown = !core && (height >> 31) != 0;
    const std::uint32_t rows = topDown ? 0u - height : height;
    const std::uint32_t bits = LoadLe16(info + 6 + 2 * field);
    const std::uint32_t compression = core ? BitmapRgb : LoadLe32(info + 16);
    const bool rle = (compression == BitmapRle8 && bits == 8) || (compression == BitmapRle4 && bits == 4);
    const bool plain = compression == BitmapRgb || (compression == BitmapBitFields && (bits == 16 || bits == 32));
    // In 32 bits: no picture of at most BitmapMaxPixels needs more below.
    if (LoadLe16(info + 4 + 2 * field) != 1 || width == 0 || rows == 0 || width > BitmapMaxPixels ||
        rows > BitmapMaxPixels / width || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 &&
        bits != 32) || !(rle || plain) || (rle && topDown) || (!core && LoadLe32(info + 32) > BitmapMaxColours)) {
        return false;
    }
    // The header, the masks that may follow it and the longest colour table
    // are copied whole by the caller, zeros where the file ends first.
    const std::size_t pixelOffset = LoadLe32(bytes + BitmapPixelOffsetField);
    // Rows of whole 32-bit words; compressed pixels say their own length.
    const std::size_t need = rle ? LoadLe32(info + 20) : (width * bits + 31) / 32 * 4 * rows;
    if (pixelOffset > size || need == 0 || need > size - pixelOffset) return false;
    const std::size_t afterFileHeader = size - BitmapFileHeaderBytes;
    parts.infoBytes = afterFileHeader < BitmapMaxInfoBytes ? afterFileHeader : BitmapMaxInfoBytes;
    parts.pixelOffset = pixelOffset;
    parts.pixelBytes = need;
    return true;
}

}  // namespace suite
