#pragma once
// The literal mode of every plain literal and the offset width of every long
// match with a new offset, chosen once the codes are known and switched in
// mid-stream where that pays.

#include <vector>

#include "tools/jc_encoder/bit_math.h"
#include "tools/jc_encoder/codes.h"
#include "tools/jc_encoder/level_params.h"
#include "tools/jc_encoder/prices.h"

namespace suite::jc_encoding {

// Literal modes: state 0 is 8-bit literals, state 1 + j is 7-bit literals
// with the base step * j.
inline u32 ModeBase(u32 state, u32 step) { return (state - 1) * step; }
inline bool ModeFits(u32 state, u32 step, u8 byte) {
    return state == 0 || ((byte - ModeBase(state, step)) & 0xFFu) < 128;
}
inline u32 ModeLiteralBits(u32 state) { return state == 0 ? 9 : 8; }
inline u32 ModeSwitchBits(u32 state) { return state == 0 ? Mode8Bits : Mode7Bits; }

// Offset widths tried: 1 to 24.
constexpr u32 WidthMin = 1;
constexpr u32 WidthStates = 24;

// Fills `modeOf` with one literal mode per plain literal of `codes` and
// `widthOf` with one width (less WidthMin) per long match with a new offset.
// The codes start at `start` in `data`; `initialWidth` is in force before them.
void ChooseModesAndWidths(const u8* data, const std::vector<Code>& codes, u32 start, const LevelParams& p,
                          u32 initialWidth, std::vector<u8>& modeOf, std::vector<u8>& widthOf);

}  // namespace suite::jc_encoding
