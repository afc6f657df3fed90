#include "jc_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "bit_math.h"
#include "bit_writer.h"
#include "byte_match.h"
#include "byte_order.h"
#include "arrival.h"
#include "code_offers.h"
#include "codes.h"
#include "hash_match_finder.h"
#include "jc_decoder.h"
#include "jc_format.h"
#include "level_params.h"
#include "mode_width_choice.h"
#include "prices.h"
#include "tree_match_finder.h"

namespace suite::jc_encoding {
namespace {

// Largest stretch parsed at once: bounds the arrival table. The fast level's
// single row per position is walked once, so its stretch is kept short
// enough for the rows to stay in the core's own cache.
constexpr u32 ChunkSize = 1u << 19;
constexpr u32 FastChunkSize = 1u << 15;

// ---- The parse --------------------------------------------------------------


class Encoder {
public:
    Encoder(const u8* data, u32 size, const LevelParams& p) : data_(data), size_(size), p_(p) {}

    bool Run(std::vector<u8>& block, JcEncodeStats& stats);

private:
    template <typename Finder>
    bool ParseOptimal();
    bool ParseSingle();
    void ParseChunk(u32 start, u32 end, u32 startRep, u32 arrivals, std::vector<Code>& codes);
    void UpdatePrices(const std::vector<Code>& codes, u32 start, u32 end, u32 initialWidth);
    void Emit(std::vector<u8>& block, JcEncodeStats& stats);

    const u8* data_;
    u32 size_;
    LevelParams p_;

    std::vector<Code> codes_;
    std::vector<u8> literalBits_;   // price of a plain literal at each position
    std::vector<u8> widthAt_;       // offset width expected at each position

    // Per chunk.
    std::vector<Arrival> arrivals_;
    std::vector<Match> matches_;
    std::vector<u32> matchStart_;
    std::vector<u8> nearOffset_;
};

inline u32 LastRep(const std::vector<Code>& codes, u32 rep) {
    for (std::size_t i = codes.size(); i-- > 0;) {
        const Code& c = codes[i];
        if (c.kind == KindShort || c.kind == KindLong) return c.offset;
    }
    return rep;
}

// Prices for the next parse of [start, end): the literal mode and offset
// width in force at each position after the choice made for `codes`.
void Encoder::UpdatePrices(const std::vector<Code>& codes, u32 start, u32 end, u32 initialWidth) {
    std::vector<u8> modeOf;
    std::vector<u8> widthOf;
    ChooseModesAndWidths(data_, codes, start, p_, initialWidth, modeOf, widthOf);
    u32 mode = modeOf.empty() ? 0 : modeOf[0];
    u32 width = initialWidth;
    std::size_t lit = 0;
    std::size_t lng = 0;
    u32 pos = start;
    for (const Code& c : codes) {
        if (c.kind == KindLiteral) mode = modeOf[lit++];
        if (c.kind == KindLong) width = widthOf[lng++] + WidthMin;
        for (u32 i = pos; i < pos + c.length && i < end; ++i) {
            // A byte outside a 7-bit mode would need two switches around it.
            literalBits_[i] = static_cast<u8>(ModeFits(mode, p_.modeStep, data_[i]) ? ModeLiteralBits(mode) : 9 + 16);
            widthAt_[i] = static_cast<u8>(width);
        }
        pos += c.length;
    }
}

// The optimal parse's sink: each code lands in the row of the position it
// reaches, among that row's K cheapest arrivals.
template <typename Insert>
struct RowSink {
    Arrival* row;
    u32 K;
    Insert& insert;

