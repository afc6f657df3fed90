#pragma once
// Constants of the LZMA stream format (".lzma" files) and the decoder's
// results with their texts.
//
// A stream is a 13-byte header, then the range-coded data:
//   byte 0      properties: (pb * 5 + lp) * 9 + lc
//   bytes 1-4   dictionary size, 32-bit little-endian
//   bytes 5-12  uncompressed size, 64-bit little-endian; all ones = unknown,
//               the data then ends with the end marker
// The data starts with five bytes for the range decoder: a 0, then the
// starting code, big-endian.

#include <cstddef>
#include <cstdint>

namespace suite {

// ---- Header -----------------------------------------------------------------

constexpr std::size_t LzmaPropertiesOffset = 0;
constexpr std::size_t LzmaDictionarySizeOffset = 1;
constexpr std::size_t LzmaUncompressedSizeOffset = 5;
constexpr std::size_t LzmaHeaderSize = 13;

constexpr unsigned LzmaPropertiesLimit = 9 * 5 * 5;   // properties bytes below this
constexpr unsigned LzmaLcMax = 8;
constexpr unsigned LzmaLpMax = 4;
constexpr unsigned LzmaPbMax = 4;
// lc + lp above this is refused, as xz refuses to write it; that also keeps
// the literal tables at 0x300 << 4 probabilities.
constexpr unsigned LzmaLcLpMax = 4;

constexpr std::uint64_t LzmaUnknownSize = ~std::uint64_t{0};
// Smaller dictionaries in a header act as this one.
constexpr std::uint32_t LzmaDictionaryMin = 4096;
// What Setup allows a solid stream's dictionary to be.
constexpr std::uint32_t LzmaSetupDictionaryLimit = std::uint32_t{16} << 20;

// ---- Range coder ------------------------------------------------------------

constexpr std::size_t LzmaRangeInitBytes = 5;
constexpr std::uint32_t LzmaRangeTop = std::uint32_t{1} << 24;   // normalise below this
constexpr int LzmaProbabilityBits = 11;
constexpr std::uint16_t LzmaProbabilityInit = 1 << (LzmaProbabilityBits - 1);
constexpr int LzmaMoveBits = 5;

// ---- Model ------------------------------------------------------------------

constexpr unsigned LzmaStates = 12;
constexpr unsigned LzmaLiteralStates = 7;         // states below this follow a literal
constexpr unsigned LzmaPosStatesMax = 1u << LzmaPbMax;
constexpr unsigned LzmaLiteralCoderSize = 0x300;  // probabilities per literal context

constexpr unsigned LzmaMatchMinLength = 2;
constexpr unsigned LzmaLenLowBits = 3;
constexpr unsigned LzmaLenMidBits = 3;
constexpr unsigned LzmaLenHighBits = 8;
constexpr unsigned LzmaLenLowSymbols = 1u << LzmaLenLowBits;
constexpr unsigned LzmaLenMidSymbols = 1u << LzmaLenMidBits;
constexpr unsigned LzmaLenHighSymbols = 1u << LzmaLenHighBits;
constexpr unsigned LzmaMatchMaxLength =
    LzmaMatchMinLength + LzmaLenLowSymbols + LzmaLenMidSymbols + LzmaLenHighSymbols - 1;   // 273

constexpr unsigned LzmaLenToPosStates = 4;        // distance contexts by length
constexpr unsigned LzmaPosSlotBits = 6;
constexpr unsigned LzmaStartPosModelIndex = 4;    // slots below this are the distance
constexpr unsigned LzmaEndPosModelIndex = 14;     // slots from this on use direct bits
constexpr unsigned LzmaFullDistances = 1u << (LzmaEndPosModelIndex >> 1);   // 128
constexpr unsigned LzmaAlignBits = 4;
constexpr unsigned LzmaAlignSize = 1u << LzmaAlignBits;

// The distance of the end marker.
constexpr std::uint32_t LzmaEndMarkerDistance = 0xFFFFFFFF;

// ---- Results ----------------------------------------------------------------

enum class LzmaError : unsigned char {
    None,                   // decoded: everything agrees
    HeaderCutShort,         // fewer bytes than the header
    BadProperties,          // lc, lp or pb out of range, or lc + lp above 4
    DictionaryTooLarge,     // the header's dictionary is above the caller's limit
    RangeStartDamaged,      // the data does not start with a 0 byte
    StreamCutShort,         // the input ends before the stream does
    DistanceBeforeStart,    // a match from before the first decoded byte
    DistanceBeyondDictionary,  // a match from farther back than the dictionary
    PastDeclaredSize,       // the data goes on past the declared uncompressed size
    EndBeforeDeclaredSize,  // the end marker comes before the declared size is decoded
    RangeEndDamaged,        // the range coder does not end cleanly at the end marker
    TrailingData,           // input bytes after the end of the stream
    OutputFailed,           // the sink did not take the decoded bytes
    OutOfMemory,            // the window or the tables could not be allocated
};

constexpr const char* LzmaErrorText(LzmaError error) {
    switch (error) {
    case LzmaError::None: return "no error";
    case LzmaError::HeaderCutShort: return "the stream is shorter than its header";
    case LzmaError::BadProperties: return "the stream's lc/lp/pb properties are out of range";
    case LzmaError::DictionaryTooLarge: return "the stream's dictionary is larger than allowed";
    case LzmaError::RangeStartDamaged: return "the stream's data does not start with a zero byte";
    case LzmaError::StreamCutShort: return "the stream is cut short";
    case LzmaError::DistanceBeforeStart: return "a match reaches before the start of the data";
    case LzmaError::DistanceBeyondDictionary: return "a match reaches farther back than the dictionary";
    case LzmaError::PastDeclaredSize: return "the data goes on past its declared size";
    case LzmaError::EndBeforeDeclaredSize: return "the end marker comes before the declared size";
    case LzmaError::RangeEndDamaged: return "the stream does not end cleanly at its end marker";
    case LzmaError::TrailingData: return "bytes follow the end of the stream";
    case LzmaError::OutputFailed: return "the decoded bytes could not be written";
    case LzmaError::OutOfMemory: return "out of memory for the decoder";
    }
    return "unknown error";
}

}  // namespace suite
