/*
 * Tests the LZMA decoder against streams kept on disk, streams that liblzma encodes during the
 * run, and streams built or damaged by hand. A test takes a stream, may edit its header or flip
 * bytes, feeds it through an LzmaSpanInput in pieces of a chosen size and collects the output in a
 * VectorSink. Decode does this with a fresh decoder, while tests that look at held memory, write
 * counts or reuse set up the three objects themselves. The part of a stream's name before its
 * first dot leads to the expected output, so text.p6.lzma must decode to text.bin.
 */
#include "container/lzma_decoder.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace suite {
namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector and no error, so a missing stream shows up
// later as a failed decode.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Keeps what it is given; fails once `failAfter` bytes would be passed.
class VectorSink : public LzmaOutputSink {
public:
    // The default is the largest size_t, a limit no test output reaches, so such a sink does not
    // fail.
    explicit VectorSink(std::size_t failAfter = ~std::size_t{0}) : failAfter_(failAfter) {}
    bool Write(const unsigned char* data, std::size_t size) override {
        // A piece that would cross the limit is refused whole and nothing of it is kept. Reaching
        // the limit exactly still succeeds: with a limit of 10 and 6 bytes held, 4 more pass and 5
        // do not.
        if (bytes.size() + size > failAfter_) return false;
        bytes.insert(bytes.end(), data, data + size);
        ++writes;
        return true;
    }
    Bytes bytes;
    // Counts accepted pieces, from which a test can tell that output came out in steps and not in
    // one block at the end.
    std::size_t writes = 0;

private:
    std::size_t failAfter_;
};

struct Decoded {
    LzmaError error = LzmaError::None;
    Bytes bytes;
};

// Runs one stream through a new decoder, so no state passes between calls. With the default piece
// the input is offered whole; a small piece or a small inputBytes forces refills in the middle of
// the header, the range coder and the data. Bytes written before an error are returned too.
Decoded Decode(const Bytes& stream, std::size_t piece = ~std::size_t{0},
               std::uint32_t limit = LzmaSetupDictionaryLimit, std::size_t inputBytes = LzmaInputBufferBytes) {
    LzmaDecoder decoder(inputBytes);
    LzmaSpanInput input(stream.data(), stream.size(), piece);
    VectorSink sink;
    Decoded d;
    d.error = decoder.Decode(input, sink, limit);
    d.bytes = std::move(sink.bytes);
    return d;
}

// Stores the size least significant byte first, as the header holds it: 0x0102 becomes 02 01
// followed by six zero bytes. The stream must already hold a whole header, since nothing is
// appended.
void SetDeclaredSize(Bytes& stream, std::uint64_t size) {
    for (int i = 0; i < 8; ++i) stream[LzmaUncompressedSizeOffset + i] = static_cast<unsigned char>(size >> (8 * i));
}

void SetDictionary(Bytes& stream, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) stream[LzmaDictionarySizeOffset + i] = static_cast<unsigned char>(size >> (8 * i));
}

// Holds pairs of a compressed .lzma file and a plain .bin file; several streams may share one
// .bin.
const std::filesystem::path DataDir = SUITE_LZMA_DATA_DIR;

Bytes Stream(const std::string& name) { return ReadFile(DataDir / (name + ".lzma")); }
Bytes Input(const std::string& name) { return ReadFile(DataDir / (name + ".bin")); }

// Every stream xz wrote, whole and in pieces of odd sizes through a small
// input buffer.
TEST(LzmaDecoder, DecodesEveryStreamXzWrote) {
    std::size_t streams = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir)) {
        if (entry.path().extension() != ".lzma") continue;
        const std::string name = entry.path().stem().string();
        // The stem takes off only .lzma, so text.p6.lzma leaves text.p6, and cutting at the first
        // dot leaves text.
        const Bytes expected = Input(name.substr(0, name.find('.')));
        const Bytes stream = ReadFile(entry.path());
        ++streams;
        // The pieces are the whole stream, 1 byte and 7 bytes. Since the input buffer holds 5
        // bytes, a 7-byte piece does not fit in it at once.
        for (std::size_t piece : {~std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            // -9e asks for a 64 MiB dictionary: above Setup's limit, allowed here.
            const Decoded d = Decode(stream, piece, std::uint32_t{64} << 20, 5);
            EXPECT_EQ(d.error, LzmaError::None) << name << " piece " << piece << ": " << LzmaErrorText(d.error);
            EXPECT_TRUE(d.bytes == expected) << name << " piece " << piece;
        }
    }
    // Six inputs in seven encodings make 42 streams. Without this count an empty or half-filled
    // directory would pass, because the loop would have little or nothing to check.
    EXPECT_EQ(streams, 6u * 7u);
}


