/*
 * Reads a hexadecimal number in either letter case, with or without a leading "$", and stops at
 * the first other character; text without digits gives 0.
 */
#include "hex_value.h"

#include "text.h"

namespace suite {

std::uint32_t HexValue(const std::string& text) {
    std::string t = text;
    for (char& ch : t)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    t = TrimSpaces(t);
    if (!t.empty() && t[0] == '$') {
        t.erase(0, 1);
        t = TrimSpaces(t);
    }
    std::uint32_t value = 0;
    for (char ch : t) {
        // Beyond eight digits the first ones are shifted out: "123456789" gives 0x23456789.
        value <<= 4;
        if (ch >= '0' && ch <= '9') {
            value += static_cast<std::uint32_t>(ch - '0');
        } else if (ch >= 'A' && ch <= 'F') {
            value += static_cast<std::uint32_t>(ch - 'A' + 10);
        } else {
            break;
        }
    }
    return value;
}

}  // namespace suite