    void Offer(u32 length, u32 cost, u32 rep, u32 offset, u32 info) {
        insert(row + std::size_t{length} * K, cost, rep, offset, info);
    }
    void OfferFar(u32 length, u32 cost, u32 rep, u32 offset, u32 info) { Offer(length, cost, rep, offset, info); }
    // Every insert clears the rows it reaches.
    void Reach(u32) {}
};

void Encoder::ParseChunk(u32 start, u32 end, u32 startRep, u32 K, std::vector<Code>& codes) {
    const u32 span = end - start;
    Arrival* const arr = arrivals_.data();
    // Rows are cleared just before their first offer rather than all at
    // once: a row cleared long before would have left the cache again.
    Arrival* cleared = arr;
    auto clearUpTo = [K, &cleared](Arrival* row) {
        for (; cleared <= row; cleared += K)
            for (u32 s = 0; s < K; ++s) cleared[s] = Arrival{Infinite, 0, 0, 0};
    };
    clearUpTo(arr);
    arr[0] = {0, startRep, 0, 0};
    (void)span;

    auto insert = [K, &clearUpTo, &cleared](Arrival* e, u32 cost, u32 rep, u32 offset, u32 info) {
        if (e >= cleared) clearUpTo(e);
        if (e[K - 1].cost <= cost) return;
        u32 t = 0;
        for (; t < K && e[t].cost <= cost; ++t)
            if (e[t].rep == rep) return;
        u32 u = t;
        for (; u < K && e[u].cost != Infinite; ++u)
            if (e[u].rep == rep) break;
        if (u == K) u = K - 1;
        if (u > t) std::memmove(e + t + 1, e + t, (u - t) * sizeof(Arrival));
        e[t] = {cost, rep, offset, info};
    };

    RowSink<decltype(insert)> sink{nullptr, K, insert};
    const OfferRules rules{p_.lengthSteps, true};
    u32 skipTo = start;
    for (u32 i = start; i < end; ++i) {
        if (i < skipTo) continue;
        Arrival* a = arr + std::size_t{i - start} * K;
        if (a >= cleared) clearUpTo(a);
        if (a[0].cost == Infinite) continue;
        const u32 rel = i - start;
        const OfferPosition at{i, end - i, nearOffset_[rel], literalBits_[i], widthAt_[i]};
        const u32 firstMatch = matchStart_[rel];
        sink.row = a;
        const u32 longest = OfferCodes(data_, at, a, K, matches_.data() + firstMatch,
                                       matchStart_[rel + 1] - firstMatch, rules, sink);
        if (longest >= p_.takeAsIs) skipTo = i + longest;
    }

    // Back from the end along the cheapest arrival.
    std::size_t first = codes.size();
    u32 pos = end;
    u32 slot = 0;
    while (pos > start) {
        const Arrival& e = arr[std::size_t{pos - start} * K + slot];
        const u32 len = e.info & InfoLengthMask;
        codes.push_back({len, e.offset, static_cast<u8>(e.info >> 28)});
        slot = (e.info >> 24) & 15u;
        pos -= len;
    }
    std::reverse(codes.begin() + static_cast<std::ptrdiff_t>(first), codes.end());
}

template <typename Finder>
bool Encoder::ParseOptimal() {
    Finder finder;
    if (!finder.Init(data_, size_, p_)) return false;
    const u32 K = p_.arrivals;
    const u32 chunk = std::min(ChunkSize, size_);
    arrivals_.resize(std::size_t{chunk + 1} * K);
    matchStart_.resize(chunk + 1);
    nearOffset_.resize(chunk);
    literalBits_.assign(size_, 9);
    widthAt_.assign(size_, JcInitialOffsetWidth);

    u32 rep = JcInitialLastOffset;
    u32 width = JcInitialOffsetWidth;
    std::vector<Code> chunkCodes;
    u32 lastSeen[256];
    std::fill_n(lastSeen, 256, Nil);
    for (u32 start = 0; start < size_; start += chunk) {
        const u32 end = size_ - start < chunk ? size_ : start + chunk;
        matches_.clear();
        Match found[Finder::MaxMatches];
        u32 low = 255;
        u32 high = 0;
        for (u32 i = start; i < end; ++i) {
            matchStart_[i - start] = static_cast<u32>(matches_.size());
            u32 n = finder.Find(i, end - i, found);
            matches_.insert(matches_.end(), found, found + n);
            const u8 b = data_[i];
            nearOffset_[i - start] = lastSeen[b] != Nil && i - lastSeen[b] <= JcNearMaxOffset
                                         ? static_cast<u8>(i - lastSeen[b])
                                         : 0;
            lastSeen[b] = i;
            low = std::min<u32>(low, b);
            high = std::max<u32>(high, b);
        }
        matchStart_[end - start] = static_cast<u32>(matches_.size());
        // First guess: 7-bit literals when the whole chunk fits them.
        const u8 guess = high - low < 128 ? 8 : 9;
        std::fill(literalBits_.begin() + start, literalBits_.begin() + end, guess);
        std::fill(widthAt_.begin() + start, widthAt_.begin() + end, static_cast<u8>(width));
        for (u32 pass = 0; pass < p_.passes; ++pass) {
            chunkCodes.clear();
            // Earlier passes only price the last one: fewer states do.
            const u32 arrivals = pass + 1 < p_.passes ? std::min(p_.arrivals, p_.pricingArrivals) : p_.arrivals;
            ParseChunk(start, end, rep, arrivals, chunkCodes);
            if (pass + 1 < p_.passes) UpdatePrices(chunkCodes, start, end, width);
        }
        rep = LastRep(chunkCodes, rep);
        UpdatePrices(chunkCodes, start, end, width);
        width = widthAt_[end - 1];
        codes_.insert(codes_.end(), chunkCodes.begin(), chunkCodes.end());
    }
    return true;
}

// The fast parse's sink: one arrival per position, each row cleared just
// ahead of its first offer.
struct SingleRowSink {
    Arrival* rows;
    u32 cleared;     // rows below it are cleared
    u32 nearReach;   // rows this far past the position are cleared before its offers
    u32 at;          // the position's row