// A stream with the size stored in its header: the end marker xz writes then
// follows the declared size, which is allowed.
TEST(LzmaDecoder, DecodesADeclaredSizeFollowedByTheEndMarker) {
    for (const char* name : {"text", "one", "empty", "crossing"}) {
        Bytes stream = Stream(std::string(name) + ".p6");
        const Bytes expected = Input(name);
        // Replaces the unknown size xz leaves in the header, so the decoder reaches the declared
        // size first and must then still accept the marker.
        SetDeclaredSize(stream, expected.size());
        const Decoded d = Decode(stream, 3);
        EXPECT_EQ(d.error, LzmaError::None) << name << ": " << LzmaErrorText(d.error);
        EXPECT_TRUE(d.bytes == expected) << name;
    }
}

// The shortest whole stream: a declared size of 0, no end marker, and a range
// coder that starts (and so ends) at code 0.
TEST(LzmaDecoder, EndsAtTheDeclaredSizeWithoutAnEndMarker) {
    Bytes stream = Stream("empty.p6");
    // Keeps the header and the range coder's starting bytes, and drops the encoded end marker that
    // xz wrote.
    stream.resize(LzmaHeaderSize + LzmaRangeInitBytes);
    SetDeclaredSize(stream, 0);
    // The first of these bytes must be 0 in a valid stream; zeros in the others give the code
    // value 0, which is also what a finished range coder must hold.
    std::fill(stream.begin() + LzmaHeaderSize, stream.end(), 0);
    Decoded d = Decode(stream);
    EXPECT_EQ(d.error, LzmaError::None) << LzmaErrorText(d.error);
    EXPECT_TRUE(d.bytes.empty());
    // One more byte, even a zero, must be noticed: reaching the declared size does not excuse the
    // decoder from checking that the input has ended.
    stream.push_back(0);
    EXPECT_EQ(Decode(stream).error, LzmaError::TrailingData);
}

// Encodes the data in one call into the .lzma format, whose header liblzma writes with an unknown
// size and whose end it marks. The preset is applied first because it fills all the options;
// setting the dictionary before it would be undone.
Bytes LiblzmaEncode(const Bytes& data, std::uint32_t preset, std::uint32_t dictionary) {
    lzma_options_lzma options;
    EXPECT_FALSE(lzma_lzma_preset(&options, preset));
    options.dict_size = dictionary;
    lzma_stream strm = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&strm, &options), LZMA_OK);
    // Room for one and a half times the input plus 1 KiB. The single lzma_code call has to finish
    // within it, or it would not return LZMA_STREAM_END.
    Bytes out(data.size() + data.size() / 2 + 1024);
    strm.next_in = data.data();
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    EXPECT_EQ(lzma_code(&strm, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(strm.total_out);
    lzma_end(&strm);
    return out;
}

// Text-like and binary-like bytes with repeats near and far.
Bytes VariedInput(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const unsigned kind = random() % 4;
        if (kind == 0 && out.size() > 16) {
            // The distance is 1 up to 1 MiB, or up to the bytes written so far. Some copies
            // therefore reach beyond a 64 KiB dictionary and others stay well inside it.
            const std::size_t back = 1 + random() % std::min<std::size_t>(out.size(), 1u << 20);
            const std::size_t len = 2 + random() % 300;
            const std::size_t from = out.size() - back;
            // Copies byte by byte because the source may overlap the bytes being added: with back
            // 1 and len 5 the last byte is repeated five times.
            for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        } else if (kind == 1) {
            out.insert(out.end(), random() % 100, static_cast<unsigned char>(random()));
        } else {
            for (unsigned i = random() % 64; i != 0; --i) out.push_back(static_cast<unsigned char>('a' + random() % 26));
        }
    }
    // The last chunk may overshoot, so the surplus is cut off.
    out.resize(size);
    return out;
}

