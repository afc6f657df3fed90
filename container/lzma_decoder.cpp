/*
 * Decodes one LZMA stream, pulled from an input in pieces and pushed to a sink in pieces. Decode
 * reads and checks the header, sizes the window, gets the buffers and hands over to Run, which
 * keeps the range coder and the match history in locals shared by its lambdas. The window is
 * circular and does two jobs: it is the dictionary that later matches copy from, and the output
 * buffer that goes to the sink when it fills and once more at the end. Buffers outlive a stream,
 * so a later Decode reuses them.
 */
#include "container/lzma_decoder.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "common/byte_order.h"

namespace suite {

namespace {

// Models for one length in three ranges: 0-7 in low, 8-15 in mid, 16-271 in high, picked by choice
// and then choice2. The trees are indexed from 1, so entry 0 of each is not used.
struct LengthProbabilities {
    std::uint16_t choice;
    std::uint16_t choice2;
    std::uint16_t low[LzmaPosStatesMax][LzmaLenLowSymbols];
    std::uint16_t mid[LzmaPosStatesMax][LzmaLenMidSymbols];
    std::uint16_t high[LzmaLenHighSymbols];
};

// The window is a whole number of these, so that the low bits of a window
// position are those of the stream position (pb and lp need at most 4).
constexpr std::size_t WindowGranule = 16;

}  // namespace

// Run resets this struct through a std::uint16_t pointer, as one flat array. Each member must
// therefore be made of std::uint16_t, and what has to be reset must stand before literal.
struct LzmaDecoder::Probabilities {
    std::uint16_t isMatch[LzmaStates][LzmaPosStatesMax];
    std::uint16_t isRep[LzmaStates];
    std::uint16_t isRepG0[LzmaStates];
    std::uint16_t isRepG1[LzmaStates];
    std::uint16_t isRepG2[LzmaStates];
    std::uint16_t isRep0Long[LzmaStates][LzmaPosStatesMax];
    std::uint16_t posSlot[LzmaLenToPosStates][1u << LzmaPosSlotBits];
    // The reverse trees of slots 4 to 13, packed end to end. The last entry used is 114: slot 13
    // starts at 96 - 13 = 83 and its five-bit tree reaches 31 further.
    std::uint16_t specPos[1 + LzmaFullDistances - LzmaEndPosModelIndex];
    std::uint16_t align[LzmaAlignSize];
    LengthProbabilities matchLength;
    LengthProbabilities repLength;
    // Last, so that only the part lc and lp use is reset.
    std::uint16_t literal[LzmaLiteralCoderSize << LzmaLcLpMax];
};

LzmaError ReadLzmaHeader(const unsigned char* source, std::size_t size, std::uint32_t dictionaryLimit,
                         LzmaHeader& header) {
    if (source == nullptr || size < LzmaHeaderSize) return LzmaError::HeaderCutShort;
    unsigned d = source[LzmaPropertiesOffset];
    if (d >= LzmaPropertiesLimit) return LzmaError::BadProperties;
    LzmaHeader h;
    // Undoes (pb * 5 + lp) * 9 + lc. For 93: 93 % 9 gives lc 3, 93 / 9 is 10, 10 % 5 gives lp 0
    // and 10 / 5 gives pb 2. The limit of 225 above keeps pb at 4 or less.
    h.lc = d % 9;
    d /= 9;
    h.lp = d % 5;
    h.pb = d / 5;
    if (h.lc + h.lp > LzmaLcLpMax) return LzmaError::BadProperties;
    h.dictionarySize = LoadLe32(source + LzmaDictionarySizeOffset);
    h.uncompressedSize = LoadLe64(source + LzmaUncompressedSizeOffset);
    // Stored before the limit check, so that after DictionaryTooLarge the caller can still see
    // which size was asked for. The earlier errors leave the caller's header as it was.
    header = h;
    if (h.dictionarySize > dictionaryLimit) return LzmaError::DictionaryTooLarge;
    return LzmaError::None;
}

// A buffer of 0 bytes would make each Refill ask for nothing and get 0, which reads as the end of
// the input.
LzmaDecoder::LzmaDecoder(std::size_t inputBytes) : inputSize_(inputBytes == 0 ? 1 : inputBytes) {}

// Defined here, where Probabilities is complete: the unique_ptr to it cannot be destroyed in a
// file that sees just the forward declaration.
LzmaDecoder::~LzmaDecoder() = default;

std::size_t LzmaDecoder::HeldBytes() const {
    return (probabilities_ ? sizeof(Probabilities) : 0) + windowSize_ + (input_ ? inputSize_ : 0);
}

void LzmaDecoder::Release() {
    probabilities_.reset();
    window_.reset();
    windowSize_ = 0;
    input_.reset();
}

// The input must keep to the size it is given, since Run takes the returned count as the end of
// the valid bytes.
std::size_t LzmaDecoder::Refill(LzmaInput& input) {
    return input.Read(input_.get(), inputSize_);
}

LzmaError LzmaDecoder::Decode(LzmaInput& input, LzmaOutputSink& sink, std::uint32_t dictionaryLimit) {
    decoded_ = 0;
    header_ = LzmaHeader{};
    unsigned char head[LzmaHeaderSize];
    std::size_t got = 0;
    // An input may deliver less than asked, so the loop goes on to 13 bytes or the end. Asking for
    // no more than the header leaves the range-coded data for Run's own buffer.
    while (got < LzmaHeaderSize) {
        const std::size_t n = input.Read(head + got, LzmaHeaderSize - got);
        if (n == 0) break;
        got += n;
    }
    const LzmaError headerError = ReadLzmaHeader(head, got, dictionaryLimit, header_);
    if (headerError != LzmaError::None) return headerError;

    std::uint64_t window = header_.dictionarySize < LzmaDictionaryMin ? LzmaDictionaryMin : header_.dictionarySize;
    // A stream shorter than its dictionary needs a window for its own bytes alone. An unknown size
    // is the largest 64-bit value and so leaves the dictionary size in place. With a 1 MiB
    // dictionary and 100 declared bytes the window is 100, rounded up to 112 below.
    if (header_.uncompressedSize < window) window = header_.uncompressedSize;
    window = (window + WindowGranule - 1) / WindowGranule * WindowGranule;
    if (window == 0) window = WindowGranule;
    if (window > ~std::size_t{0}) return LzmaError::OutOfMemory;   // a 32-bit host with a limit near 4 GiB
    if (windowSize_ != window) {
        // The old window goes first, so that two are not held at once, and windowSize_ is 0
        // meanwhile, so that a failed allocation leaves HeldBytes right and the next Decode tries
        // again.
        window_.reset();
        windowSize_ = 0;
        window_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(window)]);
        if (!window_) return LzmaError::OutOfMemory;
        windowSize_ = static_cast<std::size_t>(window);
    }
    if (!probabilities_) {
        probabilities_.reset(new (std::nothrow) Probabilities);
        if (!probabilities_) return LzmaError::OutOfMemory;
    }
    if (!input_) {
        input_.reset(new (std::nothrow) unsigned char[inputSize_]);
        if (!input_) return LzmaError::OutOfMemory;
    }
    return Run(input, sink);
}

