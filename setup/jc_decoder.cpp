#include "jc_decoder.h"

#include <cstring>
#include <type_traits>

#include "byte_order.h"

namespace suite {
namespace {

#if defined(__GNUC__)
#define JC_LIKELY(x) __builtin_expect(!!(x), 1)
#define JC_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define JC_LIKELY(x) (x)
#define JC_UNLIKELY(x) (x)
#endif

// One step of a gamma number for each byte of the stream: up to four
// (value bit, continue bit) pairs. `shift` value bits `data` are appended;
// `used` stream bits are consumed; `done` when a continue bit of 0 was seen.
struct GammaStep {
    unsigned char shift;
    unsigned char data;
    unsigned char used;
    unsigned char done;
};

struct GammaTable {
    GammaStep steps[256];
    constexpr GammaTable() : steps() {
        for (int b = 0; b < 256; ++b) {
            GammaStep s{4, 0, 8, 0};
            unsigned data = 0;
            for (int k = 1; k <= 4; ++k) {
                unsigned bit = (b >> (8 - 2 * k + 1)) & 1;
                unsigned more = (b >> (8 - 2 * k)) & 1;
                data = data * 2 + bit;
                if (!more) {
                    s = GammaStep{static_cast<unsigned char>(k), static_cast<unsigned char>(data),
                                  static_cast<unsigned char>(2 * k), 1};
                    break;
                }
            }
            if (!s.done) s.data = static_cast<unsigned char>(data);
            steps[b] = s;
        }
    }
};

constexpr GammaTable Gamma{};

// 64 bits of the stream with the next unread bit at the top. One 64-bit
// register where the host has them; two 32-bit halves on a 32-bit host,
// where a general 64-bit shift costs a branch or a conditional move, while
// every shift here is by 1 to 31 bits or by exactly 32.
struct WideBits {
    std::uint64_t bits = 0;
    std::uint32_t High() const { return static_cast<std::uint32_t>(bits >> 32); }
    void Shift(int n) { bits <<= n; }   // n from 1 to 31
    void Shift32() { bits <<= 32; }
    // Puts a word right below the `count` valid bits, count from 0 to 32.
    void Insert(std::uint32_t word, int count) { bits |= static_cast<std::uint64_t>(word) << (32 - count); }
};

struct SplitBits {
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    std::uint32_t High() const { return hi; }
    void Shift(int n) {
        hi = (hi << n) | (lo >> (32 - n));
        lo <<= n;
    }
    void Shift32() {
        hi = lo;
        lo = 0;
    }
    void Insert(std::uint32_t word, int count) {
        if (count == 0) {
            hi = word;
            return;
        }
        hi |= (word >> 1) >> (count - 1);
        lo |= word << (32 - count);
    }
};

#if defined(SUITE_JC_SPLIT_BITS)   // lets a 64-bit test build check the 32-bit form
using BitBuffer = SplitBits;
#else
using BitBuffer = std::conditional_t<(sizeof(void*) >= 8), WideBits, SplitBits>;
#endif

// The stream's 32-bit words feed the 64-bit buffer, so a whole code (up to
// 18 bits) or one part of a long match needs at most one refill. Past the
// source's last word the reader yields zero words, which decode as the end
// code; the words it made up are counted so that a stream that used any of
// their bits is found corrupt at the end.
//
// `Lazy` loads a word only when a read needs its bits, as a reader that does
// not know where the source ends must: it may never touch a word beyond the
// one holding the end code (every stream has at least its first word).
template <bool Lazy, typename Buffer = BitBuffer>
struct BitReader {
    Buffer bits;
    int count = 0;                 // valid bits at the top of `bits`, 0 to 64
    const unsigned char* next;     // the next word to load
    const unsigned char* end;      // after the source's last whole word; unused when lazy
    const unsigned char* start;
    std::size_t madeUp = 0;        // zero words yielded past the end

    BitReader(const unsigned char* stream, std::size_t words)
        : next(stream), end(Lazy ? nullptr : stream + words * JcWordBytes), start(stream) {
        bits.Insert(NextWord(), 0);
        count = 32;
    }

