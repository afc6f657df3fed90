#include "container/hex_value.h"

#include "common/text.h"

namespace suite {

std::uint32_t HexValue(const std::string& text) {
    std::string t = TrimSpaces(LowerAsciiText(text));
    if (!t.empty() && t[0] == '$') {
        t.erase(0, 1);
        t = TrimSpaces(t);
    }
    std::uint32_t value = 0;
    for (char ch : t) {
        value <<= 4;
        if (ch >= '0' && ch <= '9') {
            value += static_cast<std::uint32_t>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            value += static_cast<std::uint32_t>(ch - 'a' + 10);
        } else {
            break;
        }
    }
    return value;
}

std::string HexText(std::uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

}  // namespace suite
