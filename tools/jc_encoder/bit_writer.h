#pragma once
// The block's bit stream: 32-bit little-endian words, each filled from its
// most significant bit down.

#include <vector>

#include "common/byte_order.h"
#include "tools/jc_encoder/bit_math.h"

namespace suite::jc_encoding {

class BitWriter {
public:
    explicit BitWriter(std::vector<u8>& out) : out_(out) {}

    // Up to 32 bits, the first written being the most significant.
    void Put(u32 value, u32 count) {
        if (count == 0) return;
        acc_ = (acc_ << count) | (value & (count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1)));
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            Word(static_cast<u32>(acc_ >> pending_));
        }
    }

    void Gamma(u32 v) {
        for (int bit = static_cast<int>(FloorLog2(v)) - 1; bit >= 0; --bit)
            Put((((v >> bit) & 1u) << 1) | (bit > 0 ? 1u : 0u), 2);
    }

    // Pads the last word with zeros.
    void Finish() {
        if (pending_ > 0) Word(static_cast<u32>(acc_ << (32 - pending_)));
        pending_ = 0;
    }

private:
    void Word(u32 w) {
        u8 b[4];
        StoreLe32(b, w);
        out_.insert(out_.end(), b, b + 4);
    }

    std::vector<u8>& out_;
    u64 acc_ = 0;
    u32 pending_ = 0;
};

}  // namespace suite::jc_encoding
