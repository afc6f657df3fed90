#include "container/jc_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "common/byte_order.h"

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

#if defined(__GNUC__)
#define JC_NOINLINE __attribute__((noinline))
#define JC_ALWAYS_INLINE __attribute__((always_inline))
#else
#define JC_NOINLINE
#define JC_ALWAYS_INLINE
#endif

// Whole 32-bit words of a streamed block, a bufferful at a time. A partial
// word waits at the buffer's start for the rest of its bytes; at the end of
// the stream it is padding.
struct WordFeed {
    JcStreamInput* input = nullptr;
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t filled = 0;
    std::uint64_t bytesIn = 0;
    bool ended = false;

    // Moves the bytes from `keepFrom` (inside the last run, or right after
    // its whole words) to the buffer's start and reads after them until at
    // least `minimum` bytes are there or the stream ends; [begin, end) are
    // then the whole words, also when it returns false: no new word came.
    bool Next(const unsigned char* keepFrom, std::size_t minimum, const unsigned char*& begin,
              const unsigned char*& end) {
        const std::size_t keep = filled - static_cast<std::size_t>(keepFrom - buffer);
        if (keep != 0 && keepFrom != buffer) std::memmove(buffer, keepFrom, keep);
        filled = keep;
        bool more = false;
        while (!ended && filled < minimum) {
            const std::size_t got = input->Read(buffer + filled, capacity - filled);
            if (got == 0 || got > capacity - filled) {
                ended = true;
                break;
            }
            filled += got;
            bytesIn += got;
            more = true;
        }
        begin = buffer;
        end = buffer + (filled & ~(JcWordBytes - 1));
        return more && static_cast<std::size_t>(end - begin) > (keep & ~(JcWordBytes - 1));
    }
};

