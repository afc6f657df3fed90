#pragma once
// The fast level's match finder, inline because the fast parse calls it at
// every position.

#include <algorithm>
#include <memory>
#include <new>

#include "common/byte_order.h"
#include "container/jc_format.h"
#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/byte_match.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/inline_hint.h"
#include "tools/jc_encoder/level_params.h"

namespace suite::jc_encoding {

// The fast level's finder: the latest positions of each four-byte hash and
// the latest position of each exact two-byte pair, in tables small enough to
// stay in the core's own cache. A bucket is a quarter of a cache line, so one
// miss reads it all.
class HashMatchFinder {
public:
    static constexpr u32 Ways = 4;   // positions kept per four-byte hash, newest first
    static constexpr u32 MaxMatches = Ways + 1;
    static constexpr u32 BucketAhead = 16;
    // A slot holds the low PositionBits of a position and a tag of the four
    // bytes there, so that most candidates are turned away without reading
    // the window. Every offset the level reaches fits the position bits.
    static constexpr u32 PositionBits = 24;
    static constexpr u32 PositionMask = (1u << PositionBits) - 1;

    bool Init(const u8* data, u32 size, const LevelParams& p) {
        data_ = data;
        size_ = size;
        maxOffset_ = std::min(p.window - 1, size);
        hashBits_ = 12;
        while (hashBits_ < 16 && (1u << hashBits_) < size) ++hashBits_;
        buckets_.reset(new (std::nothrow) Bucket[std::size_t{1} << hashBits_]);
        head2_.reset(new (std::nothrow) u32[65536]);
        if (!buckets_ || !head2_) return false;
        std::fill_n(buckets_.get(), std::size_t{1} << hashBits_, Bucket{});
        std::fill_n(head2_.get(), 65536, Nil);
        return true;
    }

    // Records the position without looking for matches.
    JC_ENCODER_INLINE void Insert(u32 pos) {
        if (pos + 4 > size_) return;
        const u8* here = data_ + pos;
        head2_[here[0] | (u32{here[1]} << 8)] = pos;
        const u32 word = LoadLe32(here);
        BucketOf(word).Push(Slot(pos, Tag(word)));
    }

    // Asks the cache early for the bucket that Find(pos) will read.
    JC_ENCODER_INLINE void Prefetch(u32 pos) {
#if defined(__GNUC__)
        if (pos + BucketAhead + 4 <= size_) __builtin_prefetch(&BucketOf(LoadLe32(data_ + pos + BucketAhead)));
#else
        (void)pos;
#endif
    }

    // The closest pair match and the four-byte matches, offsets ascending,
    // each longer than the ones before it.
    JC_ENCODER_INLINE u32 Find(u32 pos, u32 limit, Match* out) {
        if (pos + 1 >= size_) return 0;
        u32 count = 0;
        const u8* here = data_ + pos;
        const u32 key = here[0] | (u32{here[1]} << 8);
        const u32 near = head2_[key];
        head2_[key] = pos;
        if (near != Nil && limit >= 2 && pos - near < JcBonusTwoFrom)
            out[count++] = {pos - near, 2 + MatchLength(data_ + near + 2, here + 2, limit - 2)};
        if (pos + 4 > size_) return count;
        const u32 word = LoadLe32(here);
        Bucket& bucket = BucketOf(word);
        const u32 tag = Tag(word);
        u32 hits = 0;
        for (u32 w = 0; w < Ways; ++w) hits |= u32{(bucket.slot[w] >> PositionBits) == tag} << w;
        u32 best = count != 0 ? out[0].length : 1;
        for (; hits != 0 && limit >= 4; hits &= hits - 1) {
            // The newest position with these low bits; a slot older than the
            // position bits reach names some other position, which the byte
            // comparison below judges like any other.
            const u32 offset = (pos - bucket.slot[CountTrailingZeros(hits)]) & PositionMask;
            if (offset == 0 || offset > maxOffset_ || offset > pos) continue;
            const u8* there = here - offset;
            if (LoadLe32(there) != word) continue;
            const Match m{offset, 4 + MatchLength(there + 4, here + 4, limit - 4)};
            if (m.length <= best) continue;
            // Candidates come newest first, so offsets grow, but the pair
            // match may lie between them.
            if (count != 0 && out[count - 1].offset > m.offset) {
                if (m.length >= out[count - 1].length) out[count - 1] = m;
                else {
                    out[count] = out[count - 1];
                    out[count - 1] = m;
                    ++count;
                }
            } else {
                out[count++] = m;
            }
            best = m.length;
        }
        bucket.Push(Slot(pos, tag));
        return count;
    }

private:
    // Tags run from 1 to 255: an empty slot (0) matches none.
    static u32 Tag(u32 word) { return 1 + (word * 2246822519u >> 24) % 255; }
    static u32 Slot(u32 pos, u32 tag) { return (pos & PositionMask) | (tag << PositionBits); }

    struct alignas(16) Bucket {
        u32 slot[Ways] = {};

        void Push(u32 s) {
            static_assert(Ways == 4, "four slots");
            // Spelled out: as a loop the compiler makes a memmove call of it.
            const u32 s0 = slot[0], s1 = slot[1], s2 = slot[2];
            slot[0] = s;
            slot[1] = s0;
            slot[2] = s1;
            slot[3] = s2;
        }
    };

    Bucket& BucketOf(u32 word) const { return buckets_[HashWord(word, hashBits_)]; }

    const u8* data_ = nullptr;
    u32 size_ = 0;
    u32 maxOffset_ = 0;
    u32 hashBits_ = 0;
    std::unique_ptr<Bucket[]> buckets_;
    std::unique_ptr<u32[]> head2_;
};

constexpr bool HashLevelsFitSlots() {
    for (const LevelParams& p : Levels)
        if (p.hashFinder && p.window - 1 > HashMatchFinder::PositionMask) return false;
    return true;
}
static_assert(HashLevelsFitSlots(), "the fast finder's slots hold offsets below 2^24 only");

}  // namespace suite::jc_encoding
