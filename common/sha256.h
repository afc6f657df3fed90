#pragma once
// SHA-256 of a byte string, for the digest that ties an uninstall log to the
// installation that wrote it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace suite {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // The digest; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();
    // The same in 64 lower-case hexadecimal digits.
    std::string FinishHex();

private:
    void Compress(const std::uint8_t* block);
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t blockUsed_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The digest in 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace suite