inline void StoreBe32(unsigned char* p, std::uint32_t v) {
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

// An n-bit number, n from 0 to 63, of which only the low 32 bits are kept:
// any bits above them are skipped.
template <typename Reader>
std::uint32_t TakeWideNumber(Reader& in, int n) {
    in.Refill();
    if (n == 0) return 0;
    if (n > 32) {
        in.Skip(n - 32);
        in.Refill();
        n = 32;
    }
    return in.Take(n);
}

// What a bit reader keeps off its hot path: where its runs of words come
// from and how many went by. The loop holds the reader itself in registers,
// so the reader never hands its own address to a call.
struct RunState {
    const unsigned char* start = nullptr;   // the current run's first word
    std::uint64_t wordsBefore = 0;          // words of earlier runs, made-up ones included
    std::uint64_t realWords = 0;            // whole words of a block in memory
    WordFeed* feed = nullptr;
    bool inSeam = false;
    unsigned char seam[4 * JcWordBytes] = {};

    std::uint64_t Delivered() const { return feed != nullptr ? feed->bytesIn / JcWordBytes : realWords; }
};

// The bit reader of 64-bit hosts: 64 bits of the stream with the next unread
// bit at the top, fed a word at a time, so a whole code (up to 18 bits) or
// one part of a long match needs at most one refill. Past the stream's last
// word it yields zero words, which decode as the end code; the words it made
// up are counted so that a stream that used any of their bits is found
// corrupt at the end.
//
// `Lazy` loads a word only when a read needs its bits, as a reader that does
// not know where the source ends must: it may never touch a word beyond the
// one holding the end code (every stream has at least its first word).
template <bool Lazy>
struct WideBitReader {
    std::uint64_t bits = 0;
    int count = 0;                 // valid bits at the top of `bits`, 0 to 64
    const unsigned char* next;     // the next word to load
    const unsigned char* end;      // after the run's last whole word; unused when lazy
    RunState* run;

    WideBitReader(RunState& state, const unsigned char* stream, std::size_t words)
        : next(stream), end(Lazy ? nullptr : stream + words * JcWordBytes), run(&state) {
        state.start = stream;
        state.realWords = words;
        Insert(NextWord(), 0);
        count = 32;
    }

    std::uint32_t High() const { return static_cast<std::uint32_t>(bits >> 32); }
    // The next 32 bits; eager, after a refill.
    std::uint32_t Peek32() const { return High(); }
    // Puts a word right below the `at` valid bits, `at` from 0 to 32.
    void Insert(std::uint32_t word, int at) { bits |= static_cast<std::uint64_t>(word) << (32 - at); }

    std::uint32_t NextWord() {
        if (Lazy || JC_LIKELY(next != end)) {
            std::uint32_t word = LoadLe32(next);
            next += JcWordBytes;
            return word;
        }
        const NextRunWord r = StartNextRun(*run, next, end);
        next = r.next;
        end = r.end;
        return r.word;
    }

    struct NextRunWord {
        const unsigned char* next;
        const unsigned char* end;
        std::uint32_t word;
    };
    static JC_NOINLINE NextRunWord StartNextRun(RunState& state, const unsigned char* next, const unsigned char* end) {
        state.wordsBefore += static_cast<std::size_t>(next - state.start) / JcWordBytes;
        const unsigned char* begin = nullptr;
        const unsigned char* stop = nullptr;
        if (state.feed != nullptr) {
            if (state.feed->Next(end, JcWordBytes, begin, stop)) {
                state.start = begin;
                return {begin + JcWordBytes, stop, LoadLe32(begin)};
            }
            end = stop;   // the partial word moved to the buffer's start
        }
        state.start = end;
        ++state.wordsBefore;   // a made-up zero word
        return {end, end, 0};
    }

    void LoadWord() {
        Insert(NextWord(), count);
        count += 32;
    }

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
        return (High() >> (31 - i)) & 1;
    }

    // n from 1 to 31.
    void Skip(int n) {
        Ensure(n);
        bits <<= n;
        count -= n;
    }

    // n from 1 to 32.
    std::uint32_t Take(int n) {
        Ensure(n);
        std::uint32_t v = High() >> (32 - n);
        bits <<= n;
        count -= n;
        return v;
    }

    // One prefix bit, then an n-bit number, n from 1 to 30.
    std::uint32_t TakeAfterPrefix(int n) {
        Ensure(n + 1);
        std::uint32_t v = (High() >> (31 - n)) & ((std::uint32_t{1} << n) - 1);
        bits <<= n + 1;
        count -= n + 1;
        return v;
    }

    std::uint32_t TakeWide(int n) { return TakeWideNumber(*this, n); }

    // n bytes, a multiple of 4, as n 8-bit numbers.
    void TakeBytes(unsigned char* out, std::size_t n) {
        std::size_t i = 0;
        if (!Lazy && static_cast<std::size_t>(end - next) > n) {
            // Every word is there: one load per four bytes, no checks.
            Refill();
            for (; i < n; i += 4) {
                std::uint32_t v = High();
                bits <<= 32;
                Insert(LoadLe32(next), count - 32);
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

    std::uint32_t GammaNumber() { return GammaNumber(1); }
    // The rest of a gamma number whose first steps gave `value`.
    std::uint32_t GammaNumber(std::uint32_t value) {
        if (Lazy) {
            do value = value * 2 + Take(1);
            while (Take(1));
            return value;
        }
        for (;;) {
            if (count < 8) Refill();
            const GammaStep& s = Gamma.steps[High() >> 24];
            value = (value << s.shift) | s.data;
            bits <<= s.used;
            count -= s.used;
            if (JC_LIKELY(s.done)) return value;
        }
    }

    std::uint64_t BitsConsumed() const {
        std::uint64_t words = run->wordsBefore + static_cast<std::size_t>(next - run->start) / JcWordBytes;
        return words * JcWordBits - static_cast<std::uint64_t>(count);
    }
    std::uint64_t WordsDelivered() const { return run->Delivered(); }
};

// The bit reader of 32-bit hosts, where a 64-bit buffer costs two
// registers and a double shift on every read: no buffer at all, but the
// position of the next unread bit, and the next 32 bits taken from the two
// words around it with single 32-bit shifts. A refill only checks that the
// words a code may reach are there (three words from `word` on); near the
// end of the stream the last words are copied to a seam with zero words
// after them, which decode as the end code.
struct PositionBitReader {
    static constexpr std::size_t ReachBytes = 3 * JcWordBytes;

    const unsigned char* word;         // holds the next unread bit
    std::uint32_t bit = 0;             // bits of that word already read, 0 to 31
    const unsigned char* runEnd;       // after the run's last whole word
    RunState* run;

    PositionBitReader(RunState& state, const unsigned char* stream, std::size_t words)
        : word(stream), runEnd(stream + words * JcWordBytes), run(&state) {
        state.start = stream;
        state.realWords = words;
        Refill();
    }

    // Afterwards the next 32 bits can be read, and read again after up to 32 are taken.
    void Refill() {
        if (JC_UNLIKELY(static_cast<std::size_t>(runEnd - word) < ReachBytes)) {
            const Run r = StartNextRun(*run, word, runEnd);
            word = r.word;
            runEnd = r.end;
        }
    }

    struct Run {
        const unsigned char* word;
        const unsigned char* end;
    };
    static JC_NOINLINE Run StartNextRun(RunState& state, const unsigned char* word, const unsigned char* runEnd) {
        state.wordsBefore += static_cast<std::size_t>(word - state.start) / JcWordBytes;
        if (!state.inSeam && state.feed != nullptr) {
            const unsigned char* begin = nullptr;
            const unsigned char* end = nullptr;
            state.feed->Next(word, 4 * ReachBytes, begin, end);
            state.start = word = begin;
            runEnd = end;
            if (static_cast<std::size_t>(runEnd - word) >= ReachBytes) return {word, runEnd};
        }
        const std::size_t left = static_cast<std::size_t>(runEnd - word);
        std::memmove(state.seam, word, left);
        std::memset(state.seam + left, 0, sizeof state.seam - left);
        state.start = state.seam;
        state.inSeam = true;
        return {state.seam, state.seam + sizeof state.seam};
    }

    std::uint32_t Peek() const {
        const std::uint32_t first = LoadLe32(word);
        const std::uint32_t second = LoadLe32(word + JcWordBytes);
        return (first << bit) | ((second >> 1) >> (31 - bit));
    }

    // n from 0 to 32.
    void Skip(int n) {
        bit += static_cast<std::uint32_t>(n);
        word += (bit >> 5) * JcWordBytes;
        bit &= 31;
    }

    bool BitAt(int i) const { return (Peek() >> (31 - i)) & 1; }
    std::uint32_t Peek32() const { return Peek(); }

    // n from 1 to 32.
    std::uint32_t Take(int n) {
        const std::uint32_t v = Peek() >> (32 - n);
        Skip(n);
        return v;
    }

    // One prefix bit, then an n-bit number, n from 1 to 30.
    std::uint32_t TakeAfterPrefix(int n) {
        const std::uint32_t v = (Peek() >> (31 - n)) & ((std::uint32_t{1} << n) - 1);
        Skip(n + 1);
        return v;
    }

    std::uint32_t TakeWide(int n) { return TakeWideNumber(*this, n); }

    // n bytes, a multiple of 4, as n 8-bit numbers.
    void TakeBytes(unsigned char* out, std::size_t n) {
        Refill();
        if (static_cast<std::size_t>(runEnd - word) >= n + ReachBytes) {
            // Every word is there: the bit offset stays, the words pass.
            for (std::size_t i = 0; i < n; i += 4) {
                StoreBe32(out + i, Peek());
                word += JcWordBytes;
            }
            return;
        }
        for (std::size_t i = 0; i < n; i += 4) {
            Refill();
            StoreBe32(out + i, Take(32));
        }
    }

    std::uint32_t GammaNumber() { return GammaNumber(1); }
    std::uint32_t GammaNumber(std::uint32_t value) {
        for (;;) {
            Refill();
            const GammaStep& s = Gamma.steps[Peek() >> 24];
            value = (value << s.shift) | s.data;
            Skip(s.used);
            if (JC_LIKELY(s.done)) return value;
        }
    }

    std::uint64_t BitsConsumed() const {
        return (run->wordsBefore + static_cast<std::size_t>(word - run->start) / JcWordBytes) * JcWordBits + bit;
    }
    std::uint64_t WordsDelivered() const { return run->Delivered(); }
};

#if defined(SUITE_JC_NARROW_BITS)   // lets a 64-bit test build check the 32-bit reader
using FastBitReader = PositionBitReader;
#else
using FastBitReader = std::conditional_t<(UINTPTR_MAX > 0xFFFFFFFFu), WideBitReader<false>, PositionBitReader>;
#endif

// Where the decoding loop writes: [start, end) of memory, after `base` bytes
// that already went to the sink. A block in memory is one window with no
// sink; a streamed block's window slides, keeping its newer `keep` bytes.
struct Window {
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;      // the buffer's end or the decoded size, whichever comes first
    unsigned char* flushed = nullptr;  // bytes before this went to the sink
    std::size_t capacity = 0;
    std::size_t keep = 0;
    std::uint64_t base = 0;
    std::uint64_t total = 0;
    JcOutputSink* sink = nullptr;
    JcChecksumRun* checksum = nullptr;
    std::uint64_t readBacks = 0;
    JcError fault = JcError::None;   // why the loop stopped before its end code

    unsigned char* Fault(JcError error) {
        fault = error;
        return nullptr;
    }

    std::uint64_t Position(const unsigned char* out) const { return base + static_cast<std::size_t>(out - start); }

    // The bytes since the last flush to the sink and the checksum.
    bool Flush(unsigned char* out) {
        const std::size_t n = static_cast<std::size_t>(out - flushed);
        if (n == 0) return true;
        if (sink != nullptr && !sink->Write(flushed, n)) {
            fault = JcError::OutputFailed;
            return false;
        }
        if (checksum != nullptr) checksum->Add(flushed, n);
        flushed = out;
        return true;
    }

    // At least `need` bytes of room at `out`, by sliding the window; false
    // when that would pass the decoded size or nothing can slide.
    // The loop's output pointer goes in and comes back by value, so that
    // it can stay in a register. Null for no room.
    JC_NOINLINE unsigned char* MakeRoom(unsigned char* out, std::size_t need) {
        if (static_cast<std::size_t>(end - out) >= need) return out;
        if (sink == nullptr || total - Position(out) < need) return Fault(JcError::PastDecodedSize);
        if (!Flush(out)) return nullptr;
        const std::size_t kept = std::min(keep, static_cast<std::size_t>(out - start));
        unsigned char* const from = out - kept;
        std::memmove(start, from, kept);
        base += static_cast<std::size_t>(from - start);
        out = flushed = start + kept;
        end = start + static_cast<std::size_t>(std::min<std::uint64_t>(capacity, total - base));
        return static_cast<std::size_t>(end - out) >= need ? out : Fault(JcError::PastDecodedSize);
    }

    // A copy the loop's own checks do not pass: longer than the room left,
    // or from before the window. Read back from the sink where it must.
    JC_NOINLINE unsigned char* CopyFar(unsigned char* out, std::uint32_t offset, std::uint32_t length) {
        const std::uint64_t position = Position(out);
        if (offset == 0 || offset > position) return Fault(JcError::OffsetBeforeStart);
        if (length > total - position) return Fault(JcError::PastDecodedSize);
        while (length > 0) {
            if (out == end && (out = MakeRoom(out, 1)) == nullptr) return nullptr;
            const std::uint64_t from = Position(out) - offset;
            std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(end - out));
            if (from >= base) {
                const unsigned char* source = start + static_cast<std::size_t>(from - base);
                if (offset >= n) {
                    std::memcpy(out, source, n);
                    out += n;
                } else {
                    for (unsigned char* const stop = out + n; out < stop;) *out++ = *source++;
                }
            } else {
                n = static_cast<std::size_t>(std::min<std::uint64_t>(n, base - from));
                if (sink == nullptr || !sink->ReadBack(from, out, n)) return Fault(JcError::OutputFailed);
                ++readBacks;
                out += n;
            }
            length -= static_cast<std::uint32_t>(n);
        }
        return out;
    }
};

// The whole decoded block into one buffer: nothing goes to a sink.
Window WholeOutput(unsigned char* destination, std::size_t decodedSize) {
    Window window;
    window.start = window.flushed = destination;
    window.end = destination + decodedSize;
    window.capacity = decodedSize;
    window.total = decodedSize;
    return window;
}

// JcLengthBonus without branches: offsets are too varied to predict.
inline std::uint32_t LengthBonus(std::uint32_t offset) {
    return 4 * std::uint32_t{offset < JcBonusFourBelow} + std::uint32_t{offset >= JcBonusOneFrom} +
           std::uint32_t{offset >= JcBonusTwoFrom} + std::uint32_t{offset >= JcBonusThreeFrom};
}

// The decoding loop. Its own checks keep writes inside the window and copies
// inside it; what they do not pass goes to the window's slow paths, which
// slide it or read back from the sink, or find the stream corrupt. The
// bounded form copies in 8- or 16-byte steps that may scribble up to 15
// bytes past a match's end (still inside the window), which a later code
// overwrites. The classic form must not: its checksum covers bytes a short
// stream never wrote. It also reads lazily, since it does not know where the
// source ends. True at the end code; false with the fault in window.fault.
template <bool Classic, typename Reader>
bool DecodeStream(Reader& reader, Window& window, unsigned char*& outRef) {
    // Local copies whose addresses no call sees: a store of an output byte
    // may alias anything in memory, so only these stay in registers.
    Reader in = reader;
    unsigned char* out = outRef;
    unsigned char* const outStart = window.start;
    unsigned char* outEnd = window.end;
    std::uint32_t lastOffset = JcInitialLastOffset;
    std::uint32_t offsetWidth = JcInitialOffsetWidth;
    // Until a literal-mode code sets the width, no plain literal may be
    // written: the literal limit stays at the start, before any output.
    int literalWidth = JcLiteralWidthBase + 1;
    std::uint32_t literalBase = 0;
    bool literalsSet = false;
    unsigned char* literalLimit = outStart;

    // After a slide the window's end has moved.
    auto resync = [&]() JC_ALWAYS_INLINE {
        outEnd = window.end;
        literalLimit = literalsSet ? outEnd : outStart;
    };

    auto copy = [&](std::uint32_t offset, std::uint32_t length) JC_ALWAYS_INLINE -> bool {
        if (JC_UNLIKELY(offset == 0 || offset > static_cast<std::size_t>(out - outStart) ||
                        length > static_cast<std::size_t>(outEnd - out))) {
            unsigned char* const after = window.CopyFar(out, offset, length);
            if (after == nullptr) return false;
            out = after;
            resync();
            return true;
        }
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
            if (JC_UNLIKELY(out >= literalLimit)) {
                unsigned char* const room = literalsSet ? window.MakeRoom(out, 1) : nullptr;
                if (room == nullptr) break;
                out = room;
                resync();
            }
            // A width known here makes the shifts constant; the mode
            // changes seldom, so the test is well predicted.
            std::uint32_t v = literalWidth == JcLiteralWidthBase ? in.TakeAfterPrefix(JcLiteralWidthBase)
                                                                 : in.TakeAfterPrefix(JcLiteralWidthBase + 1);
            *out++ = static_cast<unsigned char>(v + literalBase);
            continue;
        }
        if (in.BitAt(1)) {
            // Long match. The gamma number's first step comes from the
            // same look as the prefix.
            std::uint32_t g;
            if (!Classic) {
                const GammaStep& s = Gamma.steps[(in.Peek32() >> 22) & 0xFF];
                in.Skip(2 + s.used);
                g = (std::uint32_t{1} << s.shift) | s.data;
                if (!s.done) g = in.GammaNumber(g);
            } else {
                in.Skip(2);
                g = in.GammaNumber();
            }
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
            std::uint32_t v;
            if (!Classic) {
                v = (in.Peek32() >> (32 - 3 - JcNearValueBits)) & 15;
                in.Skip(3 + JcNearValueBits);
            } else {
                in.Skip(3);
                v = in.Take(JcNearValueBits);
            }
            if (v == JcNearZeroByte) {
                if (JC_UNLIKELY(out == outEnd)) {
                    unsigned char* const room = window.MakeRoom(out, 1);
                    if (room == nullptr) break;
                    out = room;
                    resync();
                }
                *out++ = 0;
            } else if (v >= JcNearFirstCopy) {
                std::uint32_t offset = v - 1;
                if (JC_UNLIKELY(out == outEnd || offset > static_cast<std::size_t>(out - outStart))) {
                    unsigned char* const after = window.CopyFar(out, offset, 1);
                    if (after == nullptr) break;
                    out = after;
                    resync();
                } else {
                    *out = *(out - offset);
                    ++out;
                }
            } else if (in.Take(1) == JcEscapeLiteralBlocks) {
                bool more = true;
                bool fits = true;
                while (more) {
                    if (JC_UNLIKELY(static_cast<std::size_t>(outEnd - out) < JcLiteralBlockSize)) {
                        unsigned char* const room = window.MakeRoom(out, JcLiteralBlockSize);
                        fits = room != nullptr;
                        if (!fits) break;
                        out = room;
                        resync();
                    }
                    in.TakeBytes(out, JcLiteralBlockSize);
                    out += JcLiteralBlockSize;
                    in.Refill();
                    more = in.Take(1) != 0;
                }
                if (!fits) break;
            } else {
                literalWidth = JcLiteralWidthBase + static_cast<int>(in.Take(1));
                in.Refill();
                literalBase = literalWidth == 8 ? 0 : in.Take(JcLiteralBaseBits);
                literalsSet = true;
                literalLimit = outEnd;
            }
            continue;
        }
        // Short match or control: the whole code from one look at the
        // next 32 bits, where the reader holds them all.
        std::uint32_t o;
        std::uint32_t k;
        if (!Classic) {
            const std::uint32_t bits = in.Peek32();
            o = (bits >> (32 - 3 - JcShortOffsetBits)) & JcShortMatchMaxOffset;
            k = (bits >> (32 - 3 - JcShortOffsetBits - JcShortLengthBits)) & 3;
            in.Skip(3 + JcShortOffsetBits + JcShortLengthBits);
        } else {
            in.Skip(3);
            o = in.Take(JcShortOffsetBits);
            k = in.Take(JcShortLengthBits);
        }
        if (o != 0) {
            lastOffset = o;
            if (JC_UNLIKELY(!copy(o, k + JcShortMatchMinLength))) break;
        } else if (k == 0) {
            outRef = out;
            reader = in;
            return true;
        } else {
            in.Refill();
            offsetWidth = in.Take(static_cast<int>(k) + JcOffsetWidthBitsBase);
        }
    }
    // The one way out that has set no fault: a plain literal before any
    // literal mode. Set there, it measurably slows the 32-bit build's loop.
    if (window.fault == JcError::None) window.fault = JcError::LiteralBeforeMode;
    outRef = out;
    reader = in;
    return false;
}

}  // namespace

