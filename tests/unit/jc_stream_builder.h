#pragma once
// Hand-assembles JC blocks code by code for tests and seed inputs, and keeps
// the bytes the codes stand for, so a test can compare a decoder's output
// with what the stream means. It writes what it is told: no search, no
// choice of codes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "container/jc_decoder.h"
#include "container/jc_format.h"

namespace suite::test {

class JcStreamBuilder {
public:
    // Raw bits, first written most significant; n from 0 to 64.
    JcStreamBuilder& Bits(std::uint64_t value, int n) {
        for (int i = n - 1; i >= 0; --i) Bit(static_cast<unsigned>((value >> i) & 1));
        return *this;
    }

    JcStreamBuilder& Gamma(std::uint64_t value) {
        int top = 63;
        while (top > 0 && !((value >> top) & 1)) --top;
        for (int i = top - 1; i >= 0; --i) {
            Bit(static_cast<unsigned>((value >> i) & 1));
            Bit(i > 0 ? 1 : 0);
        }
        return *this;
    }

    JcStreamBuilder& LiteralMode8() {
        Bits(0x1, 3).Bits(JcNearEscape, 4).Bit(0).Bit(1);
        width_ = 8;
        base_ = 0;
        return *this;
    }

    JcStreamBuilder& LiteralMode7(std::uint8_t base) {
        Bits(0x1, 3).Bits(JcNearEscape, 4).Bit(0).Bit(0).Bits(base, 8);
        width_ = 7;
        base_ = base;
        return *this;
    }

    // A plain literal of the coded value; the byte is value + base.
    JcStreamBuilder& LiteralCode(std::uint32_t value) {
        Bit(1).Bits(value, width_);
        out_.push_back(static_cast<unsigned char>(value + base_));
        return *this;
    }

    // The byte as a literal in the current mode (width 8 or a 7-bit reach).
    JcStreamBuilder& Literal(unsigned char byte) {
        return LiteralCode(static_cast<std::uint8_t>(byte - base_));
    }

    JcStreamBuilder& Literals(const std::string& text) {
        for (char ch : text) Literal(static_cast<unsigned char>(ch));
        return *this;
    }

    // Short match: offset 1 to 127, length 2 to 5.
    JcStreamBuilder& ShortMatch(std::uint32_t offset, std::uint32_t length) {
        Bits(0, 3).Bits(offset, 7).Bits(length - JcShortMatchMinLength, 2);
        lastOffset_ = offset;
        Copy(offset, length);
        return *this;
    }

    JcStreamBuilder& SetOffsetWidth(std::uint32_t width, int fieldBits) {
        Bits(0, 3).Bits(0, 7).Bits(static_cast<std::uint64_t>(fieldBits - JcOffsetWidthBitsBase), 2);
        Bits(width, fieldBits);
        offsetWidth_ = width;
        return *this;
    }

    JcStreamBuilder& SetOffsetWidth(std::uint32_t width) {
        return SetOffsetWidth(width, width < 16 ? 4 : width < 32 ? 5 : 6);
    }

    // Long match with a newly coded offset; `length` is what gets copied,
    // the bonus for the offset already counted in.
    JcStreamBuilder& LongMatch(std::uint32_t offset, std::uint32_t length) {
        if (length < JcLengthBonus(offset) + JcGammaMin) {
            std::fprintf(stderr, "JcStreamBuilder: length %u is below what offset %u can code\n", length, offset);
            std::abort();
        }
        std::uint32_t w = offsetWidth_ & 31;
        std::uint64_t high = w == 0 ? offset : offset >> w;
        std::uint64_t low = w == 0 ? 0 : offset & ((std::uint64_t{1} << w) - 1);
        Bits(0x1, 2).Gamma(high + JcOffsetGammaBase).Bits(low, static_cast<int>(offsetWidth_));
        Gamma(length - JcLengthBonus(offset));
        lastOffset_ = offset;
        Copy(offset, length);
        return *this;
    }

    JcStreamBuilder& RepeatMatch(std::uint32_t length) {
        Bits(0x1, 2).Gamma(JcRepeatOffsetGamma).Gamma(length);
        Copy(lastOffset_, length);
        return *this;
    }

    JcStreamBuilder& ZeroByte() {
        Bits(0x1, 3).Bits(JcNearZeroByte, 4);
        out_.push_back(0);
        return *this;
    }

