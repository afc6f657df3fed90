/*
 * Converts texts between UTF-8 and single-byte code pages through tables of the 128 characters
 * from byte 0x80 up; bytes below 0x80 mean the same on both sides. Encoding reads one code point
 * at a time, searches the table for it and stops at the first that is malformed or has no byte.
 * Decoding indexes the table directly and cannot fail; plain decoding and name folding share one
 * loop and differ only in lower-casing. The functions for system names pass a name through
 * unchanged when its code page has no table.
 */
#include "tools/builder/code_page.h"

#include <cstdio>

namespace suite {
namespace {

#include "code_page_tables.inc"

// Null for a code page without a table, which callers must handle: encoding then accepts ASCII
// only, and decoding takes each byte's value as its code point.
const CodePageTable* Table(int codePage) {
    for (const CodePageTable& t : CodePageTables) {
        if (t.codePage == codePage) return &t;
    }
    return nullptr;
}

// One code point from UTF-8 at `at`; false for a malformed sequence.
bool NextCodePoint(std::string_view s, std::size_t& at, unsigned& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Read without a bounds check, so `at` must lie inside the text.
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
    // The last continuation byte, at `at` + extra, must still be inside the text. A lone 0xC3 at
    // the end gives 1 >= 1 and is refused.
    if (at + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return false;
    for (int i = 1; i <= extra; ++i) {
        const unsigned c = byte(at + static_cast<std::size_t>(i));
        if ((c & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: for C3 84 the lead leaves 3, and 3 << 6 | 4 is
        // 0xC4.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    static const unsigned Least[] = {0, 0x80, 0x800, 0x10000};
    // Least is indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80
    // that two bytes must reach, and is refused.
    if (cp < Least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // `at` moves on success only, so after a failure it still points at the bad sequence.
    at += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Writes three bytes at most, so cp must not exceed 0xFFFF; the characters of the single-byte
// Windows code pages stay below that. U+20AC becomes E2 82 AC.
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

// The lower-case letter of an upper-case one in the scripts the code pages
// hold (Latin, Greek, Cyrillic); any other code point as it is.
unsigned LowerCodePoint(unsigned cp) {
    const auto in = [cp](unsigned low, unsigned high) { return cp >= low && cp <= high; };
    // Latin Extended-A pairs an upper-case letter with the lower-case one
    // after it, from an even code point here and from an odd one there.
    const bool evenPairs = in(0x0100, 0x012F) || in(0x0132, 0x0137) || in(0x014A, 0x0177) || in(0x0460, 0x0481) ||
                           in(0x048A, 0x04BF) || cp == 0x01A0;
    const bool oddPairs = in(0x0139, 0x0148) || in(0x0179, 0x017E);
    // 0x00D7 is the multiplication sign, which sits among the capital letters but has no lower
    // case.
    if (in('A', 'Z') || (in(0x00C0, 0x00DE) && cp != 0x00D7)) return cp + 0x20;
    // The parity test leaves letters that are lower case already alone: 0x0141 becomes 0x0142, and
    // 0x0142 stays.
    if ((evenPairs && cp % 2 == 0) || (oddPairs && cp % 2 == 1)) return cp + 1;
    if (cp == 0x01AF) return 0x01B0;
    if (cp == 0x0178) return 0x00FF;
    if ((in(0x0391, 0x03AB) && cp != 0x03A2) || in(0x0410, 0x042F)) return cp + 0x20;
    if (cp == 0x03C2) return 0x03C3;   // the final sigma is a sigma
    if (cp == 0x0386) return 0x03AC;
    if (in(0x0388, 0x038A)) return cp + 0x25;
    if (cp == 0x038C) return 0x03CC;
    if (in(0x038E, 0x038F)) return cp + 0x3F;
    if (in(0x0400, 0x040F)) return cp + 0x50;
    return cp;
}

std::string Decoded(int codePage, std::string_view bytes, bool lowerCase) {
    const CodePageTable* table = Table(codePage);
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const unsigned cp = b < 0x80 || table == nullptr ? b : table->high[b - 0x80];
        AppendUtf8(out, lowerCase ? LowerCodePoint(cp) : cp);
    }
    return out;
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
        // Without a table the loop does not run, so any character beyond ASCII counts as not
        // found. In code page 1252, U+00C4 is found at i = 0x44 and gives byte 0xC4.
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
            // `bytes` keeps what was converted before the bad character, so callers must not use
            // it after false.
            return false;
        }
    }
    return true;
}

std::string DecodeFromCodePage(int codePage, std::string_view bytes) { return Decoded(codePage, bytes, false); }

std::string FoldedFileName(int codePage, std::string_view bytes) { return Decoded(codePage, bytes, true); }

std::string SystemNameToUtf8(int systemCodePage, const std::string& name) {
    return IsKnownCodePage(systemCodePage) ? DecodeFromCodePage(systemCodePage, name) : name;
}

bool Utf8ToSystemName(int systemCodePage, const std::string& utf8, std::string& name) {
    if (!IsKnownCodePage(systemCodePage)) {
        name = utf8;
        return true;
    }
    // Where and why the conversion failed is dropped; the caller learns only that the name does
    // not fit the code page.
    std::size_t bad = 0;
    std::string character;
    return EncodeToCodePage(systemCodePage, utf8, name, bad, character);
}

}  // namespace suite
