#pragma once
// The match finder of the thorough levels: a binary tree over the window,
// and an exact two-byte chain for the short matches at small offsets that
// the tree's four-byte hash cannot see.

#include <memory>

#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/level_params.h"

namespace suite::jc_encoding {

// Every position is passed to Find in order. The tree yields, walking from the
// newest position back, matches of growing length.
class TreeMatchFinder {
public:
    // False when memory runs out.
    bool Init(const u8* data, u32 size, const LevelParams& p);

    // The matches at `pos`, offsets ascending, lengths at most `limit`; with
    // far offsets off, each is longer than every closer one. Returns their
    // count (at most MaxMatches).
    static constexpr u32 MaxMatches = 48;
    u32 Find(u32 pos, u32 limit, Match* out);

private:
    static constexpr u32 NearLongest = 16;

    u32 FindNear(u32 pos, u32 limit, Match* out);
    u32 FindTree(u32 pos, u32 limit, Match* out);

    const u8* data_ = nullptr;
    u32 size_ = 0;
    u32 depth_ = 0;
    u32 nice_ = 0;
    u32 nearSteps_ = 0;
    bool extra_ = false;
    u32 mask_ = 0;
    u32 maxOffset_ = 0;
    u32 slots_ = 0;
    u32 hashBits_ = 0;
    u32 extendedOffset_ = 0;
    u32 extendedEnd_ = 0;
    std::unique_ptr<u32[]> head_;
    std::unique_ptr<u32[]> head2_;
    std::unique_ptr<u32[]> son_;
    std::unique_ptr<u32[]> prev2_;
};

}  // namespace suite::jc_encoding
