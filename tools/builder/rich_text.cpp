/*
 * Wraps plain text in a small RTF document, escaping what RTF would read as markup. Text that is
 * RTF already is recognised by its opening characters and left to the caller.
 */
#include "tools/builder/rich_text.h"

#include <cstdio>

namespace suite {
namespace {

// The font character set that goes with each code page.
int CharacterSet(int codePage) {
    switch (codePage) {
    case 874: return 222;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    default: return 0;
    }
}

}  // namespace

bool IsRichText(const std::string& text) { return text.rfind("{\\rtf", 0) == 0; }

std::string PlainToRichText(const std::string& text, int codePage) {
    // An empty text stays empty instead of becoming a document with one blank paragraph.
    if (text.empty()) return text;
    std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage) + "\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset" +
                      std::to_string(CharacterSet(codePage)) + " Tahoma;}}\\f0\\fs18 ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In CR LF the CR is dropped and the LF writes the paragraph; a lone CR writes one itself.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            out += "\\par\r\n";
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            char hex[8];
            // The byte 0xE9 becomes \'e9, read in the code page named in the header.
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            out += hex;
        } else if (c == '\t') {
            // The space ends the control word and is not shown.
            out += "\\tab ";
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "\\par\r\n}";
    return out;
}

}  // namespace suite