JcError ReadJcHeader(const unsigned char* source, std::size_t sourceSize, JcHeader& header) {
    if (source == nullptr) return JcError::NoAddress;
    if (sourceSize < JcHeaderSize) return JcError::HeaderCutShort;
    if (source[0] != JcMagic0 || source[1] != JcMagic1) return JcError::WrongMagic;
    header.decodedSize = LoadLe32(source + JcDecodedSizeOffset);
    header.checksum = LoadLe32(source + JcChecksumOffset);
    return JcError::None;
}

namespace {

JcResult Failed(JcError error) { return JcResult{error, 0}; }

}  // namespace

JcResult UnpackJcBlock(const unsigned char* source, std::size_t sourceSize, unsigned char* destination,
                       std::size_t capacity) {
    // An empty output needs no address.
    if (destination == nullptr && capacity != 0) return Failed(JcError::NoAddress);
    JcHeader header;
    const JcError headerError = ReadJcHeader(source, sourceSize, header);
    if (headerError != JcError::None) return Failed(headerError);
    if (header.decodedSize > capacity) return Failed(JcError::PastCapacity);
    // Bytes after the word that holds the end code are padding, as are the
    // bytes of a last word the source does not hold whole; other encoders
    // may leave either.
    const std::size_t words = (sourceSize - JcHeaderSize) / JcWordBytes;

    RunState run;
    FastBitReader in(run, source + JcStreamOffset, words);
    Window window = WholeOutput(destination, header.decodedSize);
    unsigned char* out = destination;
    if (!DecodeStream<false>(in, window, out)) return Failed(window.fault);
    // A stream that needed bits past the source's whole words ran off its end.
    if (in.BitsConsumed() > std::uint64_t{words} * JcWordBits) return Failed(JcError::StreamCutShort);
    if (static_cast<std::size_t>(out - destination) != header.decodedSize) return Failed(JcError::SizeMismatch);
    if (header.checksum != JcNoChecksum && JcChecksum(destination, header.decodedSize) != header.checksum)
        return Failed(JcError::ChecksumMismatch);
    return JcResult{JcError::None, header.decodedSize};
}

