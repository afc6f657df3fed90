#pragma once
// Decoder of JC blocks (layout in jc_format.h).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "container/jc_errors.h"
#include "container/jc_format.h"

namespace suite {

struct JcHeader {
    std::uint32_t decodedSize = 0;
    std::uint32_t checksum = 0;   // JcNoChecksum when the block carries none
};

// What a decoding gave: the decoded size, or the error that stopped it.
struct JcResult {
    JcError error = JcError::None;
    std::uint32_t size = 0;   // bytes decoded; 0 with an error
    bool Ok() const { return error == JcError::None; }
};

// Reads the 10-byte header. NoAddress for a null source, HeaderCutShort for
// fewer bytes, WrongMagic; else None.
JcError ReadJcHeader(const unsigned char* source, std::size_t sourceSize, JcHeader& header);

// The bounded decoder, for every caller that knows its sizes. The decoded
// size when everything agrees: the magic is right, the decoded size fits
// the capacity, the stream keeps within the source, never copies from
// before the start of the output, writes exactly the decoded size, ends
// with the end code in the source's last 32-bit word, and the stored
// checksum (when not 0) matches. Else the first fault found: NoAddress (a
// null source, or a null destination with room), HeaderCutShort,
// WrongMagic, PastCapacity, LiteralBeforeMode, OffsetBeforeStart,
// PastDecodedSize, StreamCutShort, SizeMismatch or ChecksumMismatch. Bytes
// written before a fault is found stay in the destination, which is never
// written past `capacity`.
JcResult UnpackJcBlock(const unsigned char* source, std::size_t sourceSize, unsigned char* destination,
                       std::size_t capacity);

// The classic two-address form: the destination holds at least the header's
// decoded size, and the source is trusted to hold the whole stream. The
// number of bytes written, which may fall short of the decoded size; else
// NoAddress (a null block, or a null destination for a size above 0),
// WrongMagic, LiteralBeforeMode, OffsetBeforeStart, PastDecodedSize or
// ChecksumMismatch. Prefer the bounded form: this one cannot know where the
// source ends.
JcResult UnpackJcBlock(const unsigned char* block, unsigned char* destination);

// Sum-and-rotate checksum over 32-bit little-endian words; the last word
// overlaps the one before it when the size is not a multiple of 4, and fewer
// than 4 bytes give 0.
std::uint32_t JcChecksum(const unsigned char* data, std::size_t size);

// JcChecksum over bytes that arrive in pieces of any size.
class JcChecksumRun {
public:
    void Add(const unsigned char* data, std::size_t size);
    std::uint32_t Result() const;

private:
    void Step(std::uint32_t w) {
        sum_ += w;
        sum_ ^= ((w << 1) | (w >> 31)) + 1;
    }
    std::uint32_t sum_ = 0;
    unsigned char partial_[4] = {};   // bytes of a word still to come whole
    std::size_t partialSize_ = 0;
    unsigned char tail_[4] = {};      // the last four bytes so far: an overlapping last word
    std::uint64_t size_ = 0;
};

// Where a streamed block's bit stream comes from: the bytes after its header.
class JcStreamInput {
public:
    virtual ~JcStreamInput() = default;
    // Up to `size` further bytes; 0 at the end of the stream.
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
};

// Where a streamed block's decoded bytes go once they leave the window, and
// where the decoder reads back a match that reaches further than the window.
class JcOutputSink {
public:
    virtual ~JcOutputSink() = default;
    // All `size` bytes, or false.
    virtual bool Write(const unsigned char* data, std::size_t size) = 0;
    // Bytes [position, position + size) of what was written, or false.
    virtual bool ReadBack(std::uint64_t position, unsigned char* buffer, std::size_t size) = 0;
};

// Memory of the window decoder: decoded bytes stay in memory while they are
// near enough for most matches; the window then slides, keeping its newer
// half, and farther matches are read back from the sink.
constexpr std::size_t JcWindowBytes = std::size_t{8} << 20;
constexpr std::size_t JcStreamInputBytes = std::size_t{64} << 10;

// The JC decoder for blocks of any size in bounded memory: the stream is read
// through an input buffer, the output goes through a window into a sink. The
// same decoding loop as UnpackJcBlock, which is this with the whole output as
// the window and the whole block as the input.
class JcWindowDecoder {
public:
    explicit JcWindowDecoder(std::size_t windowBytes = JcWindowBytes, std::size_t inputBytes = JcStreamInputBytes);
    JcWindowDecoder(const JcWindowDecoder&) = delete;
    JcWindowDecoder& operator=(const JcWindowDecoder&) = delete;

    // Decodes the stream that follows `header`. Without a sink the whole
    // output must fit the window (`FitsWindow`); it is then checked, not kept.
    // None when everything agrees, as the bounded UnpackJcBlock would find
    // it; else OutOfMemory, OutputFailed, or the fault that form would find
    // first (LiteralBeforeMode, OffsetBeforeStart, PastDecodedSize,
    // StreamCutShort, SizeMismatch, ChecksumMismatch).
    JcError Decode(const JcHeader& header, JcStreamInput& input, JcOutputSink* sink);
    bool FitsWindow(std::uint32_t decodedSize) const { return decodedSize <= windowLimit_; }

    // The input buffer, for callers that pass bytes through between blocks;
    // null when it cannot be allocated.
    unsigned char* InputBuffer();
    std::size_t InputBufferSize() const { return inputLimit_; }

    // Bytes of the buffers held now, and the most held so far.
    std::size_t HeldBytes() const { return windowSize_ + (input_ ? inputLimit_ : 0); }
    std::size_t PeakHeldBytes() const { return peakHeld_; }
    // Sink reads of matches beyond the window, for tests and benchmarks.
    std::uint64_t ReadBacks() const { return readBacks_; }
    // Frees the buffers (they come back on the next block).
    void Release();
    // Other buffer sizes from the next block on; small ones for tests.
    void SetLimits(std::size_t windowBytes, std::size_t inputBytes);

private:
    std::unique_ptr<unsigned char[]> window_;
    std::size_t windowSize_ = 0;
    std::size_t windowLimit_ = 0;
    std::unique_ptr<unsigned char[]> input_;
    std::size_t inputLimit_ = 0;
    std::size_t peakHeld_ = 0;
    std::uint64_t readBacks_ = 0;
};

}  // namespace suite
