/*
 * Converts text between UTF-8 and single-byte code pages, using tables that give the code point of
 * each byte from 0x80 up. Encoding decodes one UTF-8 character at a time and searches the table
 * for it; decoding indexes the table with the byte. The two functions for system names sit on top
 * and pass text through unchanged when the code page has no table. No state is kept between calls.
 */
#include "tools/builder/code_page.h"

#include <cstdio>

namespace suite {
namespace {

#include "code_page_tables.inc"

// Null for a number without a table; both converters accept that and then have only ASCII in
// common.
const CodePageTable* Table(int codePage) {
    for (const CodePageTable& t : CodePageTables) {
        if (t.codePage == codePage) return &t;
    }
    return nullptr;
}

// One code point from UTF-8 at `at`; false for a malformed sequence.
bool NextCodePoint(std::string_view s, std::size_t& at, unsigned& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = byte(at);
    int extra = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1F;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text is refused before its bytes are read: a lone 0xC3
    // at offset 0 needs offset 1, which equals the size.
    if (at + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return false;
    for (int i = 1; i <= extra; ++i) {
        const unsigned c = byte(at + static_cast<std::size_t>(i));
        if ((c & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    static const unsigned Least[] = {0, 0x80, 0x800, 0x10000};
    // Least is indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80
    // that two bytes must reach, and is refused.
    if (cp < Least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    at += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Writes at most three bytes, so the code point must be below 0x10000.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool IsKnownCodePage(int codePage) { return Table(codePage) != nullptr; }

std::string KnownCodePages() {
    std::string list;
    for (const CodePageTable& t : CodePageTables) {
        if (!list.empty()) list += ", ";
        list += std::to_string(t.codePage);
    }
    return list;
}

// On failure bytes keeps what was converted before the bad character. On success badOffset is not
// written.
bool EncodeToCodePage(int codePage, std::string_view utf8, std::string& bytes, std::size_t& badOffset,
                      std::string& badCharacter) {
    bytes.clear();
    badCharacter.clear();
    const CodePageTable* table = Table(codePage);
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        unsigned cp = 0;
        if (!NextCodePoint(utf8, at, cp)) {
            badOffset = start;
            badCharacter = "a byte that is not UTF-8";
            return false;
        }
        if (cp < 0x80) {
            bytes += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        // The position in the table gives the byte: index 0x69 becomes 0xE9. Without a table the
        // loop does not run and any character beyond ASCII is refused.
        for (int i = 0; table != nullptr && i < 128; ++i) {
            if (table->high[i] == cp) {
                bytes += static_cast<char>(0x80 + i);
                found = true;
                break;
            }
        }
        if (!found) {
            badOffset = start;
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", cp);
            badCharacter = name;
            return false;
        }
    }
    return true;
}

std::string DecodeFromCodePage(int codePage, std::string_view bytes) {
    const CodePageTable* table = Table(codePage);
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Without a table a high byte is taken as the code point of the same number.
        if (b < 0x80 || table == nullptr) {
            AppendUtf8(out, b);
        } else {
            AppendUtf8(out, table->high[b - 0x80]);
        }
    }
    return out;
}

std::string SystemNameToUtf8(int systemCodePage, const std::string& name) {
    return IsKnownCodePage(systemCodePage) ? DecodeFromCodePage(systemCodePage, name) : name;
}

bool Utf8ToSystemName(int systemCodePage, const std::string& utf8, std::string& name) {
    if (!IsKnownCodePage(systemCodePage)) {
        name = utf8;
        return true;
    }
    std::size_t bad = 0;
    std::string character;
    return EncodeToCodePage(systemCodePage, utf8, name, bad, character);
}

}  // namespace suite
