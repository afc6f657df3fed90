#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value and
// final complement 0xFFFFFFFF), as pack blocks carry it.

#include <cstddef>
#include <cstdint>

namespace suite {

// CRC-32 of `size` bytes. To run it over several pieces, pass the previous
// result as `crc`; the first piece starts from 0.
std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace suite