    std::uint32_t NextWord() {
        if (Lazy || JC_LIKELY(next != end)) {
            std::uint32_t word = LoadLe32(next);
            next += JcWordBytes;
            return word;
        }
        ++madeUp;
        return 0;
    }

    void LoadWord() {
        bits.Insert(NextWord(), count);
        count += 32;
    }

    // Eager: afterwards at least 33 bits are buffered.
    void Refill() {
        if (!Lazy && count <= 32) LoadWord();
    }

    // Lazy: n from 1 to 32 bits buffered.
    void Ensure(int n) {
        if (Lazy)
            while (count < n) LoadWord();
    }

    // i from 0 to 31.
    bool BitAt(int i) {
        Ensure(i + 1);
        return (bits.High() >> (31 - i)) & 1;
    }

    // n from 1 to 31.
    void Skip(int n) {
        Ensure(n);
        bits.Shift(n);
        count -= n;
    }

    // n from 1 to 32.
    std::uint32_t Take(int n) {
        Ensure(n);
        std::uint32_t v = bits.High() >> (32 - n);
        if (n == 32)
            bits.Shift32();
        else
            bits.Shift(n);
        count -= n;
        return v;
    }

    // One prefix bit, then an n-bit number, n from 1 to 30.
    std::uint32_t TakeAfterPrefix(int n) {
        Ensure(n + 1);
        std::uint32_t v = (bits.High() >> (31 - n)) & ((std::uint32_t{1} << n) - 1);
        bits.Shift(n + 1);
        count -= n + 1;
        return v;
    }

    // n from 0 to 63; only the low 32 bits of the number are kept.
    std::uint32_t TakeWide(int n) {
        Refill();
        if (n == 0) return 0;
        if (n > 32) {
            Take(n - 32);
            Refill();
            n = 32;
        }
        return Take(n);
    }

    // n bytes, a multiple of 4, as n 8-bit numbers.
    void TakeBytes(unsigned char* out, std::size_t n) {
        std::size_t i = 0;
        if (!Lazy && static_cast<std::size_t>(end - next) > n) {
            // Every word is there: one load per four bytes, no checks.
            Refill();
            for (; i < n; i += 4) {
                std::uint32_t v = bits.High();
                bits.Shift32();
                bits.Insert(LoadLe32(next), count - 32);
                next += JcWordBytes;
                StoreBe32(out + i, v);
            }
            return;
        }
        for (; i < n; i += 4) {
            Refill();
            StoreBe32(out + i, Take(32));
        }
    }

    static void StoreBe32(unsigned char* p, std::uint32_t v) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
#else
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
#endif
    }

    std::uint32_t GammaNumber() {
        std::uint32_t value = 1;
        if (Lazy) {
            do value = value * 2 + Take(1);
            while (Take(1));
            return value;
        }
        for (;;) {
            if (count < 8) Refill();
            const GammaStep& s = Gamma.steps[bits.High() >> 24];
            value = (value << s.shift) | s.data;
            bits.Shift(s.used);
            count -= s.used;
            if (JC_LIKELY(s.done)) return value;
        }
    }

