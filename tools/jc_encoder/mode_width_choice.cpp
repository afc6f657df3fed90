#include "tools/jc_encoder/mode_width_choice.h"

#include <algorithm>

#include "tools/jc_encoder/cheapest_states.h"

namespace suite::jc_encoding {
namespace {

// The fast level chooses per run of RunItems items instead of per item: a
// run's price in each state comes from a summary of the run, so the choice
// costs a few operations per item rather than one step per state.
constexpr std::size_t RunItems = 64;

inline std::size_t RunCount(std::size_t items) { return (items + RunItems - 1) / RunItems; }

void ExpandRuns(const std::vector<u8>& stateOfRun, std::size_t items, std::vector<u8>& stateOf) {
    stateOf.resize(items);
    for (std::size_t t = 0; t < items; ++t) stateOf[t] = stateOfRun[t / RunItems];
}

// Literal modes per run: a 7-bit mode prices the run only if every literal
// of it fits.
template <u32 States>
void CoarseModes(const std::vector<u8>& literals, std::vector<u8>& modeOf) {
    static_assert(States <= 32, "one bit per state");
    constexpr u32 step = 256 / (States - 1);
    // Byte values outside each state, as a 256-bit set.
    u64 outside[States][4];
    for (u32 s = 0; s < States; ++s)
        for (u32 b = 0; b < 256; ++b) {
            if (b % 64 == 0) outside[s][b / 64] = 0;
            if (!ModeFits(s, step, static_cast<u8>(b))) outside[s][b / 64] |= u64{1} << (b % 64);
        }
    const std::size_t runs = RunCount(literals.size());
    std::vector<u32> fitting(runs);   // one bit per state that codes the whole run
    std::vector<u32> count(runs);
    for (std::size_t r = 0; r < runs; ++r) {
        u64 seen[4] = {0, 0, 0, 0};
        const std::size_t end = std::min(literals.size(), (r + 1) * RunItems);
        for (std::size_t t = r * RunItems; t < end; ++t) seen[literals[t] >> 6] |= u64{1} << (literals[t] & 63);
        u32 fit = 0;
        for (u32 s = 0; s < States; ++s)
            if (((seen[0] & outside[s][0]) | (seen[1] & outside[s][1]) | (seen[2] & outside[s][2]) |
                 (seen[3] & outside[s][3])) == 0)
                fit |= 1u << s;
        fitting[r] = fit;
        count[r] = static_cast<u32>(end - r * RunItems);
    }
    std::vector<u8> modeOfRun;
    CheapestStates<States>(
        runs, Nil,
        [&](std::size_t r, u32 s) { return (fitting[r] >> s) & 1 ? count[r] * ModeLiteralBits(s) : Infinite; },
        [](u32 s) { return ModeSwitchBits(s); }, modeOfRun);
    ExpandRuns(modeOfRun, literals.size(), modeOf);
}

template <u32 States>
void CheapestModes(const std::vector<u8>& literals, std::vector<u8>& modeOf) {
    constexpr u32 step = 256 / (States - 1);
    // Which states code each byte value, one bit per state.
    u64 fits[256];
    for (u32 b = 0; b < 256; ++b) {
        fits[b] = 0;
        for (u32 s = 0; s < States; ++s)
            if (ModeFits(s, step, static_cast<u8>(b))) fits[b] |= u64{1} << s;
    }
    CheapestStates<States>(
        literals.size(), Nil,
        [&](std::size_t t, u32 s) { return (fits[literals[t]] >> s) & 1 ? ModeLiteralBits(s) : Infinite; },
        [](u32 s) { return ModeSwitchBits(s); }, modeOf);
}

// Offset widths per run: the offsets of a run are counted by their bit
// length, and each count is priced as if its offsets lay mid-way in it.
void CoarseWidths(const std::vector<u32>& offsets, u32 initialWidth, std::vector<u8>& widthOf) {
    constexpr u32 Lengths = 32;
    u32 bitsOf[Lengths][WidthStates];
    for (u32 k = 0; k < Lengths; ++k) {
        const u32 typical = k == 0 ? 1 : 3u << (k - 1);
        for (u32 s = 0; s < WidthStates; ++s) bitsOf[k][s] = OffsetBits(typical, s + WidthMin);
    }
    const std::size_t runs = RunCount(offsets.size());
    std::vector<u8> counts(runs * Lengths, 0);   // at most RunItems each
    std::vector<u8> shortest(runs, Lengths - 1);
    std::vector<u8> longest(runs, 0);
    for (std::size_t t = 0; t < offsets.size(); ++t) {
        const std::size_t r = t / RunItems;
        const u32 k = FloorLog2(offsets[t]);
        ++counts[r * Lengths + k];
        shortest[r] = static_cast<u8>(std::min<u32>(shortest[r], k));
        longest[r] = static_cast<u8>(std::max<u32>(longest[r], k));
    }
    std::vector<u8> widthOfRun;
    CheapestStates<WidthStates>(
        runs, initialWidth - WidthMin,
        [&](std::size_t r, u32 s) {
            const u8* c = &counts[r * Lengths];
            u32 bits = 0;
            for (u32 k = shortest[r]; k <= longest[r]; ++k) bits += c[k] * bitsOf[k][s];
            return bits;
        },
        [](u32 s) { return WidthChangeBits(s + WidthMin); }, widthOfRun);
    ExpandRuns(widthOfRun, offsets.size(), widthOf);
}

}  // namespace

// Walk the items of a code list: plain literals (modes) and long matches
// with a new offset (widths) are what the two choices price.
void ChooseModesAndWidths(const u8* data, const std::vector<Code>& codes, u32 start, const LevelParams& p,
                          u32 initialWidth, std::vector<u8>& modeOf, std::vector<u8>& widthOf) {
    std::vector<u8> literals;
    std::vector<u32> offsets;
    u32 pos = start;
    for (const Code& c : codes) {
        if (c.kind == KindLiteral) literals.push_back(data[pos]);
        if (c.kind == KindLong) offsets.push_back(c.offset);
        pos += c.length;
    }
    if (p.coarseChoices) {
        CoarseModes<9>(literals, modeOf);
        CoarseWidths(offsets, initialWidth, widthOf);
        return;
    }
    if (p.modeStep == 32)
        CheapestModes<9>(literals, modeOf);
    else if (p.modeStep == 16)
        CheapestModes<17>(literals, modeOf);
    else
        CheapestModes<33>(literals, modeOf);
    CheapestStates<WidthStates>(
        offsets.size(), initialWidth - WidthMin,
        [&](std::size_t t, u32 s) { return OffsetBits(offsets[t], s + WidthMin); },
        [](u32 s) { return WidthChangeBits(s + WidthMin); }, widthOf);
}

}  // namespace suite::jc_encoding
