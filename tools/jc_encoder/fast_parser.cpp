#include "tools/jc_encoder/fast_parser.h"

#include <algorithm>
#include <memory>
#include <new>

#include "container/jc_format.h"
#include "tools/jc_encoder/arrival.h"
#include "tools/jc_encoder/code_offers.h"
#include "tools/jc_encoder/hash_match_finder.h"

namespace suite::jc_encoding {
namespace {

// Largest stretch parsed at once. Its single row per position is walked
// once, so the stretch is kept short enough for the rows to stay in the
// core's own cache.
constexpr u32 FastChunkSize = 1u << 15;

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

}  // namespace

bool ParseFast(const u8* data, u32 size, const LevelParams& p, std::vector<Code>& codes) {
    HashMatchFinder finder;
    if (!finder.Init(data, size, p)) return false;
    codes.reserve(size / 4);
    const u32 chunk = std::min(FastChunkSize, size);
    // Left uninitialised: rows are cleared just ahead of the parse.
    std::unique_ptr<Arrival[]> rows(new (std::nothrow) Arrival[std::size_t{chunk} + 1]);
    if (!rows) return false;
    u32 width = 8;
    while (width < 12 && (1u << (width + 8)) < size) ++width;
    u32 lastSeen[256];
    std::fill_n(lastSeen, 256, Nil);
    // 7-bit literals when every byte fits one 128-wide range.
    u32 low = 255;
    u32 high = 0;
    for (u32 i = 0; i < size; ++i) {
        low = std::min<u32>(low, data[i]);
        high = std::max<u32>(high, data[i]);
        if (high - low >= 128) break;
    }
    const u32 literal = 1 + (high - low < 128 ? 7 : 8);
    // Offers up to this far ahead find their row cleared.
    const u32 nearReach = std::max<u32>(JcLiteralBlockSize, p.lengthSteps);
    const OfferRules rules{p.lengthSteps, false};

    u32 rep = JcInitialLastOffset;
    for (u32 start = 0; start < size; start += chunk) {
        const u32 end = size - start < chunk ? size : start + chunk;
        const u32 span = end - start;
        Arrival* const arr = rows.get();
        SingleRowSink sink{arr, 0, nearReach, 0};
        sink.ClearTo(std::min(span, nearReach));
        arr[0] = {0, rep, 0, 0};
        u32 skipTo = start;
        for (u32 i = start; i < end; ++i) {
            const u32 rel = i - start;
            const u32 room = end - i;
            const u8 b = data[i];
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
            sink.at = rel;
            const OfferPosition at{i, room, NearDistance(i, seen), literal, width};
            const u32 longest = OfferCodes(data, at, &a, 1, found, n, rules, sink);
            if (longest >= p.takeAsIs) skipTo = i + longest;
        }
        AppendCheapestPath(arr, 1, span, codes);
        rep = arr[span].rep;
    }
    return true;
}

}  // namespace suite::jc_encoding