JcResult UnpackJcBlock(const unsigned char* block, unsigned char* destination) {
    JcHeader header;
    const JcError headerError = ReadJcHeader(block, JcHeaderSize, header);
    if (headerError != JcError::None) return Failed(headerError);
    if (destination == nullptr && header.decodedSize != 0) return Failed(JcError::NoAddress);
    // The source's end is unknown: the lazy reader runs as far as the stream asks.
    RunState run;
    WideBitReader<true> in(run, block + JcStreamOffset, 0);
    Window window = WholeOutput(destination, header.decodedSize);
    unsigned char* out = destination;
    if (!DecodeStream<true>(in, window, out)) return Failed(window.fault);
    if (header.checksum != JcNoChecksum && JcChecksum(destination, header.decodedSize) != header.checksum)
        return Failed(JcError::ChecksumMismatch);
    return JcResult{JcError::None, static_cast<std::uint32_t>(out - destination)};
}

// ---- JcWindowDecoder ----------------------------------------------------------

JcWindowDecoder::JcWindowDecoder(std::size_t windowBytes, std::size_t inputBytes) {
    SetLimits(windowBytes, inputBytes);
}

void JcWindowDecoder::SetLimits(std::size_t windowBytes, std::size_t inputBytes) {
    Release();
    // Room for a literal block after a slide, and for a reader's reach
    // beside a partial word.
    windowLimit_ = std::max<std::size_t>(windowBytes, 4 * JcLiteralBlockSize);
    inputLimit_ = std::max<std::size_t>(inputBytes & ~(JcWordBytes - 1), 256);
}

