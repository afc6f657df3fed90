#pragma once
// Encoder of JC blocks (layout in container/jc_format.h).
//
// The parse is cost-driven: every code is priced in exact bits, a forward
// pass keeps for each position the cheapest ways to get there (one per
// last offset, because the repeat code's price depends on it), and the
// literal mode and offset width are chosen afterwards by dynamic programming
// over the chosen codes, switched in mid-stream where that pays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace suite {

// Effort levels: 1 is the fast one, 9 searches hardest.
constexpr int JcLevelFast = 1;
constexpr int JcLevelBest = 9;
constexpr int JcLevelDefault = JcLevelBest;

// What the encoder wrote, code by code.
struct JcEncodeStats {
    std::uint64_t literals8 = 0;          // plain literals in 8-bit mode
    std::uint64_t literals7 = 0;          // plain literals in a 7-bit mode
    std::uint64_t nearBytes = 0;          // one byte from 1 to 14 back
    std::uint64_t zeroBytes = 0;
    std::uint64_t shortMatches = 0;
    std::uint64_t longMatches = 0;        // with a new offset
    std::uint64_t repeatMatches = 0;      // with the last offset
    std::uint64_t literalBlocks = 0;      // 256 raw bytes each
    std::uint64_t literalModeChanges = 0;
    std::uint64_t offsetWidthChanges = 0;
};

// Encodes `size` bytes as one JC block: header, bit stream and checksum.
// The block decodes to exactly these bytes. It may be larger than the input
// for data that does not compress; a pack stores such files as they are.
// False with a message when the input cannot be held in a block (4 GiB or
// more) or memory runs out; `block` is then empty.
bool EncodeJcBlock(const unsigned char* data, std::size_t size, int level,
                   std::vector<unsigned char>& block, std::string& error, JcEncodeStats* stats = nullptr);

}  // namespace suite
