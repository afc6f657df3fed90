#pragma once
// Decoder of LZMA streams (layout in lzma_format.h), streaming: the stream
// comes from an input in pieces, the decoded bytes go to a sink in pieces.
// Memory: a window of min(dictionary, declared size) bytes, the probability
// tables and an input buffer.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/span_piece.h"
#include "container/lzma_format.h"

namespace suite {

struct LzmaHeader {
    unsigned lc = 0;
    unsigned lp = 0;
    unsigned pb = 0;
    std::uint32_t dictionarySize = 0;                 // as stored
    std::uint64_t uncompressedSize = LzmaUnknownSize;  // LzmaUnknownSize: ends with the end marker
};

// Reads the 13-byte header: HeaderCutShort for fewer bytes, BadProperties,
// DictionaryTooLarge for a dictionary above `dictionaryLimit`; else None.
LzmaError ReadLzmaHeader(const unsigned char* source, std::size_t size, std::uint32_t dictionaryLimit,
                         LzmaHeader& header);

// Where the stream comes from, header first.
class LzmaInput {
public:
    virtual ~LzmaInput() = default;
    // Up to `size` further bytes; 0 at the end of the stream.
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
};

// A stream that lies in memory, read in pieces of at most `piece` bytes.
class LzmaSpanInput : public LzmaInput {
public:
    LzmaSpanInput(const unsigned char* data, std::size_t size, std::size_t piece = ~std::size_t{0})
        : data_(data), size_(size), piece_(piece) {}
    // Inline: no key function, so callers built with RTTI get its type info.
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        return ReadSpanPiece(data_, size_, at_, piece_, buffer, size);
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// Where the decoded bytes go, in order.
class LzmaOutputSink {
public:
    virtual ~LzmaOutputSink() = default;
    // All `size` bytes, or false.
    virtual bool Write(const unsigned char* data, std::size_t size) = 0;
};

constexpr std::size_t LzmaInputBufferBytes = std::size_t{64} << 10;

class LzmaDecoder {
public:
    explicit LzmaDecoder(std::size_t inputBytes = LzmaInputBufferBytes);
    ~LzmaDecoder();
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    // Decodes one whole stream from `input` into `sink`. None when the stream
    // is whole and ends where the input does: with the declared size decoded
    // (and an end marker or none after it), or at the end marker when the size
    // is unknown. Else the first fault found: HeaderCutShort, BadProperties,
    // DictionaryTooLarge (above `dictionaryLimit`), RangeStartDamaged,
    // StreamCutShort, DistanceBeforeStart, DistanceBeyondDictionary,
    // PastDeclaredSize, EndBeforeDeclaredSize, RangeEndDamaged, TrailingData,
    // OutputFailed or OutOfMemory. Bytes decoded before a fault may have
    // reached the sink.
    LzmaError Decode(LzmaInput& input, LzmaOutputSink& sink, std::uint32_t dictionaryLimit = LzmaSetupDictionaryLimit);

    // The header of the last stream, and the bytes of the last one decoded whole.
    const LzmaHeader& Header() const { return header_; }
    std::uint64_t DecodedBytes() const { return decoded_; }
    // Bytes of the window, tables and input buffer held now.
    std::size_t HeldBytes() const;
    // Frees the buffers (they come back on the next stream).
    void Release();

    struct Probabilities;

private:
    LzmaError Run(LzmaInput& input, LzmaOutputSink& sink);
    std::size_t Refill(LzmaInput& input);

    LzmaHeader header_;
    std::uint64_t decoded_ = 0;
    std::unique_ptr<Probabilities> probabilities_;
    std::unique_ptr<unsigned char[]> window_;
    std::size_t windowSize_ = 0;
    std::unique_ptr<unsigned char[]> input_;
    std::size_t inputSize_ = 0;
};

}  // namespace suite
