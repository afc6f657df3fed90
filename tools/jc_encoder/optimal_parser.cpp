#include "tools/jc_encoder/optimal_parser.h"

#include <algorithm>
#include <cstring>

#include "container/jc_format.h"
#include "tools/jc_encoder/code_offers.h"
#include "tools/jc_encoder/mode_width_choice.h"
#include "tools/jc_encoder/tree_match_finder.h"

namespace suite::jc_encoding {
namespace {

// Largest stretch parsed at once: bounds the arrival table.
constexpr u32 ChunkSize = 1u << 19;

u32 LastRep(const std::vector<Code>& codes, u32 rep) {
    for (std::size_t i = codes.size(); i-- > 0;) {
        const Code& c = codes[i];
        if (c.kind == KindShort || c.kind == KindLong) return c.offset;
    }
    return rep;
}

// The rows of the parse, a fixed number of arrivals each, cheapest first: at most one per
// last offset, since states with the same one price every later code alike.
// Rows are cleared just before their first offer rather than all at once: a
// row cleared long before would have left the cache again.
class ArrivalRows {
public:
    ArrivalRows(Arrival* rows, u32 perRow) : rows_(rows), cleared_(rows), perRow_(perRow) {}

    Arrival* Row(u32 rel) const { return rows_ + std::size_t{rel} * perRow_; }

    void ClearUpTo(Arrival* row) {
        for (; cleared_ <= row; cleared_ += perRow_)
            for (u32 s = 0; s < perRow_; ++s) cleared_[s] = Arrival{Infinite, 0, 0, 0};
    }

    // Sets the row whose codes are offered next.
    void At(Arrival* row) { at_ = row; }

    // The sink of the offer rules: each code lands in the row it reaches.
    void Offer(u32 length, u32 cost, u32 rep, u32 offset, u32 info) {
        Insert(at_ + std::size_t{length} * perRow_, cost, rep, offset, info);
    }
    void OfferFar(u32 length, u32 cost, u32 rep, u32 offset, u32 info) { Offer(length, cost, rep, offset, info); }
    // Every insert clears the rows it reaches.
    void Reach(u32) {}

private:
    void Insert(Arrival* e, u32 cost, u32 rep, u32 offset, u32 info) {
        if (e >= cleared_) ClearUpTo(e);
        if (e[perRow_ - 1].cost <= cost) return;
        u32 t = 0;
        for (; t < perRow_ && e[t].cost <= cost; ++t)
            if (e[t].rep == rep) return;
        u32 u = t;
        for (; u < perRow_ && e[u].cost != Infinite; ++u)
            if (e[u].rep == rep) break;
        if (u == perRow_) u = perRow_ - 1;
        if (u > t) std::memmove(e + t + 1, e + t, (u - t) * sizeof(Arrival));
        e[t] = {cost, rep, offset, info};
    }

    Arrival* const rows_;
    Arrival* cleared_;   // rows below it are cleared
    Arrival* at_ = nullptr;
    const u32 perRow_;
};

}  // namespace

// Prices for the next parse of [start, end): the literal mode and offset
// width in force at each position after the choice made for `codes`.
void OptimalParser::UpdatePrices(const std::vector<Code>& codes, u32 start, u32 end, u32 initialWidth) {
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

void OptimalParser::ParseChunk(u32 start, u32 end, u32 startRep, u32 K, std::vector<Code>& codes) {
    ArrivalRows rows(arrivals_.data(), K);
    rows.ClearUpTo(rows.Row(0));
    *rows.Row(0) = {0, startRep, 0, 0};
    const OfferRules rules{p_.lengthSteps, true};
    u32 skipTo = start;
    for (u32 i = start; i < end; ++i) {
        if (i < skipTo) continue;
        const u32 rel = i - start;
        Arrival* a = rows.Row(rel);
        rows.ClearUpTo(a);
        if (a[0].cost == Infinite) continue;
        const OfferPosition at{i, end - i, nearOffset_[rel], literalBits_[i], widthAt_[i]};
        const u32 firstMatch = matchStart_[rel];
        rows.At(a);
        const u32 longest = OfferCodes(data_, at, a, K, matches_.data() + firstMatch,
                                       matchStart_[rel + 1] - firstMatch, rules, rows);
        if (longest >= p_.takeAsIs) skipTo = i + longest;
    }

    AppendCheapestPath(arrivals_.data(), K, end - start, codes);
}

bool OptimalParser::Parse(std::vector<Code>& codes) {
    TreeMatchFinder finder;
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
        Match found[TreeMatchFinder::MaxMatches];
        u32 low = 255;
        u32 high = 0;
        for (u32 i = start; i < end; ++i) {
            matchStart_[i - start] = static_cast<u32>(matches_.size());
            u32 n = finder.Find(i, end - i, found);
            matches_.insert(matches_.end(), found, found + n);
            const u8 b = data_[i];
            nearOffset_[i - start] = static_cast<u8>(NearDistance(i, lastSeen[b]));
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
        codes.insert(codes.end(), chunkCodes.begin(), chunkCodes.end());
    }
    return true;
}

}  // namespace suite::jc_encoding
