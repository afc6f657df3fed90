#pragma once
// Hexadecimal texts of pack entries' date, attribute and size fields.

#include <cstdint>
#include <string>

namespace suite {

// Upper-cases the text, trims spaces, drops one leading "$" (and the spaces
// after it), then reads hexadecimal digits into 32 bits, higher digits
// shifted out. Any other character ends the number after its shift, so "1G"
// is 0x10.
std::uint32_t HexValue(const std::string& text);

// The value as the pack writer writes it: upper-case digits, no zeros in
// front ("0" for zero), as printf's "%X" does.
std::string HexText(std::uint32_t value);

}  // namespace suite
