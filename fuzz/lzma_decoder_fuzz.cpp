// The LZMA decoder on arbitrary streams, against liblzma's decoder of the
// same format as the oracle: every stream liblzma decodes whole, ours
// decodes to the same bytes; every stream ours decodes, liblzma decodes whole
// to the same bytes; where liblzma stops with bytes left over, ours names
// them as trailing data after the same output. Ours reads the stream in
// pieces of a size taken from the input. Where the two differ by design,
// only ours is bounded: a dictionary above the limit it is given, and an
// output above the cap both keep to.

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "container/lzma_decoder.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::size_t MaxOutput = std::size_t{1} << 20;
constexpr std::uint32_t DictionaryLimit = std::uint32_t{1} << 24;

class CappedSink : public suite::LzmaOutputSink {
public:
    std::vector<unsigned char> bytes;
    bool Write(const unsigned char* data, std::size_t size) override {
        FUZZ_CHECK(size != 0);
        if (bytes.size() + size > MaxOutput) return false;
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
};

struct Oracle {
    enum Outcome { Whole, Trailing, Failed, Capped } outcome;
    std::vector<unsigned char> bytes;
};

Oracle OracleDecode(const std::uint8_t* data, std::size_t size) {
    static std::vector<unsigned char> buffer(MaxOutput);
    Oracle o;
    lzma_stream strm = LZMA_STREAM_INIT;
    FUZZ_CHECK(lzma_alone_decoder(&strm, std::uint64_t{64} << 20) == LZMA_OK);
    strm.next_in = data;
    strm.avail_in = size;
    strm.next_out = buffer.data();
    strm.avail_out = buffer.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    o.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(strm.total_out));
    if (ret == LZMA_STREAM_END) {
        o.outcome = strm.avail_in == 0 ? Oracle::Whole : Oracle::Trailing;
    } else if (strm.avail_out == 0) {
        o.outcome = Oracle::Capped;
    } else {
        o.outcome = Oracle::Failed;
    }
    lzma_end(&strm);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace suite;
    const std::size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 64;
    LzmaDecoder decoder(1 + size % 97);
    LzmaSpanInput input(data, size, piece);
    CappedSink sink;
    const LzmaError error = decoder.Decode(input, sink, DictionaryLimit);
    FUZZ_CHECK(sink.bytes.size() <= MaxOutput);
    if (error == LzmaError::None) FUZZ_CHECK(decoder.DecodedBytes() == sink.bytes.size());

    // Refusals by design: a dictionary above the limit, an output above the cap.
    if (error == LzmaError::DictionaryTooLarge || error == LzmaError::OutputFailed) return 0;
    const Oracle oracle = OracleDecode(data, size);
    if (oracle.outcome == Oracle::Capped) return 0;

    if (error == LzmaError::None) FUZZ_CHECK(oracle.outcome == Oracle::Whole);
    if (oracle.outcome == Oracle::Whole) FUZZ_CHECK(error == LzmaError::None);
    if (oracle.outcome == Oracle::Trailing) FUZZ_CHECK(error == LzmaError::TrailingData);
    if (oracle.outcome != Oracle::Failed) FUZZ_CHECK(sink.bytes == oracle.bytes);
    return 0;
}