    std::uint64_t BitsConsumed() const {
        std::uint64_t words = static_cast<std::uint64_t>(next - start) / JcWordBytes + madeUp;
        return words * JcWordBits - static_cast<std::uint64_t>(count);
    }
};

enum class StreamEnd { EndCode, Corrupt };

// JcLengthBonus without branches: offsets are too varied to predict.
inline std::uint32_t LengthBonus(std::uint32_t offset) {
    return 4 * std::uint32_t{offset < JcBonusFourBelow} + std::uint32_t{offset >= JcBonusOneFrom} +
           std::uint32_t{offset >= JcBonusTwoFrom} + std::uint32_t{offset >= JcBonusThreeFrom};
}

// The decoding loop. Writes stay inside [out, outEnd). The bounded form
// copies in 8- or 16-byte steps that may scribble up to 15 bytes past a
// match's end (still inside the buffer), which a later code overwrites.
// The classic form must not: its checksum covers bytes a short stream never
// wrote. It also reads lazily, since it does not know where the source ends.
template <bool Classic>
StreamEnd DecodeStream(BitReader<Classic>& in, unsigned char* const outStart, unsigned char*& outRef,
                       unsigned char* const outEnd) {
    unsigned char* out = outRef;
    std::uint32_t lastOffset = JcInitialLastOffset;
    std::uint32_t offsetWidth = JcInitialOffsetWidth;
    // Until a literal-mode code sets the width, no plain literal may be
    // written: the literal limit stays at the start, before any output.
    int literalWidth = JcLiteralWidthBase + 1;
    std::uint32_t literalBase = 0;
    unsigned char* literalLimit = outStart;

    auto copy = [&](std::uint32_t offset, std::uint32_t length) -> bool {
        if (JC_UNLIKELY(offset == 0 || offset > static_cast<std::size_t>(out - outStart))) return false;
        if (JC_UNLIKELY(length > static_cast<std::size_t>(outEnd - out))) return false;
        const unsigned char* from = out - offset;
        if (!Classic && offset >= 8 && static_cast<std::size_t>(outEnd - out) >= std::size_t{length} + 16) {
            // Each step reads only bytes written before it. The first
            // 16 bytes go unconditionally: most matches end within them.
            unsigned char* const stop = out + length;
            if (offset >= 16) {
                std::memcpy(out, from, 16);
                if (JC_UNLIKELY(length > 16)) {
                    out += 16;
                    from += 16;
                    do {
                        std::memcpy(out, from, 16);
                        out += 16;
                        from += 16;
                    } while (out < stop);
                }
            } else {
                do {
                    std::memcpy(out, from, 8);
                    out += 8;
                    from += 8;
                } while (out < stop);
            }
            out = stop;
            return true;
        }
        unsigned char* const stop = out + length;
        while (out < stop) *out++ = *from++;
        return true;
    };

    for (;;) {
        in.Refill();
        if (in.BitAt(0)) {
            // Plain literal.
            if (JC_UNLIKELY(out >= literalLimit)) break;
            // A width known here makes the shifts constant; the mode
            // changes seldom, so the test is well predicted.
            std::uint32_t v = literalWidth == JcLiteralWidthBase ? in.TakeAfterPrefix(JcLiteralWidthBase)
                                                                 : in.TakeAfterPrefix(JcLiteralWidthBase + 1);
            *out++ = static_cast<unsigned char>(v + literalBase);
            continue;
        }
        if (in.BitAt(1)) {
            // Long match.
            in.Skip(2);
            std::uint32_t g = in.GammaNumber();
            std::uint32_t offset;
            std::uint32_t length;
            if (g == JcRepeatOffsetGamma) {
                offset = lastOffset;
                length = in.GammaNumber();
            } else {
                std::uint32_t high = (g - JcOffsetGammaBase) << (offsetWidth & 31);
                offset = high | in.TakeWide(static_cast<int>(offsetWidth));
                lastOffset = offset;
                length = in.GammaNumber() + LengthBonus(offset);
            }
            if (JC_UNLIKELY(!copy(offset, length))) break;
            continue;
        }
        if (in.BitAt(2)) {
            // Near byte or escape.
            in.Skip(3);
            std::uint32_t v = in.Take(JcNearValueBits);
            if (v == JcNearZeroByte) {
                if (JC_UNLIKELY(out == outEnd)) break;
                *out++ = 0;
            } else if (v >= JcNearFirstCopy) {
                std::uint32_t offset = v - 1;
                if (JC_UNLIKELY(out == outEnd || offset > static_cast<std::size_t>(out - outStart))) break;
                *out = *(out - offset);
                ++out;
            } else if (in.Take(1) == JcEscapeLiteralBlocks) {
                bool more = true;
                bool fits = true;
                while (more) {
                    if (JC_UNLIKELY(static_cast<std::size_t>(outEnd - out) < JcLiteralBlockSize)) {
                        fits = false;
                        break;
                    }
                    in.TakeBytes(out, JcLiteralBlockSize);
                    out += JcLiteralBlockSize;
                    in.Refill();
                    more = in.Take(1) != 0;
                }
                if (!fits) break;
            } else {
                literalWidth = JcLiteralWidthBase + static_cast<int>(in.Take(1));
                literalBase = literalWidth == 8 ? 0 : in.Take(JcLiteralBaseBits);
                literalLimit = outEnd;
            }
            continue;
        }
        // Short match or control.
        in.Skip(3);
        std::uint32_t o = in.Take(JcShortOffsetBits);
        std::uint32_t k = in.Take(JcShortLengthBits);
        if (o != 0) {
            lastOffset = o;
            if (JC_UNLIKELY(!copy(o, k + JcShortMatchMinLength))) break;
        } else if (k == 0) {
            outRef = out;
            return StreamEnd::EndCode;
        } else {
            offsetWidth = in.Take(static_cast<int>(k) + JcOffsetWidthBitsBase);
        }
    }
    outRef = out;
    return StreamEnd::Corrupt;
}

}  // namespace