// A larger input through liblzma's encoder, with a dictionary far smaller than
// the output so that the window slides many times, and one as large as
// Setup allows.
TEST(LzmaDecoder, RoundTripsLiblzmaStreams) {
    const Bytes input = VariedInput(3 << 20, 7);
    for (std::uint32_t dictionary : {std::uint32_t{64} << 10, LzmaSetupDictionaryLimit}) {
        const Bytes stream = LiblzmaEncode(input, 6, dictionary);
        // A 1000-byte buffer and 4099-byte pieces do not divide each other, so refills fall at
        // shifting places in the stream.
        LzmaDecoder decoder(1000);
        LzmaSpanInput in(stream.data(), stream.size(), 4099);
        VectorSink sink;
        ASSERT_EQ(decoder.Decode(in, sink), LzmaError::None) << dictionary;
        EXPECT_TRUE(sink.bytes == input) << dictionary;
        EXPECT_EQ(decoder.DecodedBytes(), input.size());
        // The size is not stored: the window is the dictionary, whatever the output.
        const std::size_t window = dictionary;
        // The lower bound shows that the whole dictionary is held, the upper one that no more than
        // 64 KiB is spent on everything else, so memory must not grow with the 3 MiB output.
        EXPECT_GE(decoder.HeldBytes(), window);
        EXPECT_LE(decoder.HeldBytes(), window + 64 * 1024);
        // With 64 KiB, 3 MiB is 48 windows, so more than 47 writes are expected. The larger
        // dictionary holds the whole output and may hand it over at once, so it is not counted.
        if (dictionary < input.size()) {
            EXPECT_GT(sink.writes, input.size() / dictionary - 1);
        }
    }
}

// The window of a stream whose declared size is below its dictionary is the
// declared size.
TEST(LzmaDecoder, KeepsAWindowOfTheDeclaredSizeWhenSmaller) {
    Bytes stream = Stream("text.p9e");
    const Bytes expected = Input("text");
    SetDeclaredSize(stream, expected.size());
    LzmaDecoder decoder;
    LzmaSpanInput in(stream.data(), stream.size());
    VectorSink sink;
    // The dictionary in the header is above Setup's limit, so a higher limit is passed even though
    // the window will be small.
    ASSERT_EQ(decoder.Decode(in, sink, std::uint32_t{64} << 20), LzmaError::None);
    EXPECT_TRUE(sink.bytes == expected);
    // A window as large as the 64 MiB dictionary would break this bound, which leaves about 128
    // KiB beyond the output for tables and buffers.
    EXPECT_LT(decoder.HeldBytes(), expected.size() + 16 + 128 * 1024);
}

// This helper and the ones below take the stream by value and return the changed copy, so one real
// stream can serve many cases. The size must not exceed the stream's, or resize would add zeros
// instead of cutting.
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}
// The position must lie inside the stream, as it is not checked.
Bytes Xor(Bytes b, std::size_t at, unsigned char mask) {
    b[at] ^= mask;
    return b;
}
Bytes Set(Bytes b, std::size_t at, unsigned char value) {
    b[at] = value;
    return b;
}
Bytes Dictionary(Bytes b, std::uint32_t size) {
    SetDictionary(b, size);
    return b;
}
Bytes Declared(Bytes b, std::uint64_t size) {
    SetDeclaredSize(b, size);
    return b;
}
Bytes Append(Bytes b, unsigned char value) {
    b.push_back(value);
    return b;
}

// Each named result from a real stream, damaged.
TEST(LzmaDecoder, NamesEveryDamage) {
    const Bytes text = Stream("text.p6");
    const std::size_t textSize = Input("text").size();
    const Bytes crossing = Stream("crossing.p6");
    struct Case {
        const char* what;
        Bytes stream;
        LzmaError error;
        std::uint32_t limit = LzmaSetupDictionaryLimit;
    };
    // The properties byte is (pb * 5 + lp) * 9 + lc, with 224 as its largest value, so 225 is the
    // first out of range. The next case gives 103, which is pb 2, lp 1 and lc 4: each is allowed
    // alone, but lc + lp is 5. The fixed offsets 14, 1149 and 1523 belong to the present
    // text.p6.lzma; if that file is encoded anew, they have to be found again.
    const Case cases[] = {
        {"empty input", {}, LzmaError::HeaderCutShort},
        {"cut in the header", Cut(text, 7), LzmaError::HeaderCutShort},
        {"cut after the header", Cut(text, LzmaHeaderSize), LzmaError::StreamCutShort},
        {"cut in the range coder's start", Cut(text, LzmaHeaderSize + 3), LzmaError::StreamCutShort},
        {"cut in the middle", Cut(text, text.size() / 2), LzmaError::StreamCutShort},
        {"last byte missing", Cut(text, text.size() - 1), LzmaError::StreamCutShort},
        {"properties byte out of range", Set(text, 0, 225), LzmaError::BadProperties},
        {"lc + lp above 4", Set(text, 0, (2 * 5 + 1) * 9 + 4), LzmaError::BadProperties},
        {"flipped dictionary byte", Xor(text, 4, 0x40), LzmaError::DictionaryTooLarge},
        {"dictionary above the caller's limit", text, LzmaError::DictionaryTooLarge, 1u << 20},
        {"range coder's first byte not 0", Xor(text, LzmaHeaderSize, 0x01), LzmaError::RangeStartDamaged},
        {"flipped data byte: match before the start", Xor(text, 14, 0x80), LzmaError::DistanceBeforeStart},
        {"flipped data byte: decodes on past the input", Xor(text, 1149, 0x80), LzmaError::StreamCutShort},
        {"far matches with a 4 KiB dictionary", Dictionary(crossing, 4096), LzmaError::DistanceBeyondDictionary},
        {"declared size too small", Declared(text, textSize - 1), LzmaError::PastDeclaredSize},
        {"declared size 0", Declared(text, 0), LzmaError::PastDeclaredSize},
        {"declared size too large", Declared(text, textSize + 1), LzmaError::EndBeforeDeclaredSize},
        {"flipped byte at the end", Xor(text, 1523, 0x01), LzmaError::RangeEndDamaged},
        {"a byte after the end marker", Append(text, 0), LzmaError::TrailingData},
        {"a byte after the declared size's end marker", Append(Declared(text, textSize), 0x55),
         LzmaError::TrailingData},
    };
    for (const Case& c : cases) {
        // The error must not depend on how the input arrives, so each case also runs one byte at a
        // time.
        for (std::size_t piece : {~std::size_t{0}, std::size_t{1}}) {
            const Decoded d = Decode(c.stream, piece, c.limit);
            EXPECT_EQ(d.error, c.error) << c.what << " (piece " << piece << "): " << LzmaErrorText(d.error);
        }
    }
}

