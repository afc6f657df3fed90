#pragma once
// Reading bytes that lie in memory in pieces of a bounded size, as the
// streaming decoders' inputs hand them over.

#include <cstddef>
#include <cstring>

namespace suite {

// Copies the next bytes of `data` (of `dataSize`) from `at` on into `buffer`:
// at most `size` and at most `piece` of them. Moves `at` past them and gives
// their number; 0 at the end.
inline std::size_t ReadSpanPiece(const unsigned char* data, std::size_t dataSize, std::size_t& at,
                                 std::size_t piece, unsigned char* buffer, std::size_t size) {
    std::size_t n = dataSize - at;
    if (n > size) n = size;
    if (n > piece) n = piece;
    if (n != 0) std::memcpy(buffer, data + at, n);
    at += n;
    return n;
}

}  // namespace suite