bool ReadJcHeader(const unsigned char* source, std::size_t sourceSize, JcHeader& header) {
    if (source == nullptr || sourceSize < JcHeaderSize) return false;
    if (source[0] != JcMagic0 || source[1] != JcMagic1) return false;
    header.decodedSize = LoadLe32(source + JcDecodedSizeOffset);
    header.checksum = LoadLe32(source + JcChecksumOffset);
    return true;
}

std::uint32_t UnpackJcBlock(const unsigned char* source, std::size_t sourceSize,
                            unsigned char* destination, std::size_t capacity) {
    JcHeader header;
    if (destination == nullptr || !ReadJcHeader(source, sourceSize, header)) return 0;
    if (header.decodedSize > capacity) return 0;
    // Bytes after the word that holds the end code are padding, as are the
    // bytes of a last word the source does not hold whole; other encoders
    // may leave either.
    const std::size_t words = (sourceSize - JcHeaderSize) / JcWordBytes;

    BitReader<false> in(source + JcStreamOffset, words);
    unsigned char* out = destination;
    if (DecodeStream<false>(in, destination, out, destination + header.decodedSize) != StreamEnd::EndCode)
        return 0;
    // A stream that needed bits past the source's whole words ran off its end.
    if (in.BitsConsumed() > std::uint64_t{words} * JcWordBits) return 0;
    if (static_cast<std::size_t>(out - destination) != header.decodedSize) return 0;
    if (header.checksum != JcNoChecksum && JcChecksum(destination, header.decodedSize) != header.checksum)
        return 0;
    return header.decodedSize;
}

std::uint32_t UnpackJcBlock(const unsigned char* block, unsigned char* destination) {
    JcHeader header;
    if (destination == nullptr || !ReadJcHeader(block, JcHeaderSize, header)) return 0;
    // The source's end is unknown: the lazy reader runs as far as the stream asks.
    BitReader<true> in(block + JcStreamOffset, 0);
    unsigned char* out = destination;
    if (DecodeStream<true>(in, destination, out, destination + header.decodedSize) != StreamEnd::EndCode)
        return 0;
    if (header.checksum != JcNoChecksum && JcChecksum(destination, header.decodedSize) != header.checksum)
        return 0;
    return static_cast<std::uint32_t>(out - destination);
}

std::uint32_t JcChecksum(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < 4) return 0;
    std::uint32_t s = 0;
    auto step = [&s](std::uint32_t w) {
        s += w;
        s ^= ((w << 1) | (w >> 31)) + 1;
    };
    std::size_t i = 0;
    // Two words a round: the sum is one chain through every word, so the
    // loop's own counting is what the unrolling takes off.
    for (; i + 8 <= size; i += 8) {
        step(LoadLe32(data + i));
        step(LoadLe32(data + i + 4));
    }
    for (; i + 4 <= size; i += 4) step(LoadLe32(data + i));
    if (i < size) step(LoadLe32(data + size - 4));
    return s;
}

}  // namespace suite
