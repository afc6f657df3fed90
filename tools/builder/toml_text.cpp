/*
 * Builds TOML tokens one byte at a time: keys that cannot stay bare get the same quoting as
 * values, and UTF-8 sequences pass through unchanged.
 */
#include "tools/builder/toml_text.h"

#include <cstdio>

namespace suite {

std::string TomlString(const std::string& utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        // Without the cast, a signed char would make a UTF-8 byte such as 0xC3 negative, below
        // 0x20, and so escaped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", c);
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::string TomlKey(const std::string& utf8) {
    // An empty key cannot be bare and comes out as "".
    bool bare = !utf8.empty();
    for (char c : utf8) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        bare = bare && ok;
    }
    return bare ? utf8 : TomlString(utf8);
}

}  // namespace suite
