#pragma once
// The dynamic program under the literal-mode and offset-width choices.

#include <cstddef>
#include <limits>
#include <vector>

#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"

namespace suite::jc_encoding {

// The cheapest run of states over a sequence of items, where entering a state
// costs switchCost(state) and an item costs itemCost(item, state) (Infinite
// where the state cannot code it). `initial` is the state in force before the
// first item, or Nil when a switch must come first. Fills `stateOf` with the
// state of each item; a state different from the one before (or the first
// item's when `initial` is Nil) is a switch.
// The number of states is fixed at compile time, so the inner loop unrolls.
template <u32 States, typename ItemCost, typename SwitchCost>
bool CheapestStates(std::size_t items, u32 initial, ItemCost itemCost, SwitchCost switchCost,
                    std::vector<u8>& stateOf) {
    static_assert(States <= 64, "one bit per state");
    constexpr u64 Unreachable = std::numeric_limits<u64>::max() / 4;
    stateOf.assign(items, 0);
    if (items == 0) return true;
    std::vector<u64> switched(items);
    std::vector<u8> from(items);
    u64 cost[States];
    u64 enterCost[States];
    for (u32 s = 0; s < States; ++s) {
        cost[s] = s == initial ? 0 : Unreachable;
        enterCost[s] = switchCost(s);
    }
    u64 low = 0;
    u32 lowState = initial == Nil ? 0 : initial;
    for (std::size_t t = 0; t < items; ++t) {
        u64 mask = 0;
        u64 nextLow = Unreachable * 2;
        u32 nextLowState = 0;
        for (u32 s = 0; s < States; ++s) {
            const u64 stay = cost[s];
            const u64 enter = low + enterCost[s];
            const bool switches = enter < stay;
            mask |= u64{switches} << s;
            const u32 item = itemCost(t, s);
            const u64 c = item == Infinite ? Unreachable : (switches ? enter : stay) + item;
            cost[s] = c;
            if (c < nextLow) {
                nextLow = c;
                nextLowState = s;
            }
        }
        switched[t] = mask;
        from[t] = static_cast<u8>(lowState);
        low = nextLow;
        lowState = nextLowState;
    }
    u32 s = lowState;
    for (std::size_t t = items; t-- > 0;) {
        stateOf[t] = static_cast<u8>(s);
        if ((switched[t] >> s) & 1) s = from[t];
    }
    return true;
}

}  // namespace suite::jc_encoding
