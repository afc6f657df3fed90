// Well-formed JC streams built from the input, one code per few input bytes:
// the decoder must give exactly the bytes the codes stand for, whatever mix
// of codes, offsets, widths and lengths, near the buffer's ends or not.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "container/jc_decoder.h"
#include "tests/unit/jc_stream_builder.h"

namespace {

// A cursor over the fuzz input that yields 0 once the bytes run out, so a code begun on the last
// byte still gets all its operands.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    std::uint32_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word() { return Byte() | (Byte() << 8); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    Input in(data, size);
    test::JcStreamBuilder b;
    b.LiteralMode8();
    // Each turn takes at least one byte, so the loop ends with the input. The size is tested only
    // between codes, so the last code may carry the output past 65536.
    while (!in.Empty() && b.Expected().size() < (1u << 16)) {
        const std::uint32_t have = static_cast<std::uint32_t>(b.Expected().size());
        const std::uint32_t code = in.Byte();
        switch (code % 9) {
        case 0:
        case 1:
            b.LiteralCode(in.Byte() & ((1u << b.LiteralWidth()) - 1));
            break;
        case 2:
            // The remainder chose the case, so the quotient is free to choose the length: code 11
            // gives case 2 and length 2 + 1 = 3. The offset never reaches before the first decoded
            // byte.
            if (have) b.ShortMatch(1 + in.Byte() % (have < 127 ? have : 127), 2 + code / 9 % 4);
            break;
        case 3:
            if (have) {
                std::uint32_t offset = 1 + in.Word() % have;
                // The bonus depends on the offset, so the offset has to be drawn first.
                std::uint32_t length = JcLengthBonus(offset) + JcGammaMin + in.Byte() % 64;
                b.LongMatch(offset, length);
            }
            break;
        case 4:
            if (have >= b.LastOffset()) b.RepeatMatch(2 + in.Byte() % 64);
            break;
        case 5:
            // Bit 4 splits the case in two: code 23 (0x17) gives a zero byte, code 5 a near byte.
            if (code & 0x10)
                b.ZeroByte();
            else if (have)
                b.NearByte(1 + in.Byte() % (have < 14 ? have : 14));
            break;
        case 6:
            if (code & 0x10)
                b.LiteralMode8();
            else
                b.LiteralMode7(static_cast<std::uint8_t>(in.Byte()));
            break;
        case 7:
            b.SetOffsetWidth(in.Byte() % 64);
            break;
        case 8: {
            std::vector<unsigned char> raw(JcLiteralBlockSize * (1 + code / 9 % 2));
            for (auto& x : raw) x = static_cast<unsigned char>(in.Byte());
            b.LiteralBlocks(raw);
            break;
        }
        }
    }
    b.End();
    // The first input byte serves twice, as the first code and, by its low bit, as the choice of a
    // block with or without a checksum.
    const std::vector<unsigned char> block = b.Block(size != 0 && (data[0] & 1));
    const std::vector<unsigned char>& expected = b.Expected();

    // The buffer has exactly the expected size, so the bounded form must manage without spare
    // room.
    std::vector<unsigned char> out(expected.size());
    const JcResult bounded = UnpackJcBlock(block.data(), block.size(), out.data(), out.size());
    FUZZ_CHECK(bounded.Ok() && bounded.size == expected.size());
    FUZZ_CHECK(out == expected);
    std::vector<unsigned char> classic(expected.size());
    const JcResult whole = UnpackJcBlock(block.data(), classic.data());
    FUZZ_CHECK(whole.Ok() && whole.size == expected.size());
    FUZZ_CHECK(classic == expected);
    return 0;
}