    void ClearTo(u32 row) {
        u32 c = cleared;
        for (; c <= row; ++c) rows[c].cost = Infinite;
        cleared = c;
    }
    void Offer(u32 length, u32 cost, u32 rep, u32 offset, u32 info) {
        Arrival& e = rows[at + length];
        if (cost < e.cost) e = {cost, rep, offset, info};
    }
    void OfferFar(u32 length, u32 cost, u32 rep, u32 offset, u32 info) {
        ClearTo(at + length);
        Offer(length, cost, rep, offset, info);
    }
    void Reach(u32 length) {
        if (length > nearReach) ClearTo(at + length);
    }
};

// The fast level: one state per position, the finder consulted on the way,
// and prices fixed up front (the modes and widths are still chosen when the
// codes are written).
bool Encoder::ParseSingle() {
    HashMatchFinder finder;
    if (!finder.Init(data_, size_, p_)) return false;
    codes_.reserve(size_ / 4);
    const u32 chunk = std::min(FastChunkSize, size_);
    // Left uninitialised: rows are cleared just ahead of the parse.
    std::unique_ptr<Arrival[]> rows(new (std::nothrow) Arrival[std::size_t{chunk} + 1]);
    if (!rows) return false;
    u32 width = 8;
    while (width < 12 && (1u << (width + 8)) < size_) ++width;
    u32 lastSeen[256];
    std::fill_n(lastSeen, 256, Nil);
    // 7-bit literals when every byte fits one 128-wide range.
    u32 low = 255;
    u32 high = 0;
    for (u32 i = 0; i < size_; ++i) {
        low = std::min<u32>(low, data_[i]);
        high = std::max<u32>(high, data_[i]);
        if (high - low >= 128) break;
    }
    const u32 literal = 1 + (high - low < 128 ? 7 : 8);
    // Offers up to this far ahead find their row cleared.
    const u32 nearReach = std::max<u32>(JcLiteralBlockSize, p_.lengthSteps);
    const OfferRules rules{p_.lengthSteps, false};

    u32 rep = JcInitialLastOffset;
    for (u32 start = 0; start < size_; start += chunk) {
        const u32 end = size_ - start < chunk ? size_ : start + chunk;
        const u32 span = end - start;
        Arrival* const arr = rows.get();
        SingleRowSink sink{arr, 0, nearReach, 0};
        sink.ClearTo(std::min(span, nearReach));
        arr[0] = {0, rep, 0, 0};
        u32 skipTo = start;
        for (u32 i = start; i < end; ++i) {
            const u32 rel = i - start;
            const u32 room = end - i;
            const u8 b = data_[i];
            const u32 seen = lastSeen[b];
            lastSeen[b] = i;
            finder.Prefetch(i);
            if (i < skipTo) {
                finder.Insert(i);
                continue;
            }
            sink.ClearTo(std::min(span, rel + nearReach));
            Match found[HashMatchFinder::MaxMatches];
            const u32 n = finder.Find(i, room, found);
            const Arrival a = arr[rel];
            const u32 near = seen != Nil && i - seen <= JcNearMaxOffset ? i - seen : 0;
            sink.at = rel;
            const u32 longest = OfferCodes(data_, OfferPosition{i, room, near, literal, width}, &a, 1, found, n, rules, sink);
            if (longest >= p_.takeAsIs) skipTo = i + longest;
        }
        std::size_t first = codes_.size();
        for (u32 pos = span; pos > 0;) {
            const Arrival& e = arr[pos];
            const u32 len = e.info & InfoLengthMask;
            codes_.push_back({len, e.offset, static_cast<u8>(e.info >> 28)});
            pos -= len;
        }
        std::reverse(codes_.begin() + static_cast<std::ptrdiff_t>(first), codes_.end());
        rep = arr[span].rep;
    }
    return true;
}

void Encoder::Emit(std::vector<u8>& block, JcEncodeStats& stats) {
    std::vector<u8> modeOf;
    std::vector<u8> widthOf;
    ChooseModesAndWidths(data_, codes_, 0, p_, JcInitialOffsetWidth, modeOf, widthOf);

    block.resize(JcHeaderSize);
    block[0] = JcMagic0;
    block[1] = JcMagic1;
    StoreLe32(block.data() + JcDecodedSizeOffset, size_);
    StoreLe32(block.data() + JcChecksumOffset, JcChecksum(data_, size_));

    BitWriter out(block);
    u32 mode = Nil;
    u32 width = JcInitialOffsetWidth;
    std::size_t lit = 0;
    std::size_t lng = 0;
    u32 pos = 0;
    for (std::size_t ci = 0; ci < codes_.size(); ++ci) {
        const Code& c = codes_[ci];
        switch (c.kind) {
        case KindLiteral: {
            const u32 m = modeOf[lit++];
            if (m != mode) {
                ++stats.literalModeChanges;
                out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
                out.Put(JcNearEscape, JcNearValueBits);
                out.Put(JcEscapeLiteralMode, 1);
                out.Put(m == 0 ? 1 : 0, 1);
                if (m != 0) out.Put(ModeBase(m, p_.modeStep), JcLiteralBaseBits);
                mode = m;
            }
            ++(m == 0 ? stats.literals8 : stats.literals7);
            out.Put(JcPrefixLiteral, JcPrefixLiteralBits);
            if (m == 0)
                out.Put(data_[pos], 8);
            else
                out.Put((data_[pos] - ModeBase(m, p_.modeStep)) & 0x7Fu, 7);
            break;
        }
        case KindZero:
            ++stats.zeroBytes;
            out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
            out.Put(JcNearZeroByte, JcNearValueBits);
            break;
        case KindNear:
            ++stats.nearBytes;
            out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
            out.Put(c.offset + 1, JcNearValueBits);
            break;
        case KindShort:
            ++stats.shortMatches;
            out.Put(JcPrefixShortMatch, JcPrefixShortMatchBits);
            out.Put(c.offset, JcShortOffsetBits);
            out.Put(c.length - JcShortMatchMinLength, JcShortLengthBits);
            break;
        case KindLong: {
            const u32 w = widthOf[lng++] + WidthMin;
            if (w != width) {
                ++stats.offsetWidthChanges;
                out.Put(JcPrefixShortMatch, JcPrefixShortMatchBits);
                out.Put(0, JcShortOffsetBits);
                const u32 field = WidthFieldBits(w);
                out.Put(field - JcOffsetWidthBitsBase, JcShortLengthBits);
                out.Put(w, field);
                width = w;
            }
            ++stats.longMatches;
            out.Put(JcPrefixLongMatch, JcPrefixLongMatchBits);
            out.Gamma((c.offset >> width) + JcOffsetGammaBase);
            out.Put(c.offset & ((1u << width) - 1), width);
            out.Gamma(c.length - JcLengthBonus(c.offset));
            break;
        }
        case KindRepeat:
            ++stats.repeatMatches;
            out.Put(JcPrefixLongMatch, JcPrefixLongMatchBits);
            out.Gamma(JcRepeatOffsetGamma);
            out.Gamma(c.length);
            break;
        case KindRaw: {
            const bool chained = ci > 0 && codes_[ci - 1].kind == KindRaw;
            if (!chained) {
                out.Put(JcPrefixNearByte, JcPrefixNearByteBits);
                out.Put(JcNearEscape, JcNearValueBits);
                out.Put(JcEscapeLiteralBlocks, 1);
            }
            ++stats.literalBlocks;
            for (u32 k = 0; k < JcLiteralBlockSize; ++k) out.Put(data_[pos + k], 8);
            const bool more = ci + 1 < codes_.size() && codes_[ci + 1].kind == KindRaw;
            out.Put(more ? 1 : 0, 1);
            break;
        }
        }
        pos += c.length;
    }
    out.Put(JcPrefixShortMatch, JcPrefixShortMatchBits);
    out.Put(0, JcShortOffsetBits);
    out.Put(0, JcShortLengthBits);
    out.Finish();
}

bool Encoder::Run(std::vector<u8>& block, JcEncodeStats& stats) {
    if (size_ > 0) {
        const bool parsed = p_.hashFinder ? ParseSingle() : ParseOptimal<TreeMatchFinder>();
        if (!parsed) return false;
        std::vector<Arrival>().swap(arrivals_);
        std::vector<Match>().swap(matches_);
    }
    Emit(block, stats);
    return true;
}

}  // namespace
}  // namespace suite::jc_encoding

namespace suite {

bool EncodeJcBlock(const unsigned char* data, std::size_t size, int level,
                   std::vector<unsigned char>& block, std::string& error, JcEncodeStats* stats) {
    block.clear();
    JcEncodeStats counted;
    if (size > 0xFFFFFFFFu) {
        error = "a JC block holds less than 4 GiB";
        return false;
    }
    if (data == nullptr && size != 0) {
        error = "no data";
        return false;
    }
    level = std::min(std::max(level, JcLevelFast), JcLevelBest);
    try {
        jc_encoding::Encoder encoder(data, static_cast<std::uint32_t>(size), jc_encoding::Levels[level]);
        if (encoder.Run(block, counted)) {
            if (stats != nullptr) *stats = counted;
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    block.clear();
    error = "out of memory";
    return false;
}

}  // namespace suite