TEST(LzmaDecoder, NamesASinkThatFails) {
    const Bytes stream = Stream("crossing.dict4k");
    // The limits make the sink refuse the first bytes, a later write, and the write holding the
    // last byte. The last one matters most, since by then the decoder has produced everything and
    // must still report the failure.
    for (std::size_t failAfter : {std::size_t{0}, std::size_t{4096}, Input("crossing").size() - 1}) {
        LzmaDecoder decoder;
        LzmaSpanInput in(stream.data(), stream.size());
        VectorSink sink(failAfter);
        EXPECT_EQ(decoder.Decode(in, sink), LzmaError::OutputFailed) << failAfter;
    }
}

// A decoder decodes one stream after another with other properties and sizes.
TEST(LzmaDecoder, DecodesStreamsInTurn) {
    // One decoder serves all the streams, so tables and window have to be set up anew for each.
    // The literal table has 0x300 << (lc + lp) entries: 12288 for lc4lp0, then 3072 for lc0lp2.
    LzmaDecoder decoder;
    for (const char* name : {"runs.lc4lp0pb4", "text.lc0lp2pb0", "text.dict4k", "one.p0", "binary.lc1lp3pb1"}) {
        const Bytes stream = Stream(name);
        const std::string base(name);
        LzmaSpanInput in(stream.data(), stream.size());
        VectorSink sink;
        EXPECT_EQ(decoder.Decode(in, sink), LzmaError::None) << name;
        EXPECT_TRUE(sink.bytes == Input(base.substr(0, base.find('.')))) << name;
    }
    // Ends with a failed decode, after which Release must still give back everything held.
    const Bytes bad = Cut(Stream("text.p6"), 100);
    LzmaSpanInput in(bad.data(), bad.size());
    VectorSink sink;
    EXPECT_EQ(decoder.Decode(in, sink), LzmaError::StreamCutShort);
    decoder.Release();
    EXPECT_EQ(decoder.HeldBytes(), 0u);
}

// The name gives the expected values: lc 1, lp 3 and pb 1 are packed as (1 * 5 + 3) * 9 + 1 = 73
// in the first byte.
TEST(LzmaDecoder, ReadsTheHeader) {
    const Bytes stream = Stream("text.lc1lp3pb1");
    LzmaHeader header;
    ASSERT_EQ(ReadLzmaHeader(stream.data(), stream.size(), LzmaSetupDictionaryLimit, header), LzmaError::None);
    EXPECT_EQ(header.lc, 1u);
    EXPECT_EQ(header.lp, 3u);
    EXPECT_EQ(header.pb, 1u);
    EXPECT_EQ(header.dictionarySize, std::uint32_t{8} << 20);
    EXPECT_EQ(header.uncompressedSize, LzmaUnknownSize);
    // A null pointer must be answered as a short header even when the size claims all 13 bytes.
    EXPECT_EQ(ReadLzmaHeader(nullptr, 13, LzmaSetupDictionaryLimit, header), LzmaError::HeaderCutShort);
    EXPECT_STREQ(LzmaErrorText(LzmaError::TrailingData), "bytes follow the end of the stream");
}

}  // namespace
}  // namespace suite