    // Copies the byte 1 to 14 positions back.
    JcStreamBuilder& NearByte(std::uint32_t offset) {
        Bits(0x1, 3).Bits(offset + 1, 4);
        Copy(offset, 1);
        return *this;
    }

    // Raw bytes in runs of 256; the size must be a multiple of 256.
    JcStreamBuilder& LiteralBlocks(const std::vector<unsigned char>& bytes) {
        Bits(0x1, 3).Bits(JcNearEscape, 4).Bit(1);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            Bits(bytes[i], 8);
            out_.push_back(bytes[i]);
            if ((i + 1) % JcLiteralBlockSize == 0) Bit(i + 1 < bytes.size() ? 1 : 0);
        }
        return *this;
    }

    JcStreamBuilder& End() { return Bits(0, 3).Bits(0, 7).Bits(0, 2); }

    // The whole block: header, then the words padded with zero bits.
    std::vector<unsigned char> Block(bool withChecksum = true) const {
        return Block(static_cast<std::uint32_t>(out_.size()),
                     withChecksum ? JcChecksum(out_.data(), out_.size()) : JcNoChecksum);
    }

    std::vector<unsigned char> Block(std::uint32_t decodedSize, std::uint32_t checksum) const {
        std::vector<unsigned char> block(JcHeaderSize);
        block[0] = JcMagic0;
        block[1] = JcMagic1;
        StoreLe32(block.data() + JcDecodedSizeOffset, decodedSize);
        StoreLe32(block.data() + JcChecksumOffset, checksum);
        std::vector<std::uint32_t> words((bits_.size() + 31) / 32, 0);
        for (std::size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) words[i / 32] |= 1u << (31 - i % 32);
        for (std::uint32_t w : words) {
            unsigned char b[4];
            StoreLe32(b, w);
            block.insert(block.end(), b, b + 4);
        }
        return block;
    }

    // The bytes the codes written so far stand for.
    const std::vector<unsigned char>& Expected() const { return out_; }
    std::size_t BitCount() const { return bits_.size(); }
    std::uint32_t LastOffset() const { return lastOffset_; }
    std::uint32_t OffsetWidth() const { return offsetWidth_; }
    int LiteralWidth() const { return width_; }
    std::uint8_t LiteralBase() const { return base_; }

    JcStreamBuilder& Bit(unsigned bit) {
        bits_.push_back(static_cast<unsigned char>(bit));
        return *this;
    }

private:
    void Copy(std::uint32_t offset, std::uint32_t length) {
        for (std::uint32_t i = 0; i < length; ++i) {
            std::size_t from = out_.size() >= offset ? out_.size() - offset : 0;
            out_.push_back(out_.empty() ? 0 : out_[from]);
        }
    }

    std::vector<unsigned char> bits_;
    std::vector<unsigned char> out_;
    std::uint32_t lastOffset_ = JcInitialLastOffset;
    std::uint32_t offsetWidth_ = JcInitialOffsetWidth;
    int width_ = 8;
    std::uint8_t base_ = 0;
};

// Random bytes, then codes (without the end code) until `size` bytes: matches
// from near the start, far and near ones, overlapping repeats and runs
// longer than a small window, so that a window decoder must slide and read
// back.
inline JcStreamBuilder FarReachingStream(std::uint32_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    JcStreamBuilder b;
    std::vector<unsigned char> raw(256 * 24);
    for (auto& x : raw) x = static_cast<unsigned char>(rng());
    b.LiteralBlocks(raw).LiteralMode8().SetOffsetWidth(12);
    while (b.Expected().size() < size) {
        const std::uint32_t have = static_cast<std::uint32_t>(b.Expected().size());
        switch (rng() % 5) {
        case 0: b.LongMatch(have - rng() % 64, 8 + rng() % 3000); break;          // from the start
        case 1: b.LongMatch(1 + rng() % have, 8 + rng() % 200); break;
        case 2: b.RepeatMatch(2 + rng() % 5000); break;                            // may overlap itself
        case 3: b.LongMatch(1 + rng() % 3, 20000 + rng() % 20000); break;          // a run longer than the window
        default: b.LiteralCode(rng() % 256).ShortMatch(1 + rng() % 100, 5); break;
        }
    }
    return b;
}

}  // namespace suite::test
