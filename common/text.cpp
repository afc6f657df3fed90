#include "common/text.h"

#include <algorithm>
#include <cmath>

namespace suite {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned bytes make characters above 127 sort after ASCII whether or not char is signed.
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // With a common prefix the shorter text sorts first: "ab" before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) == 0; }

bool MatchesAtIgnoringCase(const std::string& text, std::size_t at, const std::string& word) {
    // The difference is unsigned, so at must not exceed text.size(), or it would wrap to a huge
    // length.
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (LowerAscii(text[at + i]) != LowerAscii(word[i])) return false;
    }
    return true;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
    return MatchesAtIgnoringCase(text, 0, start);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    // The size test must come first, since it keeps the start position from wrapping.
    return text.size() >= end.size() && MatchesAtIgnoringCase(text, text.size() - end.size(), end);
}

bool ContainsIgnoringCase(const std::string& text, const std::string& word) {
    // Adding on the left avoids a negative difference when word is longer than text. An empty word
    // matches at 0.
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (MatchesAtIgnoringCase(text, at, word)) return true;
    }
    return false;
}

std::string LowerAsciiText(const std::string& text) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) lower += LowerAscii(c);
    return lower;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::string ReplaceAll(const std::string& text, const std::string& placeholder,
                       const std::string& replacement) {
    // An empty placeholder would be found at from again and again without the loop advancing.
    if (placeholder.empty()) return text;
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size()) {
        result.append(text, from, at - from).append(replacement);
    }
    return result.append(text, from, std::string::npos);
}

std::string TrimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    // For "  a b " first is 2 and the last non-space is 4, so three characters are kept. Tabs are
    // not trimmed.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string LowerHexText(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

void AppendDecimal(std::string& out, std::uint64_t value, int minDigits) {
    // 20 digits hold the largest 64-bit value. They are collected lowest first and written out
    // backwards; do-while gives 0 its one digit.
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int zeros = minDigits - count; zeros > 0; --zeros) out += '0';
    while (count > 0) out += digits[--count];
}

std::uint32_t DecimalDigitsValue(const std::string& text, std::size_t at) {
    std::uint32_t value = 0;  // unsigned, so that overflow wraps without undefined behaviour
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
    }
    return value;
}

std::int32_t SignedDecimalValue(const std::string& text, std::size_t at) {
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint32_t value = DecimalDigitsValue(text, at);
    // Negating in unsigned arithmetic is defined for each value: "-5" becomes 4294967291, which
    // converts to -5.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string TwoDecimalsText(float value) {
    std::string text = std::signbit(value) ? "-" : "";
    // Exact: a float's 24 significant bits times 100 fit a double's 53.
    const double scaled = std::fabs(static_cast<double>(value)) * 100.0;
    const double below = std::floor(scaled);
    auto hundredths = static_cast<std::uint64_t>(below);
    const double rest = scaled - below;
    // 0.125 scales to 12.5, a tie on even 12, and gives "0.12"; 0.375 scales to 37.5, a tie on odd
    // 37, and gives "0.38".
    if (rest > 0.5 || (rest == 0.5 && (hundredths & 1) != 0)) ++hundredths;
    AppendDecimal(text, hundredths / 100);
    text += '.';
    AppendDecimal(text, hundredths % 100, 2);
    return text;
}

}  // namespace suite
