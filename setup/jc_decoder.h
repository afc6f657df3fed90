#pragma once
// Decoder of JC blocks (layout in jc_format.h).

#include <cstddef>
#include <cstdint>

#include "jc_format.h"

namespace suite {

struct JcHeader {
    std::uint32_t decodedSize = 0;
    std::uint32_t checksum = 0;   // JcNoChecksum when the block carries none
};

// Reads the 10-byte header. False when the block is shorter or the magic is
// wrong.
bool ReadJcHeader(const unsigned char* source, std::size_t sourceSize, JcHeader& header);

// The bounded decoder, for every caller that knows its sizes. The result is
// the decoded size when everything agrees: the magic is right, the decoded
// size fits the capacity, the stream keeps within the source, never copies
// from before the start of the output, writes exactly the decoded size,
// ends with the end code in the source's last 32-bit word, and the stored
// checksum (when not 0) matches. Anything else is a corrupt block: result 0.
// Bytes written before a fault is found stay in the destination, which is
// never written past `capacity`.
std::uint32_t UnpackJcBlock(const unsigned char* source, std::size_t sourceSize,
                            unsigned char* destination, std::size_t capacity);

// The classic two-address form: the destination holds at least the header's
// decoded size, and the source is trusted to hold the whole stream. The
// result is the number of bytes written, or 0 for a wrong magic, a checksum
// mismatch, or a stream that would write past the decoded size or copy from
// before the output. Null addresses give 0. Prefer the bounded form: this
// one cannot know where the source ends.
std::uint32_t UnpackJcBlock(const unsigned char* block, unsigned char* destination);

// Sum-and-rotate checksum over 32-bit little-endian words; the last word
// overlaps the one before it when the size is not a multiple of 4, and fewer
// than 4 bytes give 0.
std::uint32_t JcChecksum(const unsigned char* data, std::size_t size);

}  // namespace suite
