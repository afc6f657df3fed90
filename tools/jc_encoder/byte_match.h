#pragma once
// Comparing and hashing the input's bytes, as every match finder and parser
// does at each position: inline, because they sit in the inner loops.

#include <cstring>

#include "common/byte_order.h"
#include "tools/jc_encoder/bit_math.h"

namespace suite::jc_encoding {

// How many bytes from `a` and `b` agree, at most `limit`.
inline u32 MatchLength(const u8* a, const u8* b, u32 limit) {
    u32 len = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (len + 8 <= limit) {
        u64 x;
        u64 y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (u64 d = x ^ y) return len + (static_cast<u32>(__builtin_ctzll(d)) >> 3);
        len += 8;
    }
#endif
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

inline u32 HashWord(u32 word, u32 bits) { return (word * 2654435761u) >> (32 - bits); }
inline u32 Hash4(const u8* p, u32 bits) { return HashWord(LoadLe32(p), bits); }

}  // namespace suite::jc_encoding
