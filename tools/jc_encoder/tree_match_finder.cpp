/*
 * Looks up earlier copies of the bytes at a position through two indexes: a chain of positions
 * that start with the same two bytes, and a binary tree per four-byte hash, ordered by the text
 * that follows. Find asks both and merges their lists by offset. Each search also enters the
 * position into its index, so Init must have succeeded first, and a skipped position would be
 * missing from later results. The links lie in arrays addressed through mask_, whose slots are
 * reused once the input is larger than the window.
 */
#include "tools/jc_encoder/tree_match_finder.h"

#include <algorithm>
#include <new>

#include "container/jc_format.h"
#include "tools/jc_encoder/byte_match.h"
#include "tools/jc_encoder/inline_hint.h"

namespace suite::jc_encoding {

bool TreeMatchFinder::Init(const u8* data, u32 size, const LevelParams& p) {
    data_ = data;
    size_ = size;
    depth_ = p.treeDepth;
    nice_ = p.niceLength;
    nearSteps_ = p.nearSteps;
    extra_ = p.farOffsets;
    u32 window = p.window;
    // A small input gives each position its own slot. Otherwise the slots form a ring, and the
    // window must be a power of two for the mask to work. The offset stops at window - 1 because,
    // with a window of 8, position 9 takes over slot 1 from position 1, which lies at offset 8.
    if (size <= window) {
        mask_ = 0xFFFFFFFFu;
        maxOffset_ = size;
        slots_ = size == 0 ? 1 : size;
    } else {
        mask_ = window - 1;
        maxOffset_ = window - 1;
        slots_ = window;
    }
    hashBits_ = 10;
    while (hashBits_ < 22 && (1u << hashBits_) < size) ++hashBits_;
    head_.reset(new (std::nothrow) u32[std::size_t{1} << hashBits_]);
    head2_.reset(new (std::nothrow) u32[65536]);
    son_.reset(new (std::nothrow) u32[std::size_t{slots_} * 2]);
    prev2_.reset(new (std::nothrow) u32[slots_]);
    if (!head_ || !head2_ || !son_ || !prev2_) return false;
    // The links need no filling: a slot is read only after its position was entered, which writes
    // it.
    std::fill_n(head_.get(), std::size_t{1} << hashBits_, Nil);
    std::fill_n(head2_.get(), 65536, Nil);
    return true;
}

JC_ENCODER_INLINE u32 TreeMatchFinder::FindNear(u32 pos, u32 limit, Match* out) {
    if (pos + 1 >= size_) return 0;
    u32 key = data_[pos] | (u32{data_[pos + 1]} << 8);
    u32 cur = head2_[key];
    // Entered before the limit is looked at, so the chain has no gap where the caller wants no
    // matches.
    prev2_[pos & mask_] = cur;
    head2_[key] = pos;
    u32 count = 0;
    if (limit < 2) return 0;
    u32 best = 1;
    // Past 14334 a two- or three-byte match costs more than its literals.
    const u32 maxDistance = std::min<u32>(JcBonusTwoFrom - 1, maxOffset_);
    for (u32 steps = nearSteps_; cur != Nil && steps != 0; --steps) {
        u32 delta = pos - cur;
        if (delta > maxDistance) break;
        // Longer matches are the tree's.
        u32 len = 2 + MatchLength(data_ + cur + 2, data_ + pos + 2, std::min(limit, NearLongest) - 2);
        if (len > best) {
            out[count++] = {delta, len};
            best = len;
            if (len >= limit || len >= NearLongest || count == MaxMatches) break;
        }
        cur = prev2_[cur & mask_];
    }
    return count;
}

JC_ENCODER_INLINE u32 TreeMatchFinder::FindTree(u32 pos, u32 limit, Match* out) {
    if (pos + 4 > size_) return 0;
    const u32 room = size_ - pos;
    const u32 lenLimit = std::min(nice_, room);
    u32 h = Hash4(data_ + pos, hashBits_);
    u32 cur = head_[h];
    head_[h] = pos;
    // The new position becomes the root and the old tree is split below it: ptr1 is the open link
    // for smaller texts, ptr0 the one for larger texts.
    u32* ptr0 = &son_[std::size_t{pos & mask_} * 2 + 1];
    u32* ptr1 = &son_[std::size_t{pos & mask_} * 2];
    u32 len0 = 0;
    u32 len1 = 0;
    u32 best = 1;
    u32 count = 0;
    const u8* const here = data_ + pos;
    for (u32 depth = depth_;; --depth) {
        if (cur == Nil || depth == 0 || pos - cur > maxOffset_) {
            *ptr0 = *ptr1 = Nil;
            break;
        }
        const u32 delta = pos - cur;
        u32* pair = &son_[std::size_t{cur & mask_} * 2];
        const u8* there = data_ + cur;
        // Texts between the two bounds share at least the shorter of the two common lengths: with
        // len0 5 and len1 3, comparing starts at byte 3.
        u32 len = std::min(len0, len1);
        if (there[len] == here[len]) {
            len = len + 1 + MatchLength(there + len + 1, here + len + 1, lenLimit - len - 1);
            if (len > best) {
                best = len;
                if (count < MaxMatches) out[count++] = {delta, len}; else out[count - 1] = {delta, len};
            } else if (extra_ && len >= 3 && count < MaxMatches) {
                // A farther offset may pay off later as the repeat offset.
                out[count++] = {delta, len};
            }
            // Equal up to the limit, the two cannot be ordered; the new position takes over both
            // children and the old one leaves the tree.
            if (len >= lenLimit) {
                *ptr1 = pair[0];
                *ptr0 = pair[1];
                break;
            }
        }
        if (there[len] < here[len]) {
            *ptr1 = cur;
            ptr1 = pair + 1;
            cur = *ptr1;
            len1 = len;
        } else {
            *ptr0 = cur;
            ptr0 = pair;
            cur = *ptr0;
            len0 = len;
        }
    }
    // The tree compares no further than the nice length; the parse wants
    // the whole match.
    if (count != 0 && best == lenLimit && lenLimit < room) {
        // The longest is the last one found longer than all before it.
        u32 longest = count - 1;
        while (out[longest].length != best) --longest;
        Match& m = out[longest];
        // In a long run each position would compare the same bytes again:
        // the match found one position back, one shorter, is still there.
        if (m.offset == extendedOffset_ && extendedEnd_ >= pos + lenLimit) {
            m.length = extendedEnd_ - pos;
        } else {
            m.length += MatchLength(here + m.length, here + m.length - m.offset, room - m.length);
            extendedOffset_ = m.offset;
            extendedEnd_ = pos + m.length;
        }
    }
    for (u32 i = 0; i < count; ++i) out[i].length = std::min(out[i].length, limit);
    // Clipping may leave equal lengths; keep the closest of each.
    u32 kept = 0;
    if (extra_) return count;
    // With a limit of 10, lengths 5, 12 and 40 become 5, 10 and 10, and the last is dropped.
    for (u32 i = 0; i < count; ++i)
        if (kept == 0 || out[i].length > out[kept - 1].length) out[kept++] = out[i];
    return kept;
}

u32 TreeMatchFinder::Find(u32 pos, u32 limit, Match* out) {
    Match nearList[MaxMatches];
    Match treeList[MaxMatches];
    u32 nearCount = FindNear(pos, limit, nearList);
    u32 treeCount = FindTree(pos, limit, treeList);
    // Merge by offset, keeping each match that is longer than every closer one.
    u32 count = 0;
    u32 best = 1;
    u32 a = 0;
    u32 b = 0;
    while (a < nearCount || b < treeCount) {
        Match m;
        if (b == treeCount || (a < nearCount && nearList[a].offset <= treeList[b].offset))
            m = nearList[a++];
        else
            m = treeList[b++];
        // Both lists may answer for one offset, say length 16 (the near cap) and then 40 from the
        // tree; the second passes because it is longer.
        if ((m.length > best || (extra_ && m.length >= 3)) && count < MaxMatches) {
            out[count++] = m;
            best = std::max(best, m.length);
        }
    }
    return count;
}

}  // namespace suite::jc_encoding
