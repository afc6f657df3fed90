/*
 * The scans use compiler builtins where __GNUC__ is defined and shift loops elsewhere.
 */
#pragma once
// The encoder's integer names and bit scans.

#include <cstdint>

namespace suite::jc_encoding {

using u8 = unsigned char;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// `v` must not be zero: the loop would never end.
inline u32 CountTrailingZeros(u32 v) {
#if defined(__GNUC__)
    return static_cast<u32>(__builtin_ctz(v));
#else
    u32 r = 0;
    while ((v & 1) == 0) v >>= 1, ++r;
    return r;
#endif
}

// For 10, binary 1010, this is 31 - 28 = 3.
inline u32 FloorLog2(u32 v) {
#if defined(__GNUC__)
    return 31 - static_cast<u32>(__builtin_clz(v));
#else
    u32 r = 0;
    while (v >>= 1) ++r;
    return r;
#endif
}

}  // namespace suite::jc_encoding