unsigned char* JcWindowDecoder::InputBuffer() {
    if (!input_) {
        input_.reset(new (std::nothrow) unsigned char[inputLimit_]);
        peakHeld_ = std::max(peakHeld_, HeldBytes());
    }
    return input_.get();
}

void JcWindowDecoder::Release() {
    window_.reset();
    windowSize_ = 0;
    input_.reset();
}

JcError JcWindowDecoder::Decode(const JcHeader& header, JcStreamInput& input, JcOutputSink* sink) {
    if (sink == nullptr && !FitsWindow(header.decodedSize)) return JcError::OutOfMemory;
    // Small entries get a small window; it grows up to the limit as larger
    // ones come, and stays for the next.
    const std::size_t need = std::max<std::size_t>(std::min<std::size_t>(windowLimit_, header.decodedSize), 1);
    if (windowSize_ < need) {
        window_.reset();
        windowSize_ = 0;
        window_.reset(new (std::nothrow) unsigned char[need]);
        if (!window_) return JcError::OutOfMemory;
        windowSize_ = need;
    }
    if (InputBuffer() == nullptr) return JcError::OutOfMemory;
    peakHeld_ = std::max(peakHeld_, HeldBytes());

    WordFeed feed;
    feed.input = &input;
    feed.buffer = input_.get();
    feed.capacity = inputLimit_;
    const unsigned char* begin = input_.get();
    const unsigned char* end = begin;
    feed.Next(begin, JcWordBytes, begin, end);
    RunState run;
    run.feed = &feed;
    FastBitReader in(run, begin, static_cast<std::size_t>(end - begin) / JcWordBytes);

    JcChecksumRun checksum;
    Window window;
    window.start = window.flushed = window_.get();
    window.capacity = windowSize_;
    window.end = window.start + std::min<std::size_t>(windowSize_, header.decodedSize);
    window.keep = windowSize_ / 2;
    window.total = header.decodedSize;
    window.sink = sink;
    window.checksum = header.checksum != JcNoChecksum ? &checksum : nullptr;
    unsigned char* out = window.start;
    const bool ended = DecodeStream<false>(in, window, out);
    readBacks_ += window.readBacks;
    if (window.fault == JcError::OutputFailed) return JcError::OutputFailed;
    if (!ended) return window.fault;
    if (in.BitsConsumed() > in.WordsDelivered() * JcWordBits) return JcError::StreamCutShort;
    if (window.Position(out) != header.decodedSize) return JcError::SizeMismatch;
    if (!window.Flush(out)) return JcError::OutputFailed;
    if (header.checksum != JcNoChecksum && checksum.Result() != header.checksum) return JcError::ChecksumMismatch;
    return JcError::None;
}

// ---- Checksums ----------------------------------------------------------------

void JcChecksumRun::Add(const unsigned char* data, std::size_t size) {
    if (size == 0) return;
    size_ += size;
    if (size >= 4) {
        std::memcpy(tail_, data + size - 4, 4);
    } else {
        std::memmove(tail_, tail_ + size, 4 - size);
        std::memcpy(tail_ + 4 - size, data, size);
    }
    std::size_t i = 0;
    if (partialSize_ != 0) {
        while (partialSize_ < 4 && i < size) partial_[partialSize_++] = data[i++];
        if (partialSize_ < 4) return;
        Step(LoadLe32(partial_));
        partialSize_ = 0;
    }
    for (; i + 8 <= size; i += 8) {
        Step(LoadLe32(data + i));
        Step(LoadLe32(data + i + 4));
    }
    for (; i + 4 <= size; i += 4) Step(LoadLe32(data + i));
    while (i < size) partial_[partialSize_++] = data[i++];
}

std::uint32_t JcChecksumRun::Result() const {
    if (size_ < 4) return 0;
    if (partialSize_ == 0) return sum_;
    // The last word overlaps the one before it.
    JcChecksumRun last = *this;
    last.Step(LoadLe32(tail_));
    return last.sum_;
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