// Each round of the main loop decodes one literal, match or repeat. The lambdas do not report the
// end of the input; they go on with zeros and set cut, so cut has to be tested before a decoded
// value is stored or believed. A fault returns without the last flush, so the sink then has whole
// windows at most.
LzmaError LzmaDecoder::Run(LzmaInput& input, LzmaOutputSink& sink) {
    Probabilities& p = *probabilities_;
    {
        std::uint16_t* all = reinterpret_cast<std::uint16_t*>(&p);
        // With lc 3 and lp 0 the literal part is 0x300 << 3 = 6144 entries, half of the 12288 that
        // the array holds.
        const std::size_t used = offsetof(Probabilities, literal) / sizeof(std::uint16_t) +
                                 (std::size_t{LzmaLiteralCoderSize} << (header_.lc + header_.lp));
        for (std::size_t i = 0; i < used; ++i) all[i] = LzmaProbabilityInit;
    }

    unsigned char* const win = window_.get();
    const std::size_t wsize = windowSize_;
    // The limit for distances is the header's dictionary, not the window, which may be rounded up:
    // a dictionary of 5000 gets a window of 5008, yet a rep0 of 5000 is refused.
    const std::uint32_t dictSize =
        header_.dictionarySize < LzmaDictionaryMin ? LzmaDictionaryMin : header_.dictionarySize;
    const bool sizeKnown = header_.uncompressedSize != LzmaUnknownSize;
    const unsigned lc = header_.lc;
    const std::size_t lpMask = (std::size_t{1} << header_.lp) - 1;
    const std::size_t pbMask = (std::size_t{1} << header_.pb) - 1;

    std::size_t pos = 0;        // next byte's place in the window
    std::size_t flushed = 0;    // window bytes before this went to the sink
    std::uint64_t base = 0;     // stream bytes before the window's start
    bool wrapped = false;       // the window has been filled once
    // The window position where the declared size is reached, or past every
    // position: a window-sized count keeps 64-bit arithmetic out of the loop.
    constexpr std::size_t Never = ~std::size_t{0};
    // With a window of 4096 and 10000 declared bytes, 10000 and then 5904 remain, both beyond the
    // window, so the answer is Never; after the second wrap it is 1808.
    auto stopIn = [&]() -> std::size_t {
        if (!sizeKnown || header_.uncompressedSize - base > wsize) return Never;
        return static_cast<std::size_t>(header_.uncompressedSize - base);
    };
    std::size_t stop = stopIn();
    unsigned prev = 0;          // the last decoded byte
    bool outputFailed = false;

    const unsigned char* in = input_.get();
    const unsigned char* inEnd = in;
    bool cut = false;   // the input ended: zeros stand in until the next check

    auto nextByte = [&]() -> std::uint32_t {
        if (__builtin_expect(in == inEnd, 0)) {
            const std::size_t n = Refill(input);
            if (n == 0) {
                cut = true;
                return 0;
            }
            in = input_.get();
            inEnd = in + n;
        }
        return *in++;
    };

    auto flush = [&]() -> bool {
        if (pos > flushed && !sink.Write(win + flushed, pos - flushed)) return false;
        flushed = pos;
        return true;
    };
    // Has to run as soon as pos reaches wsize, so that the next store has a place. The bytes stay
    // where they are as dictionary, and base must move before stopIn uses it.
    auto wrap = [&]() -> bool {
        if (!flush()) return false;
        base += wsize;
        pos = 0;
        flushed = 0;
        wrapped = true;
        stop = stopIn();
        return true;
    };

    // Range decoder.
    if (nextByte() != 0) return cut ? LzmaError::StreamCutShort : LzmaError::RangeStartDamaged;
    std::uint32_t range = 0xFFFFFFFF;
    std::uint32_t code = 0;
    for (std::size_t i = 1; i < LzmaRangeInitBytes; ++i) code = (code << 8) | nextByte();
    if (cut) return LzmaError::StreamCutShort;

    // Splits range in proportion to prob, the chance of a 0 in 2048ths, and moves prob a 32nd of
    // the way towards the bit seen: from 1024 a 0 gives 1056 and a 1 gives 992. Rounding keeps
    // prob within 31 to 2017, so neither part is empty.
    auto bit = [&](std::uint16_t& prob) -> unsigned {
        const std::uint32_t bound = (range >> LzmaProbabilityBits) * prob;
        unsigned b;
        if (code < bound) {
            range = bound;
            prob = static_cast<std::uint16_t>(prob + (((1u << LzmaProbabilityBits) - prob) >> LzmaMoveBits));
            b = 0;
        } else {
            range -= bound;
            code -= bound;
            prob = static_cast<std::uint16_t>(prob - (prob >> LzmaMoveBits));
            b = 1;
        }
        // One shift is enough: range was at least 2^24 before the split, so either part is at
        // least 2^13 * 31, which is above 2^16.
        if (range < LzmaRangeTop) {
            range <<= 8;
            code = (code << 8) | nextByte();
        }
        return b;
    };
    // Bits of even chance, highest first. The count must be at least 1; the one caller passes 2 to
    // 26.
    auto directBits = [&](unsigned count) -> std::uint32_t {
        std::uint32_t result = 0;
        do {
            range >>= 1;
            code -= range;
            // Taking range off makes the top bit of code set when the bit is 0. The mask t then
            // adds range back, and t + 1 is the bit itself, without a branch.
            const std::uint32_t t = 0 - (code >> 31);   // all ones when the bit is 0
            code += range & t;
            result = (result << 1) + (t + 1);
            if (range < LzmaRangeTop) {
                range <<= 8;
                code = (code << 8) | nextByte();
            }
        } while (--count != 0);
        return result;
    };
    // The leading 1 in m gives each prefix of bits its own entry. Bits 1, 0, 1 take m through 3, 6
    // and 13, and 13 - 8 is 5.
    auto tree = [&](std::uint16_t* probs, unsigned bits) -> unsigned {
        unsigned m = 1;
        for (unsigned i = 0; i < bits; ++i) m = (m << 1) + bit(probs[m]);
        return m - (1u << bits);
    };
    // The same walk with the lowest bit first: bits 1, 1, 0 give 3 here and 6 in tree().
    auto reverseTree = [&](std::uint16_t* probs, unsigned bits) -> unsigned {
        unsigned m = 1;
        unsigned symbol = 0;
        for (unsigned i = 0; i < bits; ++i) {
            const unsigned b = bit(probs[m]);
            m = (m << 1) + b;
            symbol |= b << i;
        }
        return symbol;
    };
    auto length = [&](LengthProbabilities& l, std::size_t posState) -> unsigned {
        if (bit(l.choice) == 0) return tree(l.low[posState], LzmaLenLowBits);
        if (bit(l.choice2) == 0) return LzmaLenLowSymbols + tree(l.mid[posState], LzmaLenMidBits);
        return LzmaLenLowSymbols + LzmaLenMidSymbols + tree(l.high, LzmaLenHighBits);
    };

    unsigned state = 0;
    // Distances are kept less one, so 0 means the byte just before.
    std::uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;

    for (;;) {
        if (cut) return LzmaError::StreamCutShort;
        // With the declared size decoded, the stream may end here or go on
        // to an end marker.
        if (pos == stop && code == 0) break;
        const std::size_t posState = pos & pbMask;

        if (bit(p.isMatch[state][posState]) == 0) {
            if (pos == stop) return LzmaError::PastDeclaredSize;
            // The table is chosen by the low lp bits of the position and the top lc bits of the
            // previous byte: with lc 3, lp 0 and prev 0x65 it is table 3.
            std::uint16_t* probs =
                p.literal + LzmaLiteralCoderSize * (((pos & lpMask) << lc) + (prev >> (8 - lc)));
            unsigned symbol = 1;
            if (state < LzmaLiteralStates) {
                do symbol = (symbol << 1) | bit(probs[symbol]);
                while (symbol < 0x100);
                state = state < 4 ? 0 : state - 3;
            } else {
                // rep0 was checked by the match that led to this state.
                unsigned matchByte = win[pos > rep0 ? pos - rep0 - 1 : pos + wsize - rep0 - 1];
                // After a match the byte at rep0 serves as a prediction. While its bits agree with
                // the decoded ones they select the table half at 0x100 or 0x200; from the first
                // difference on, the plain table is used.
                do {
                    const unsigned matchBit = (matchByte >> 7) & 1;
                    matchByte <<= 1;
                    const unsigned b = bit(probs[((1 + matchBit) << 8) + symbol]);
                    symbol = (symbol << 1) | b;
                    if (matchBit != b) break;
                } while (symbol < 0x100);
                while (symbol < 0x100) symbol = (symbol << 1) | bit(probs[symbol]);
                state = state < 10 ? state - 3 : state - 6;
            }
            if (cut) return LzmaError::StreamCutShort;
            prev = symbol & 0xFF;
            win[pos++] = static_cast<unsigned char>(prev);
            if (pos == wsize && !wrap()) return LzmaError::OutputFailed;
            continue;
        }

        unsigned len;
        if (bit(p.isRep[state]) == 0) {
            len = length(p.matchLength, posState);
            state = state < LzmaLiteralStates ? 7 : 10;
            // Distances have separate slot models for lengths 2, 3 and 4, and one for 5 and up;
            // len is still without the minimum of 2 here.
            const unsigned lenState = len < LzmaLenToPosStates - 1 ? len : LzmaLenToPosStates - 1;
            const unsigned slot = tree(p.posSlot[lenState], LzmaPosSlotBits);
            std::uint32_t dist;
            if (slot < LzmaStartPosModelIndex) {
                dist = slot;
            } else {
                const unsigned directCount = (slot >> 1) - 1;
                // Slot 10 has 4 further bits and starts at 2 << 4 = 32, so it covers 32 to 47.
                dist = (2u | (slot & 1)) << directCount;
                if (slot < LzmaEndPosModelIndex) {
                    dist += reverseTree(p.specPos + dist - slot, directCount);
                } else {
                    // The highest slot, 63, starts at 0xC0000000; with all 30 further bits set it
                    // gives 0xFFFFFFFF, the end marker, so the sum cannot overflow.
                    dist += directBits(directCount - LzmaAlignBits) << LzmaAlignBits;
                    dist += reverseTree(p.align, LzmaAlignBits);
                }
            }
            if (cut) return LzmaError::StreamCutShort;
            if (dist == LzmaEndMarkerDistance) {
                if (sizeKnown && pos != stop) return LzmaError::EndBeforeDeclaredSize;
                if (code != 0) return LzmaError::RangeEndDamaged;
                break;
            }
            // Tested this late because, with the declared size decoded, a match may still turn out
            // to be the end marker.
            if (pos == stop) return LzmaError::PastDeclaredSize;
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            rep0 = dist;
        } else {
            if (pos == stop) return LzmaError::PastDeclaredSize;
            if (bit(p.isRepG0[state]) == 0) {
                if (bit(p.isRep0Long[state][posState]) == 0) {
                    if (cut) return LzmaError::StreamCutShort;
                    if (!wrapped && rep0 >= pos) return LzmaError::DistanceBeforeStart;
                    if (rep0 >= dictSize) return LzmaError::DistanceBeyondDictionary;
                    state = state < LzmaLiteralStates ? 9 : 11;
                    prev = win[pos > rep0 ? pos - rep0 - 1 : pos + wsize - rep0 - 1];
                    win[pos++] = static_cast<unsigned char>(prev);
                    if (pos == wsize && !wrap()) return LzmaError::OutputFailed;
                    continue;
                }
            } else {
                // The chosen distance moves to the front and those ahead of it step back: a, b, c,
                // d becomes d, a, b, c for rep3. rep3 has to take rep2 before rep2 is overwritten.
                std::uint32_t dist;
                if (bit(p.isRepG1[state]) == 0) {
                    dist = rep1;
                } else {
                    if (bit(p.isRepG2[state]) == 0) {
                        dist = rep2;
                    } else {
                        dist = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = dist;
            }
            len = length(p.repLength, posState);
            state = state < LzmaLiteralStates ? 8 : 11;
        }
        if (cut) return LzmaError::StreamCutShort;
        // Also catches a repeat as the very first symbol, where rep0 and pos are both 0. Once the
        // window has wrapped all of it holds decoded bytes.
        if (!wrapped && rep0 >= pos) return LzmaError::DistanceBeforeStart;
        if (rep0 >= dictSize) return LzmaError::DistanceBeyondDictionary;
        len += LzmaMatchMinLength;
        // A match that crosses the declared end is refused whole, not clipped. With stop at Never
        // the difference is too large to matter.
        if (len > stop - pos) return LzmaError::PastDeclaredSize;

        // In a window of 4096, pos 3 and rep0 5 give 3 + 4096 - 5 - 1 = 4093, six bytes back
        // around the edge.
        std::size_t src = pos > rep0 ? pos - rep0 - 1 : pos + wsize - rep0 - 1;
        if (src < pos && pos + len <= wsize) {
            // Neither end wraps: a forward copy, which repeats the bytes of a
            // distance shorter than the length.
            unsigned char* d = win + pos;
            const unsigned char* s = win + src;
            // memcpy needs ranges that do not overlap. A distance of 1 with length 5 has to read
            // bytes it has just written, to repeat one byte five times.
            if (rep0 + 1 >= len) {
                std::memcpy(d, s, len);
            } else {
                for (unsigned i = 0; i < len; ++i) d[i] = s[i];
            }
            pos += len;
            prev = d[len - 1];
            if (pos == wsize && !wrap()) return LzmaError::OutputFailed;
        } else {
            // Either end may cross the window's edge here, and the window may be flushed in the
            // middle of the match.
            do {
                win[pos] = win[src];
                prev = win[pos];
                if (++src == wsize) src = 0;
                if (++pos == wsize && !wrap()) return LzmaError::OutputFailed;
            } while (--len != 0);
        }
    }

    if (!flush()) outputFailed = true;
    decoded_ = base + pos;
    if (outputFailed) return LzmaError::OutputFailed;
    // Bytes still in the buffer are trailing data; with the buffer used up, one more Refill has to
    // confirm the end. The sink has the whole output by then.
    if (in != inEnd || Refill(input) != 0) return LzmaError::TrailingData;
    return LzmaError::None;
}

}  // namespace suite
