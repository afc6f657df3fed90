/*
 * Entry point of the encoder: it checks the input, picks the level's parameters, lets one of two
 * parsers turn the bytes into codes and has the emitter write them. Failures reach the caller as
 * false with a message, an empty block and untouched `stats`.
 */
#include "tools/jc_encoder.h"

#include <algorithm>
#include <new>

#include "tools/jc_encoder/code_emitter.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/fast_parser.h"
#include "tools/jc_encoder/level_params.h"
#include "tools/jc_encoder/optimal_parser.h"

namespace suite::jc_encoding {
namespace {

// The parse first, its tables gone before the block is written.
bool Encode(const u8* data, u32 size, const LevelParams& p, std::vector<u8>& block, JcEncodeStats& stats) {
    std::vector<Code> codes;
    // Empty input skips the parsers; its block is just the header and the end code.
    if (size > 0) {
        const bool parsed = p.hashFinder ? ParseFast(data, size, p, codes) : OptimalParser(data, size, p).Parse(codes);
        if (!parsed) return false;
    }
    EmitJcBlock(data, size, codes, p, block, stats);
    return true;
}

}  // namespace
}  // namespace suite::jc_encoding

namespace suite {

bool EncodeJcBlock(const unsigned char* data, std::size_t size, int level,
                   std::vector<unsigned char>& block, std::string& error, JcEncodeStats* stats) {
    block.clear();
    JcEncodeStats counted;
    // Sizes and positions are 32 bits wide from here on, and positions stay below Nil.
    if (size > 0xFFFFFFFFu) {
        error = "a JC block holds less than 4 GiB";
        return false;
    }
    if (data == nullptr && size != 0) {
        error = "no data";
        return false;
    }
    level = std::min(std::max(level, JcLevelFast), JcLevelBest);
    try {
        if (jc_encoding::Encode(data, static_cast<std::uint32_t>(size), jc_encoding::Levels[level], block, counted)) {
            if (stats != nullptr) *stats = counted;
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    // Reached by a parser's false and by bad_alloc alike; the latter may leave a partly written
    // block.
    block.clear();
    error = "out of memory";
    return false;
}

}  // namespace suite
