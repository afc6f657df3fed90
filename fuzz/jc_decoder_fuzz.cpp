// UnpackJcBlock on arbitrary blocks: it never writes past its capacity,
// succeeds only with the header's size and checksum, and the classic form
// agrees with the bounded one on every block the bounded one accepts. The
// window decoder, through a window smaller than most outputs and an input
// of odd pieces, agrees with the bounded form on every block.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/span_piece.h"
#include "fuzz/fuzz_check.h"
#include "container/jc_decoder.h"

namespace {

class PieceInput : public suite::JcStreamInput {
public:
    PieceInput(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        return suite::ReadSpanPiece(data_, size_, at_, piece_, buffer, size);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = suite::JcHeaderSize;
};

class VectorSink : public suite::JcOutputSink {
public:
    std::vector<unsigned char> bytes;
    bool Write(const unsigned char* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    bool ReadBack(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        FUZZ_CHECK(position + size <= bytes.size());
        if (size != 0) std::memcpy(buffer, bytes.data() + position, size);
        return true;
    }
};

constexpr std::size_t MaxCapacity = 1 << 16;
constexpr std::size_t Guard = 64;
constexpr unsigned char GuardByte = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    JcHeader header;
    const JcError headerError = ReadJcHeader(data, size, header);
    const bool hasHeader = headerError == JcError::None;
    std::size_t wanted = hasHeader ? header.decodedSize : 0;

    // The exact capacity, one byte less, and a roomier one.
    const std::size_t capacities[] = {wanted, wanted == 0 ? 0 : wanted - 1, wanted + 100};
    JcResult firstResult;
    std::vector<unsigned char> firstOutput;
    for (std::size_t capacity : capacities) {
        if (capacity > MaxCapacity) {
            // A header promising more than the capacity is refused outright.
            unsigned char small[16];
            FUZZ_CHECK(UnpackJcBlock(data, size, small, sizeof small).error == JcError::PastCapacity);
            continue;
        }
        std::vector<unsigned char> out(capacity + Guard, GuardByte);
        const JcResult result = UnpackJcBlock(data, size, out.data(), capacity);
        for (std::size_t i = capacity; i < out.size(); ++i) FUZZ_CHECK(out[i] == GuardByte);
        if (result.Ok()) {
            FUZZ_CHECK(hasHeader);
            FUZZ_CHECK(result.size == header.decodedSize);
            FUZZ_CHECK(result.size <= capacity);
            if (header.checksum != JcNoChecksum) FUZZ_CHECK(JcChecksum(out.data(), result.size) == header.checksum);
        } else {
            FUZZ_CHECK(result.size == 0);
            if (!hasHeader) FUZZ_CHECK(result.error == headerError);
        }
        if (capacity == wanted) {
            firstResult = result;
            firstOutput.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(capacity));
        } else if (capacity > wanted) {
            // Room beyond the decoded size changes nothing.
            FUZZ_CHECK(result.error == firstResult.error && result.size == firstResult.size);
            // A block that decodes to nothing leaves firstOutput empty, whose
            // data() memcmp may not be given even for no bytes.
            if (result.Ok() && result.size != 0) {
                FUZZ_CHECK(std::memcmp(out.data(), firstOutput.data(), result.size) == 0);
            }
        } else {
            FUZZ_CHECK(result.error == JcError::PastCapacity || wanted == 0);
        }
    }

    if (hasHeader && wanted != 0 && wanted <= MaxCapacity) {
        // The window decoder finds what the bounded form finds.
        suite::JcWindowDecoder decoder(1024, 256);
        PieceInput input(data, size, 1 + (size % 13));
        VectorSink sink;
        const JcError streamed = decoder.Decode(header, input, &sink);
        FUZZ_CHECK(streamed == firstResult.error);
        if (firstResult.Ok()) FUZZ_CHECK(sink.bytes == firstOutput);
        FUZZ_CHECK(decoder.PeakHeldBytes() <= 1024 + 256);
    }

    // A block the bounded form accepts ends inside the source, so the
    // classic form may read it too, and must give the same bytes.
    if (firstResult.Ok() && firstResult.size != 0) {
        std::vector<unsigned char> classic(firstResult.size, 0);
        const JcResult classicResult = UnpackJcBlock(data, classic.data());
        FUZZ_CHECK(classicResult.Ok() && classicResult.size == firstResult.size);
        FUZZ_CHECK(classic == firstOutput);
    }
    return 0;
}
